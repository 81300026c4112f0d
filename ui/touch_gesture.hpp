#pragma once
// The four-way swipe detector the lobby screens listen to, and a scroll view that hands drags
// across its axis to whatever encloses it.
#include "engine/input.hpp"
#include "engine/layout/field.hpp"
#include "engine/singleton.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "core/event.hpp"

namespace Varnelo::Utils {

class TouchGesture : public engine::SceneSingleton<TouchGesture>,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler {
 public:
  enum class TouchGestureEnum { SWIPE_UP = 0, SWIPE_DOWN = 1, SWIPE_RIGHT = 2, SWIPE_LEFT = 3 };
  static constexpr double kGestureSpacing = 1.0;

  Event<TouchGestureEnum> OnTouchGestureDetect;
  engine::Vec2 startTouchPos, finalTouchPos, currentTouchPos;
  // The first swipe after start-up is always heard.
  double lastCallTime = -1e9;

  // Raises the event as if the player had swiped.
  void TouchGestureDetect(TouchGestureEnum gesture) { OnTouchGestureDetect(gesture); }
  // The direction rule alone: the longer axis wins, a tie counts as horizontal.
  static TouchGestureEnum Classify(engine::Vec2 direction);

  void on_begin_drag(const engine::PointerEvent& e) override;
  void on_drag(const engine::PointerEvent&) override {}
  void on_end_drag(const engine::PointerEvent& e) override;
};

class ScrollRectEx : public engine::ScrollView {
 public:
  bool routeToParent = false;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("routeToParent", &ScrollRectEx::routeToParent)};
  }

  // A press may become a drag of either owner, so both hear of it.
  void on_pointer_down(const engine::PointerEvent& e) override;
  void on_begin_drag(const engine::PointerEvent& e) override;
  void on_drag(const engine::PointerEvent& e) override;
  void on_end_drag(const engine::PointerEvent& e) override;
};

}  // namespace Varnelo::Utils
