/*
 * Scales a group of nodes when the height of this component's node changes, and moves the
 * followers vertically from the positions recorded in awake.
 */
#include "ui/room_fit.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/node.hpp"

namespace Varnelo {

float RoomFit::ScaleFor(float height) const {
  // With grows 1180 and share 1, 118 extra units give 1.1; 236 would give 1.2 and stop at
  // max_scale 1.125.
  const float extra = std::max(0.0f, height - engine::Engine::kDesignCanvas.y);
  if (grows <= 0) return 1;
  return std::clamp(1 + extra * share / grows, 1.0f, std::max(1.0f, max_scale));
}

void RoomFit::awake() {
  _bases.clear();
  // A null follower still gets an entry, which keeps both lists on the same index.
  for (engine::Node* n : followers) _bases.push_back(n ? n->anchored_position() : engine::Vec2{});
  if (centre) _centreBase = centre->anchored_position();
}

void RoomFit::Fit() {
  const float height = node().rect().size.y;
  if (height == _height) return;
  _height = height;
  _scale = ScaleFor(height);
  for (engine::Node* n : scaled) {
    if (!n) continue;
    if (auto* own = n->get_component<FittedScale>())
      own->SetFittedScale(_scale);
    else
      n->set_scale(_scale);
  }
  // Read afresh, so followers go along when the centre has moved.
  const float cy = centre ? centre->anchored_position().y : 0;
  for (std::size_t i = 0; i < followers.size() && i < _bases.size(); ++i)
    if (engine::Node* n = followers[i])
      n->set_anchored_position({_bases[i].x, cy + (_bases[i].y - _centreBase.y) * _scale});
}

}  // namespace Varnelo
