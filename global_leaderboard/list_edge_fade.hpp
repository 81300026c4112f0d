#pragma once
// The list's soft edges: bands in the panel's colour over the top and the bottom of the
// scrolled list, above the rows. Each band shows as far as the list holds more beyond its
// edge, so a row passing under the tabs melts into the panel rather than being cut off, and
// the first row at rest is never dimmed. The bands take the panel's colour as it is now (the
// open filter section darkens it) and let every tap and drag through to the list.
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"

namespace engine {
class Node;
class Image;
}  // namespace engine

namespace Varnelo::GlobalLeaderboard {

class GlobalLeaderboardListFade : public engine::Component {
 public:
  // The list's viewport and the content it scrolls.
  engine::Node* view = nullptr;
  engine::Node* content = nullptr;
  // The bands at the view's top and bottom edges; either may be missing.
  engine::Node* top = nullptr;
  engine::Node* bottom = nullptr;
  // The panel whose colour the bands take.
  engine::Node* colorSource = nullptr;
  // Other parts drawn in the panel's colour that follow it too: plain bands (their own
  // picture) and soft edges (their strips), such as the pinned own row's backing.
  std::vector<engine::Node*> tinted;
  std::vector<engine::Node*> tintedFades;

  static constexpr auto layout_fields() {
    using F = GlobalLeaderboardListFade;
    return std::tuple{engine::layout::field("view", &F::view), engine::layout::field("content", &F::content),
                      engine::layout::field("top", &F::top), engine::layout::field("bottom", &F::bottom),
                      engine::layout::field("colorSource", &F::colorSource), engine::layout::field("tinted", &F::tinted),
                      engine::layout::field("tintedFades", &F::tintedFades)};
  }

  // How much of each band shows now, 0 to 1.
  float TopAmount() const;
  float BottomAmount() const;
  // Sets the bands from the list's scroll position and the panel's colour.
  void Apply();

 protected:
  void start() override { Apply(); }
  void late_update() override { Apply(); }
};

}  // namespace Varnelo::GlobalLeaderboard
