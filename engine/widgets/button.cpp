/*
 * Turns pointer, selection and interactable flags into one SelectionState and tints the target
 * graphic to match. The setters and pointer handlers change a flag and call refresh_state(), which
 * starts a transition only when the computed state differs or an instant repaint is asked for.
 * do_state_transition() either sets the colour or records fades that update() advances on unscaled
 * time. Clicks take a separate path through press() to the on_click listeners.
 */
#include "engine/widgets/button.hpp"

#include "engine/engine.hpp"
#include "engine/widgets/graphic.hpp"

namespace engine {

namespace {
// Alpha is scaled along with the colour and nothing is clamped: a multiplier of 0.5 turns an alpha
// of 0.5 into 0.25.
Color times(Color c, float m) { return {c.r * m, c.g * m, c.b * m, c.a * m}; }
}  // namespace

Color ColorBlock::for_state(SelectionState s) const {
  switch (s) {
    case SelectionState::Normal: return normal;
    case SelectionState::Highlighted: return highlighted;
    case SelectionState::Pressed: return pressed;
    case SelectionState::Selected: return selected;
    case SelectionState::Disabled: return disabled;
  }
  return normal;
}

void Button::awake() {
  if (!target_graphic) target_graphic = find_graphic(node());
}

void Button::on_enable() { refresh_state(true); }

// The press is forgotten and the fade dropped midway; on_enable() later paints the right colour at
// once.
void Button::on_disable() {
  pointer_down_ = false;
  fades_.clear();
}

void Button::set_interactable(bool value) {
  if (interactable_ == value) return;
  interactable_ = value;
  if (!value) pointer_down_ = false;
  refresh_state(false);
}

void Button::set_highlighted(bool value) {
  highlighted_ = value;
  refresh_state(false);
}

void Button::set_selected(bool value) {
  selected_ = value;
  refresh_state(false);
}

// The order is the priority: a disabled button never shows as pressed, and a selected one hides
// its highlight.
SelectionState Button::computed_state() const {
  if (!interactable_) return SelectionState::Disabled;
  if (pointer_down_) return SelectionState::Pressed;
  if (selected_) return SelectionState::Selected;
  if (highlighted_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Button::refresh_state(bool instant) {
  const SelectionState next = computed_state();
  const bool changed = next != state_;
  state_ = next;
  if (changed || instant) do_state_transition(state_, instant);
}

std::vector<Component*> Button::tint_targets() {
  if (!target_graphic) return {};
  return {target_graphic};
}

void Button::do_state_transition(SelectionState state, bool instant) {
  if (transition != Transition::ColorTint) return;
  const Color to = times(colors.for_state(state), colors.color_multiplier);
  fades_.clear();
  for (Component* g : tint_targets()) {
    if (instant || colors.fade_duration <= 0) set_graphic_color(g, to);
    else fades_.push_back({g->weak(), graphic_color(g), to});
  }
  fade_elapsed_ = 0;
  fade_length_ = colors.fade_duration;
}

void Button::update() {
  if (fades_.empty()) return;
  fade_elapsed_ += engine().time().unscaled_delta_time;
  // Fades are recorded only when fade_duration is above zero, and fade_length_ keeps that value,
  // so this never divides by zero.
  const float t = clamp01(fade_elapsed_ / fade_length_);
  for (const Fade& f : fades_) {
    auto g = f.graphic.lock();
    // A graphic can be destroyed during the fade; the weak pointer and this check skip it while
    // the others carry on.
    if (!g || g->is_destroyed()) continue;
    set_graphic_color(g.get(), t >= 1 ? f.to : Color::lerp(f.from, f.to, t));
  }
  if (t >= 1) fades_.clear();
}

void Button::press() {
  if (!interactable_ || !is_active_and_enabled()) return;
  on_click.invoke();
}

void Button::on_pointer_down(const PointerEvent&) {
  if (!interactable_) return;
  pointer_down_ = true;
  refresh_state(false);
}

void Button::on_pointer_up(const PointerEvent&) {
  pointer_down_ = false;
  refresh_state(false);
}

void Button::on_pointer_click(const PointerEvent&) { press(); }

}  // namespace engine
