/*
 * Scrolls a content node inside a view by drags, wheel and normalized position, then lets it
 * spring back or glide. All movement ends in set_content_position, which holds disabled axes
 * still, and calculate_offset supplies the correction that brings the content back to the view's
 * edges. Drag handlers only move the content; late_update derives the speed, runs the spring or
 * glide and reports the change. The position saved by notify_if_changed is also the base for
 * measuring drag speed, so the speed must be computed before that call.
 */
#include "engine/widgets/scroll_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.hpp"

namespace engine {
namespace {

// Turns the distance pulled past an edge into the distance shown, which grows ever more slowly and
// stays below view_size. Pulling 100 past a 200 view shows about 43.
float rubber_delta(float over, float view_size) {
  if (view_size <= 0) return 0;
  const float sign = over < 0 ? -1.0f : 1.0f;
  return (1 - (1 / ((std::fabs(over) * 0.55f / view_size) + 1))) * view_size * sign;
}

// A critically damped spring towards target (Game Programming Gems 4, 1.10).
float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt) {
  // The floor keeps omega finite when the smoothing time is zero.
  smooth_time = std::max(0.0001f, smooth_time);
  const float omega = 2.0f / smooth_time;
  const float x = omega * dt;
  // A polynomial approximation of exp(-x), which stays stable for long frames.
  const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float change = current - target;
  const float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float output = target + (change + temp) * e;
  // Never overshoot the target.
  if ((target - current > 0) == (output > target)) {
    output = target;
    velocity = dt > 0 ? (output - target) / dt : 0;
  }
  return output;
}

// Picks x for 0 and y for 1, so the loops below handle both axes with the same code; the second
// overload can be assigned through.
float axis(const Vec2& v, int a) { return a == 0 ? v.x : v.y; }
float& axis(Vec2& v, int a) { return a == 0 ? v.x : v.y; }

}  // namespace

Rect ScrollView::view_bounds() const { return node().rect(); }

// The content's box in the view's own space, taken from all four corners because rotation or a
// negative scale can make any of them the extreme one.
Rect ScrollView::content_bounds() const {
  if (!content) return {};
  const Rect r = content->rect();
  const Affine m = content->local_to_parent();
  const Vec2 corners[4] = {m.apply(r.min), m.apply({r.max().x, r.min.y}), m.apply(r.max()),
                           m.apply({r.min.x, r.max().y})};
  Vec2 lo = corners[0], hi = corners[0];
  for (const Vec2& c : corners) {
    lo = {std::min(lo.x, c.x), std::min(lo.y, c.y)};
    hi = {std::max(hi.x, c.x), std::max(hi.y, c.y)};
  }
  Rect bounds{lo, hi - lo};
  // Content smaller than the view counts as filling it, resting by its pivot.
  const Rect view = view_bounds();
  for (int a = 0; a < 2; ++a) {
    const float diff = axis(view.size, a) - axis(bounds.size, a);
    if (diff > 0) {
      // For a view 300 high and content 100 high with pivot y = 1, the box grows 200 downwards, so
      // the content rests at the top.
      axis(bounds.min, a) -= diff * axis(content->pivot(), a);
      axis(bounds.size, a) += diff;
    }
  }
  return bounds;
}

Vec2 ScrollView::calculate_offset(Vec2 delta) const {
  Vec2 offset;
  if (!content || movement == Movement::Unrestricted) return offset;
  const Rect view = view_bounds();
  const Rect c = content_bounds();
  const bool enabled[2] = {horizontal, vertical};
  for (int a = 0; a < 2; ++a) {
    if (!enabled[a]) continue;
    const float lo = axis(c.min, a) + axis(delta, a);
    const float hi = axis(c.max(), a) + axis(delta, a);
    // A positive value is a gap at the right or top edge, a negative min_offset one at the left or
    // bottom. The box is at least as large as the view, so beyond rounding only one can be open.
    // View 0..100 and content -150..50 give an offset of 50.
    const float max_offset = axis(view.max(), a) - hi;
    const float min_offset = axis(view.min, a) - lo;
    if (max_offset > 0.001f) axis(offset, a) = max_offset;
    else if (min_offset < -0.001f) axis(offset, a) = min_offset;
  }
  return offset;
}

Vec2 ScrollView::normalized_position() {
  Vec2 out;
  if (!content) return out;
  const Rect view = view_bounds();
  const Rect c = content_bounds();
  for (int a = 0; a < 2; ++a) {
    const float range = axis(c.size, a) - axis(view.size, a);
    const float pulled = axis(view.min, a) - axis(c.min, a);
    // With nothing to scroll, a division by the range would be meaningless, so the result is just
    // one end or the other.
    if (range <= 0.001f) axis(out, a) = pulled > 0.001f ? 1.0f : 0.0f;
    else axis(out, a) = pulled / range;
  }
  return out;
}

// The inverse of normalized_position: finds where the content's lower edge belongs and shifts by
// the difference. With a range of 300, a value of 1 puts that edge 300 before the view's. The
// value is not clamped.
void ScrollView::set_normalized_position(Vec2 value) {
  if (!content) return;
  const Rect view = view_bounds();
  const Rect c = content_bounds();
  Vec2 p = content->anchored_position();
  const bool enabled[2] = {horizontal, vertical};
  for (int a = 0; a < 2; ++a) {
    if (!enabled[a]) continue;
    const float range = axis(c.size, a) - axis(view.size, a);
    const float wanted_min = axis(view.min, a) - axis(value, a) * range;
    axis(p, a) += wanted_min - axis(c.min, a);
  }
  set_content_position(p);
  velocity_ = {};
  notify_if_changed();
}

