#pragma once
// The height of the board's body and of its filter sheets, which sit on the bottom edge of the
// screen and reach over the bottom inset: as tall as their content needs (or as tall as they
// may be), never closer to the top than `topGap`, so the bar above them stays in view.
#include "engine/component.hpp"
#include "engine/layout/field.hpp"

namespace engine {
class Node;
}

namespace Varnelo::GlobalLeaderboard {

class GlobalLeaderboardSheetHeight : public engine::Component {
 public:
  // What the sheet needs besides `content` (head, buttons, margins); 0 fills all it may.
  float height = 0;
  // A list whose height is added to `height`; optional.
  engine::Node* content = nullptr;
  // The least gap between the sheet's top and its parent's top (below the top inset).
  float topGap = 0;

  static constexpr auto layout_fields() {
    using S = GlobalLeaderboardSheetHeight;
    return std::tuple{engine::layout::field("height", &S::height), engine::layout::field("content", &S::content),
                      engine::layout::field("topGap", &S::topGap)};
  }

  // The height the sheet takes now.
  float Wanted() const;
  // Takes that height; the sheet follows each frame by itself.
  void Apply();

 protected:
  void start() override { Apply(); }
  void late_update() override { Apply(); }
};

}  // namespace Varnelo::GlobalLeaderboard
