#pragma once
// A clickable button. It tints its target graphic by state (normal, highlighted, pressed,
// selected, disabled), cross-fading over fade_duration of real time so that a paused game still
// shows pressed buttons.
#include <memory>
#include <vector>

#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/widgets/event.hpp"

namespace engine {

enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

struct ColorBlock {
  Color normal = Color::white();
  Color highlighted = Color::hex(0xF5F5F5);
  Color pressed = Color::hex(0xC8C8C8);
  Color selected = Color::hex(0xF5F5F5);
  Color disabled = Color::hex(0xC8C8C8, 0.5f);
  float color_multiplier = 1;
  float fade_duration = 0.1f;

  Color for_state(SelectionState s) const;
};

enum class Transition { None, ColorTint, SpriteSwap, Animation };

class Button : public Component,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
 public:
  Event<> on_click;
  ColorBlock colors;
  Transition transition = Transition::ColorTint;
  // The graphic that is tinted; the first graphic on the node when left empty.
  Component* target_graphic = nullptr;

  bool interactable() const { return interactable_; }
  void set_interactable(bool value);
  // Driven by hover or keyboard focus where the platform has them.
  void set_highlighted(bool value);
  void set_selected(bool value);
  SelectionState state() const { return state_; }
  // The click as if the player had tapped (ignored when not interactable).
  void press();
  // Puts the current state's colour on at once (after changing `colors`).
  void apply_colors_now() { refresh_state(true); }

  void on_pointer_down(const PointerEvent& e) override;
  void on_pointer_up(const PointerEvent& e) override;
  void on_pointer_click(const PointerEvent& e) override;

 protected:
  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void update() override;

  // The graphics a state change tints.
  virtual std::vector<Component*> tint_targets();
  // Starts the cross-fade to a state's colour (at once when instant).
  virtual void do_state_transition(SelectionState state, bool instant);
  void refresh_state(bool instant);

 private:
  struct Fade {
    std::weak_ptr<Component> graphic;
    Color from, to;
  };
  SelectionState computed_state() const;

  bool interactable_ = true;
  bool pointer_down_ = false;
  bool highlighted_ = false;
  bool selected_ = false;
  SelectionState state_ = SelectionState::Normal;
  std::vector<Fade> fades_;
  float fade_elapsed_ = 0, fade_length_ = 0;
};

}  // namespace engine
