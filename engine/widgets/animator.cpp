/*
 * Plays one named state at a time by turning elapsed time into a frame index. Each update() passes
 * the scaled or unscaled frame time to tick(), which adds it to elapsed_, looks for a transition
 * and otherwise refreshes the frame. State changes go through enter(), which restarts the clock,
 * shows the first frame and then calls on_enter. state_ is -1 until the first state is entered.
 */
#include "engine/widgets/animator.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"

namespace engine {

float Animator::get_float(const std::string& name) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? 0.0f : it->second;
}

bool Animator::get_bool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

void Animator::awake() {
  if (!target) target = get_component<Image>();
}

// Only a fresh animator enters the default state; one that is enabled again goes on from the state
// and time it had.
void Animator::on_enable() {
  if (state_ < 0 && !controller.states.empty()) enter(0);
}

const AnimatorState* Animator::state() const {
  if (state_ < 0 || state_ >= static_cast<int>(controller.states.size())) return nullptr;
  return &controller.states[static_cast<std::size_t>(state_)];
}

const std::string& Animator::current_state() const {
  static const std::string none;
  const AnimatorState* s = state();
  return s ? s->name : none;
}

// With 6 frames at 12 per second, 0.75 s gives 0.75 * 12 / 6 = 1.5. A state without frames or rate
// has no length, so it counts as finished once any time has passed.
float Animator::normalized_time() const {
  const AnimatorState* s = state();
  if (!s || s->frames.empty() || s->frames_per_second <= 0) return elapsed_ > 0 ? 1.0f : 0.0f;
  return elapsed_ * s->frames_per_second / static_cast<float>(s->frames.size());
}

bool Animator::play(const std::string& name) {
  for (std::size_t i = 0; i < controller.states.size(); ++i)
    if (controller.states[i].name == name) {
      enter(static_cast<int>(i));
      return true;
    }
  return false;
}

// Conditions are joined by and, so an empty list holds at once and leaves only the exit time to
// wait for.
bool Animator::conditions_hold(const AnimatorTransition& t) {
  using Op = AnimatorCondition::Op;
  for (const auto& c : t.conditions) {
    bool ok = false;
    switch (c.op) {
      case Op::Greater: ok = get_float(c.parameter) > c.threshold; break;
      case Op::Less: ok = get_float(c.parameter) < c.threshold; break;
      case Op::Equals: ok = get_float(c.parameter) == c.threshold; break;
      case Op::NotEquals: ok = get_float(c.parameter) != c.threshold; break;
      case Op::If: ok = get_bool(c.parameter) || triggers_.count(c.parameter) != 0; break;
      case Op::IfNot: ok = !get_bool(c.parameter); break;
    }
    if (!ok) return false;
  }
  if (t.has_exit_time && normalized_time() < t.exit_time) return false;
  return true;
}

void Animator::enter(int index) {
  state_ = index;
  elapsed_ = 0;
  // No real frame has index -1, so show_frame() reports the first frame even if the previous state
  // was on the same index.
  frame_ = -1;
  show_frame();
  if (const AnimatorState* s = state(); s && s->on_enter) s->on_enter();
}

void Animator::show_frame() {
  const AnimatorState* s = state();
  if (!s) return;
  int frame = 0;
  const int count = static_cast<int>(s->frames.size());
  if (count > 0 && s->frames_per_second > 0) {
    frame = static_cast<int>(std::floor(elapsed_ * s->frames_per_second));
    // With 6 frames and a computed frame of 9, a looping state shows 9 % 6 = 3 and a one-shot
    // state stays on 5.
    frame = s->loop ? frame % count : std::min(frame, count - 1);
  }
  if (frame == frame_) return;
  frame_ = frame;
  if (target && count > 0) target->texture = s->frames[static_cast<std::size_t>(frame)];
  if (on_frame) on_frame(s->name, frame);
}

void Animator::tick(float dt) {
  if (controller.states.empty()) return;
  if (state_ < 0) enter(0);
  elapsed_ += dt;
  // One transition per tick, the state's own before the ones from any state.
  const std::string from = current_state();
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& t : controller.transitions) {
      if (pass == 0 ? t.from != from : !t.from.empty()) continue;
      // Without this, an any-state transition whose conditions keep holding would restart its own
      // state every tick. A transition that names its from state may still lead back to it.
      if (t.to == from && t.from.empty()) continue;
      if (!conditions_hold(t)) continue;
      // Triggers are used up by the transition they fire, while bools and floats keep their
      // values.
      for (const auto& c : t.conditions) triggers_.erase(c.parameter);
      if (play(t.to)) return;
    }
  }
  show_frame();
}

void Animator::update() {
  const Time& time = engine().time();
  tick(ignore_time_scale ? time.unscaled_delta_time : time.delta_time);
}

}  // namespace engine
