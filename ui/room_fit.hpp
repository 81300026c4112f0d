#pragma once

#include <tuple>
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"

namespace Varnelo {

// A component whose own animation sets its node's scale (a pop) takes the fitted scale as the
// base of that animation instead of having it overwritten.
class FittedScale {
 public:
  virtual ~FittedScale() = default;
  virtual void SetFittedScale(float scale) = 0;
};

// Grows a group of nodes (the card deck and what draws over it, a topic's picture) into the
// height a screen has beyond the design's, up to a limit, so a tall phone shows bigger parts
// instead of empty bands. The nodes in `scaled` take the scale; each node in `followers` keeps
// its place beside `centre`, its distance from it grown by the same scale.
class RoomFit : public engine::Component {
 public:
  std::vector<engine::Node*> scaled;
  std::vector<engine::Node*> followers;
  engine::Node* centre = nullptr;
  // The design height of what grows, and the share of the extra room it may take.
  float grows = 1180;
  float share = 1;
  float max_scale = 1.125f;

  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("scaled", &RoomFit::scaled),
                      engine::layout::field("followers", &RoomFit::followers),
                      engine::layout::field("centre", &RoomFit::centre), engine::layout::field("grows", &RoomFit::grows),
                      engine::layout::field("share", &RoomFit::share),
                      engine::layout::field("max_scale", &RoomFit::max_scale)};
  }

  // The scale for a room of this height (design units): 1 up to the design height.
  float ScaleFor(float height) const;
  float Scale() const { return _scale; }
  // Applies the scale for the node's current height at once (as each frame does).
  void Fit();

 protected:
  void awake() override;
  void update() override { Fit(); }

 private:
  std::vector<engine::Vec2> _bases;
  engine::Vec2 _centreBase{};
  float _height = -1;
  float _scale = 1;
};

}  // namespace Varnelo
