#pragma once
// Keyboard focus: Tab and the arrow keys move a ring over the controls a player could tap on the
// screen as it stands, Enter does what a tap on the focused control does. A control counts when
// the top-most node under its centre is the control itself (or part of it), so a dialog's shade
// hides the screen below, and inactive, hidden or clipped screens drop out without any of them
// registering. A scroll view's list counts while its viewport is in reach, and a control scrolled
// out of sight is scrolled in when it gets the focus. The order is by position: rows from the
// top, left to right within a row, a scroll view's list in its viewport's place. A control that a
// panel covered gets the focus back when the panel closes.
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

class Node;

class FocusNavigator : public Component {
 public:
  // Off where the scene binds the arrow keys itself (the game): only Tab moves the ring there.
  bool arrow_keys = true;
  Color ring_color = Color::white();
  float ring_width = 6;   // design units
  float ring_margin = 8;  // between the control's edge and the ring

  // The reachable controls of the current screen, in focus order.
  std::vector<Node*> focus_order() const;
  Node* focused() const;
  // Focuses a control (nullptr clears the focus and hides the ring).
  void focus(Node* control);
  // Moves along the focus order, wrapping; from no focus, forward starts at the first control.
  void move(int step);
  // The tap on the focused control: a button's click, a text field's editing, any other
  // control's click handler. False when nothing is focused.
  bool activate();
  Node* ring() const { return ring_.lock().get(); }

 protected:
  void awake() override;
  void late_update() override;
  void on_destroy() override;

 private:
  void place_ring();
  void highlight(Node* control);
  void remember_covered();
  bool any_field_typed_in() const;

  std::weak_ptr<Node> focused_;
  std::weak_ptr<Node> ring_;
  std::weak_ptr<Node> highlighted_;
  // Focused controls that a panel or dialog covered, the latest last.
  std::vector<std::weak_ptr<Node>> covered_;
  bool was_pressed_ = false;
};

}  // namespace engine