// Switching the other axis off for the call makes the 0 passed for it have no effect.
void ScrollView::set_horizontal_normalized_position(float v) {
  const bool saved = vertical;
  vertical = false;
  set_normalized_position({v, 0});
  vertical = saved;
}

void ScrollView::set_vertical_normalized_position(float v) {
  const bool saved = horizontal;
  horizontal = false;
  set_normalized_position({0, v});
  horizontal = saved;
}

// Needs a content node; callers check for one first.
void ScrollView::set_content_position(Vec2 p) {
  if (!horizontal) p.x = content->anchored_position().x;
  if (!vertical) p.y = content->anchored_position().y;
  content->set_anchored_position(p);
}

void ScrollView::on_pointer_down(const PointerEvent&) { velocity_ = {}; }

void ScrollView::on_begin_drag(const PointerEvent& e) {
  if (!content) return;
  dragging_ = true;
  velocity_ = {};
  // Measured in the view's space, which does not move with the content being dragged.
  pointer_start_ = node().world_to_local(e.position);
  content_start_ = content->anchored_position();
}

void ScrollView::on_drag(const PointerEvent& e) {
  if (!dragging_ || !content) return;
  const Vec2 pointer_delta = node().world_to_local(e.position) - pointer_start_;
  // Computed from the start of the drag rather than added frame by frame, so the rubber-band
  // resistance does not accumulate.
  Vec2 position = content_start_ + pointer_delta;
  const Vec2 offset = calculate_offset(position - content->anchored_position());
  position += offset;
  if (movement == Movement::Elastic) {
    const Rect view = view_bounds();
    // The position is already back at the edge here; this returns part of the pull. An offset of
    // -100 in a 200 view leaves the content about 43 past the edge.
    if (offset.x != 0) position.x -= rubber_delta(offset.x, view.size.x);
    if (offset.y != 0) position.y -= rubber_delta(offset.y, view.size.y);
  }
  set_content_position(position);
}

void ScrollView::on_end_drag(const PointerEvent&) { dragging_ = false; }

void ScrollView::on_disable() {
  dragging_ = false;
  velocity_ = {};
}

void ScrollView::on_scroll(const PointerEvent&, Vec2 wheel) {
  if (!content) return;
  Vec2 delta = wheel;
  // A plain wheel scrolls whichever single axis the view has.
  if (vertical && !horizontal && std::fabs(delta.x) > std::fabs(delta.y)) delta = {0, delta.x};
  // Wheel up on a horizontal view becomes a negative x, which moves the content right and shows
  // what is to the left.
  if (horizontal && !vertical && std::fabs(delta.y) > std::fabs(delta.x)) delta = {-delta.y, 0};
  // Wheel up shows what is above: the content moves down.
  Vec2 position = content->anchored_position() + Vec2{-delta.x, -delta.y} * scroll_sensitivity;
  // An elastic view may pass the edge here; late_update springs it back.
  if (movement == Movement::Clamped) position += calculate_offset(position - content->anchored_position());
  velocity_ = {};
  set_content_position(position);
  notify_if_changed();
}

void ScrollView::late_update() {
  if (!content) return;
  // Unscaled time keeps scrolling independent of the game's time scale.
  const float dt = engine().time().unscaled_delta_time;
  const Vec2 offset = calculate_offset({});
  if (!dragging_ && dt > 0 && (offset != Vec2{} || velocity_ != Vec2{})) {
    Vec2 position = content->anchored_position();
    for (int a = 0; a < 2; ++a) {
      float& v = axis(velocity_, a);
      if (movement == Movement::Elastic && axis(offset, a) != 0) {
        const float cur = axis(position, a);
        axis(position, a) = smooth_damp(cur, cur + axis(offset, a), v, elasticity, dt);
        if (std::fabs(v) < 1) v = 0;
        // Within half a design unit of rest: snap, so the position reads exactly 0 or 1.
        if (std::fabs(axis(position, a) - (cur + axis(offset, a))) < 0.5f) {
          axis(position, a) = cur + axis(offset, a);
          v = 0;
        }
      } else if (inertia) {
        // The power makes the slowdown independent of frame rate: two half-second steps keep 0.367
        // * 0.367, the same 0.135 as one full second.
        v *= std::pow(deceleration_rate, dt);
        if (std::fabs(v) < 1) v = 0;
        axis(position, a) += v * dt;
      } else {
        v = 0;
      }
    }
    if (movement == Movement::Clamped) position += calculate_offset(position - content->anchored_position());
    set_content_position(position);
  }
  if (dragging_ && inertia && dt > 0) {
    const Vec2 fresh = (content->anchored_position() - prev_position_) / dt;
    // Blends in about 16% of the newest speed at 16 ms per frame, so one jerky frame before
    // release does not decide the throw.
    velocity_ = Vec2::lerp(velocity_, fresh, std::min(1.0f, dt * 10));
  }
  notify_if_changed();
}

void ScrollView::notify_if_changed() {
  const Vec2 p = content->anchored_position();
  const Rect c = content_bounds(), v = view_bounds();
  const bool changed = !have_prev_ || !(p == prev_position_) || !(c == prev_content_) || !(v == prev_view_);
  // Saved before listeners run, so a listener that moves the content again is compared with the
  // current state.
  prev_position_ = p;
  prev_content_ = c;
  prev_view_ = v;
  have_prev_ = true;
  if (changed) on_value_changed.invoke(normalized_position());
}

}  // namespace engine
