/*
 * Turns finished drags into four-way swipe events, and lets a scroll view pass drags across its
 * axis to an enclosing handler. TouchGesture stores the start point when a drag begins and
 * classifies the offset when it ends. ScrollRectEx chooses the owner once, at the beginning, and
 * keeps to it until the end call clears the choice.
 */
#include "ui/touch_gesture.hpp"

#include <cmath>
#include <string>

#include "core/logger/my_logger.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo::Utils {

using Network::MyLogger;

TouchGesture::TouchGestureEnum TouchGesture::Classify(engine::Vec2 d) {
  if (std::fabs(d.y) > std::fabs(d.x)) return d.y > 0 ? TouchGestureEnum::SWIPE_UP : TouchGestureEnum::SWIPE_DOWN;
  return d.x > 0 ? TouchGestureEnum::SWIPE_RIGHT : TouchGestureEnum::SWIPE_LEFT;
}

void TouchGesture::on_begin_drag(const engine::PointerEvent& e) {
  startTouchPos = e.position;
  MyLogger::Log("OnBeginDrag " + std::to_string(startTouchPos.x) + ", " + std::to_string(startTouchPos.y));
}

void TouchGesture::on_end_drag(const engine::PointerEvent& e) {
  const double now = engine().time().realtime_since_startup;
  // Only accepted drags move lastCallTime, so rejected ones do not lengthen the wait: after one at
  // 10.0 s, a drag ending at 11.0 is dropped and one at 11.1 counts.
  if (now - lastCallTime <= kGestureSpacing || UniversalConstants::IsProfileSettingActive) return;
  lastCallTime = now;
  finalTouchPos = e.position;
  const engine::Vec2 delta = finalTouchPos - startTouchPos;
  const float length = delta.length();
  // A drag that ends where it began has no direction, so the zero vector stands in and a division
  // by zero is avoided.
  currentTouchPos = length <= 0.00001f ? engine::Vec2{} : delta / length;
  OnTouchGestureDetect(Classify(currentTouchPos));
  MyLogger::Log("OnEndDrag");
}

namespace {

// Calls fn on the nearest active and enabled H above self, and on no other. The search starts at
// the parent, or a scroll view would find itself and forward to itself endlessly. With no such
// handler nothing is called.
template <class H, class Fn>
void to_enclosing(engine::Node& self, Fn&& fn) {
  for (engine::Node* n = self.parent(); n; n = n->parent()) {
    for (const auto& c : n->components()) {
      if (c->is_destroyed() || !c->is_active_and_enabled()) continue;
      if (auto* h = dynamic_cast<H*>(c.get())) {
        fn(h);
        return;
      }
    }
  }
}

}  // namespace

void ScrollRectEx::on_pointer_down(const engine::PointerEvent& e) {
  to_enclosing<engine::IPointerDownHandler>(node(), [&](auto* h) { h->on_pointer_down(e); });
  ScrollView::on_pointer_down(e);
}

void ScrollRectEx::on_begin_drag(const engine::PointerEvent& e) {
  const engine::Vec2 moved = e.position - e.press_position;
  const bool more_x = std::fabs(moved.x) > std::fabs(moved.y);
  const bool more_y = std::fabs(moved.y) > std::fabs(moved.x);
  // In a vertical-only view a move of (30, 10) goes to the parent; an exact diagonal stays here,
  // as neither axis is larger.
  routeToParent = (!horizontal && more_x) || (!vertical && more_y);
  if (routeToParent) to_enclosing<engine::IBeginDragHandler>(node(), [&](auto* h) { h->on_begin_drag(e); });
  else ScrollView::on_begin_drag(e);
}

void ScrollRectEx::on_drag(const engine::PointerEvent& e) {
  if (routeToParent) to_enclosing<engine::IDragHandler>(node(), [&](auto* h) { h->on_drag(e); });
  else ScrollView::on_drag(e);
}

void ScrollRectEx::on_end_drag(const engine::PointerEvent& e) {
  if (routeToParent) to_enclosing<engine::IEndDragHandler>(node(), [&](auto* h) { h->on_end_drag(e); });
  else ScrollView::on_end_drag(e);
  routeToParent = false;
}

}  // namespace Varnelo::Utils
