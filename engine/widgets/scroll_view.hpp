#pragma once
// A scroll view: a viewport (this node) showing a larger content node, its direct child, moved
// by drags and the wheel. The normalized position runs from 0 (left / bottom) to 1 (right /
// top) and goes past those ends while the content is pulled beyond them; on release an elastic
// view springs back over `elasticity` seconds, and with inertia it keeps gliding.
#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/widgets/event.hpp"

namespace engine {

class Node;

class ScrollView : public Component,
                   public IPointerDownHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class Movement { Unrestricted, Elastic, Clamped };

  Node* content = nullptr;
  bool horizontal = false;
  bool vertical = true;
  Movement movement = Movement::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  // Share of the speed kept after one second of gliding.
  float deceleration_rate = 0.135f;
  // Design units per wheel notch.
  float scroll_sensitivity = 60;
  Event<Vec2> on_value_changed;

  Vec2 normalized_position();
  void set_normalized_position(Vec2 value);
  float horizontal_normalized_position() { return normalized_position().x; }
  float vertical_normalized_position() { return normalized_position().y; }
  void set_horizontal_normalized_position(float v);
  void set_vertical_normalized_position(float v);
  Vec2 velocity() const { return velocity_; }
  void stop_movement() { velocity_ = {}; }
  bool dragging() const { return dragging_; }

  void on_pointer_down(const PointerEvent& e) override;
  void on_begin_drag(const PointerEvent& e) override;
  void on_drag(const PointerEvent& e) override;
  void on_end_drag(const PointerEvent& e) override;
  void on_scroll(const PointerEvent& e, Vec2 wheel) override;

 protected:
  void on_disable() override;
  void late_update() override;

 private:
  Rect view_bounds() const;
  Rect content_bounds() const;
  // How far the content must move (from where it is plus delta) to sit inside the view.
  Vec2 calculate_offset(Vec2 delta) const;
  void set_content_position(Vec2 p);
  void notify_if_changed();

  bool dragging_ = false;
  Vec2 pointer_start_, content_start_;
  Vec2 velocity_;
  Vec2 prev_position_;
  Rect prev_content_, prev_view_;
  bool have_prev_ = false;
};

}  // namespace engine
