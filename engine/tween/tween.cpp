/*
 * Runs a tween's clock and turns its position into values on the target. step spends time on the
 * delay and then on the loops; play_to makes a 0..1 progress of the position, and render writes
 * the value. finish and seek jump instead of playing, but begin the tween through the same
 * ensure_begun, so start values are read once. Callbacks may kill the tween, which is why state_
 * is tested again after they run. PunchTween adds a table of swings built in advance.
 */
#include "engine/tween/tween.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/component.hpp"
#include "engine/console.hpp"
#include "engine/node.hpp"

namespace engine {

// A negative duration becomes 0, and such a tween completes on the first step past its delay.
Tween::Tween(float duration) : duration_(std::max(0.0f, duration)) {}

void Tween::set_ease(Ease ease, float overshoot, float period) {
  ease_ = ease;
  overshoot_ = overshoot;
  period_ = period;
  custom_ease_ = nullptr;
}

// Null goes back to the named ease.
void Tween::set_ease(EaseFn custom) { custom_ease_ = custom; }

void Tween::set_delay(float seconds) {
  if (started_) return;
  delay_ = std::max(0.0f, seconds);
  delay_left_ = delay_;
}

void Tween::set_loops(int count, LoopType type) {
  // Any negative count is stored as -1, the one value for endless.
  loops_ = count < 0 ? -1 : std::max(1, count);
  if (nested_ && loops_ < 0) loops_ = 1;  // a sequence has to end
  loop_type_ = type;
}

void Tween::set_update(UpdateType type, bool ignore_time_scale) {
  update_type_ = type;
  ignore_time_scale_ = ignore_time_scale;
}

// Links add up: losing any one of them ends the tween.
void Tween::set_link(Node* node) {
  if (node) nodes_.push_back(node->weak());
}

// Also links the component's node, so the loss of either ends the tween.
void Tween::set_link(Component* component) {
  if (!component) return;
  components_.push_back(component->weak());
  nodes_.push_back(component->node().weak());
}

// The key is a bare address; the weak links made by set_link tell whether the target still lives.
// Links from an earlier target stay.
void Tween::set_target(Node* node) {
  set_link(node);
  target_key_ = node;
}

void Tween::set_target(Component* component) {
  set_link(component);
  target_key_ = component;
}

bool Tween::targets_alive() const {
  for (const auto& w : nodes_) {
    const auto n = w.lock();
    // A node can be destroyed while something still holds it, so a successful lock is not enough.
    if (!n || n->is_destroyed()) return false;
  }
  for (const auto& w : components_) {
    const auto c = w.lock();
    if (!c || c->is_destroyed()) return false;
  }
  return true;
}

// A delay of 0.5 and three loops of 2 seconds give 6.5.
double Tween::total_length() const { return delay_ + duration_ * finite_loops(); }

float Tween::eased(float t) const {
  if (custom_ease_) return custom_ease_(t);
  return evaluate_ease(ease_, t, overshoot_, period_);
}

void Tween::fire(const Callback& fn) {
  if (!fn) return;
  // A throwing callback must not take the frame down with it.
  try {
    fn();
  } catch (const std::exception& e) {
    Console::error(std::string("tween callback failed: ") + e.what());
  } catch (...) {
    Console::error("tween callback failed");
  }
}

void Tween::ensure_begun() {
  if (started_) return;
  // Stays set through replays and seeks, which keeps the first start values; sequences also refuse
  // new items from here on.
  started_ = true;
  begin();
}

// No duration counts as full progress. The return is mirrored before easing, so it retraces the
// same curve: position 0.5 of 2 seconds gives 0.75 backwards.
void Tween::play_to(double pos, bool backwards, bool /*fire_inserted*/) {
  float t = duration_ > 0 ? static_cast<float>(pos / duration_) : 1.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  render(backwards ? 1 - t : t);
}

// Leaves the clock and the state as they are.
void Tween::apply(float t) {
  if (!targets_alive()) return;
  ensure_begun();
  render(t);
}

float Tween::step(float dt_in) {
  // An ended tween uses no time, so the caller gets all of it back; a paused one returns 0.
  if (state_ != State::Alive) return dt_in;
  if (!playing_) return 0;
  if (!targets_alive()) {
    state_ = State::Killed;
    return 0;
  }
  double dt = std::max(0.0f, dt_in);
  if (delay_left_ > 0) {
    if (dt < delay_left_) {
      delay_left_ -= dt;
      elapsed_ += dt;
      return 0;
    }
    // The rest of the frame flows into the first loop: a delay of 0.5 and a step of 0.7 leave 0.2.
    dt -= delay_left_;
    elapsed_ += delay_left_;
    delay_left_ = 0;
  }
  // Start values are read after the delay but before on_start, so what that callback does to the
  // target does not alter them.
  if (!started_) {
    ensure_begun();
    fire(on_start_);
    if (state_ != State::Alive) return 0;
  }
  // One step may cross several loops: two loops of 1 second given 2.5 from the start both run, and
  // 0.5 is returned. on_update fires once for the whole step, not per loop.
  for (;;) {
    const double room = duration_ - position_;
    if (dt < room) {
      position_ += dt;
      elapsed_ += dt;
      play_to(position_, backwards(loops_done_), true);
      if (state_ != State::Alive) return 0;
      fire(on_update_);
      return 0;
    }
    dt -= room;
    elapsed_ += room;
    position_ = duration_;
    // Show the loop's very end before wrapping, or a sequence would miss the items left in it.
    play_to(position_, backwards(loops_done_), true);
    if (state_ != State::Alive) return 0;
    ++loops_done_;
    // A loop of no length would spin for ever; it counts as the last.
    if ((loops_ >= 0 && loops_done_ >= loops_) || duration_ <= 0) {
      // Set before the callbacks, so a kill() from on_update does nothing and on_complete still
      // follows.
      state_ = State::Complete;
      fire(on_update_);
      fire(on_complete_);
      return static_cast<float>(dt);
    }
    position_ = 0;
    if (!backwards(loops_done_) && loop_type_ == LoopType::Restart) restart_loop();
    if (state_ != State::Alive) return 0;
  }
}

void Tween::finish(bool fire_inserted) {
  if (state_ != State::Alive) return;
  if (!targets_alive()) {
    state_ = State::Killed;
    return;
  }
  if (!started_) {
    ensure_begun();
    fire(on_start_);
    if (state_ != State::Alive) return;
  }
  // An endless tween ends with its current loop. A yoyo of two loops has last = 1, a return, and
  // so finishes on its start value.
  const int last = loops_ < 0 ? loops_done_ : finite_loops() - 1;
  if (loops_done_ < last && loop_type_ == LoopType::Restart) {
    loops_done_ = last;
    position_ = 0;
    restart_loop();
  } else {
    loops_done_ = last;
  }
  delay_left_ = 0;
  position_ = duration_;
  elapsed_ = total_length();
  // The state must still be Alive here, because a sequence stops advancing when it is not.
  play_to(position_, backwards(last), fire_inserted);
  if (state_ != State::Alive) return;
  loops_done_ = last + 1;
  state_ = State::Complete;
  fire(on_complete_);
}

void Tween::kill(bool complete) {
  if (state_ != State::Alive) return;
  if (complete) finish(false);
  // finish may already have completed or killed the tween; only one still alive is marked.
  if (state_ == State::Alive) state_ = State::Killed;
}

// Also revives an ended tween, which lets a sequence play its children again.
void Tween::seek(double time) {
  if (!targets_alive()) return;
  ensure_begun();
  const int loops = finite_loops();
  time = std::clamp(time, 0.0, total_length());
  elapsed_ = time;
  state_ = State::Alive;
  const double played = time - delay_;
  // Within the delay the start of the first loop is shown.
  if (played < 0) {
    delay_left_ = delay_ - time;
    loops_done_ = 0;
    position_ = 0;
    play_to(0, false, false);
    return;
  }
  delay_left_ = 0;
  if (duration_ <= 0) {
    loops_done_ = loops - 1;
    position_ = 0;
  } else {
    // The limit keeps the exact end in the last loop: three loops of 1 second at time 3 give loop
    // 2, position 1, not the start of a fourth.
    loops_done_ = std::min(static_cast<int>(played / duration_), loops - 1);
    position_ = std::min(duration_, played - duration_ * loops_done_);
  }
  play_to(position_, backwards(loops_done_), false);
  if (time >= total_length()) {
    loops_done_ = loops;
    state_ = State::Complete;
  }
}

void Tween::reset_for_replay() {
  state_ = State::Alive;
  delay_left_ = delay_;
  position_ = 0;
  elapsed_ = 0;
  loops_done_ = 0;
}

// Builds the table that render reads. A punch of length 10, vibrato 8, 0.5 seconds and elasticity
// 1 make 4 swings, ending at 0.1, 0.3, 0.6 and 1 with offsets of 10, -7.5, 5 and 0 along the
// punch.
PunchTween::PunchTween(Getter getter, Setter setter, Vec2 punch, float duration, int vibrato, float elasticity)
    : Tween(duration), getter_(std::move(getter)), setter_(std::move(setter)) {
  elasticity = std::clamp(elasticity, 0.0f, 1.0f);
  float strength = punch.length();
  const int swings = std::max(2, static_cast<int>(static_cast<float>(vibrato) * duration));
  const float decay = strength / static_cast<float>(swings);
  // Swing i lasts in proportion to i + 1.
  double weight_sum = 0;
  for (int i = 0; i < swings; ++i) weight_sum += i + 1;
  double acc = 0;
  const auto clamp_length = [](Vec2 v, float max_len) {
    const float len = v.length();
    return len > max_len && len > 0 ? v * (max_len / len) : v;
  };
  for (int i = 0; i < swings; ++i) {
    acc += (i + 1) / weight_sum;
    // Pinned to exactly 1, since the summed fractions may round to just beside it.
    ends_.push_back(i == swings - 1 ? 1.0 : acc);
    if (i == swings - 1) {
      offsets_.push_back({0, 0});
    } else if (i == 0) {
      offsets_.push_back(punch);
    } else if (i % 2 != 0) {
      // With elasticity 0 the swings back stop at the start value.
      offsets_.push_back(-clamp_length(punch, strength * elasticity));
    } else {
      offsets_.push_back(clamp_length(punch, strength));
    }
    strength -= decay;
  }
}

void PunchTween::begin() {
  if (getter_) start_ = getter_();
}

// Finds the swing containing t and eases within it: with ends at 0.1 and 0.3, t = 0.2 is halfway
// through the second swing.
void PunchTween::render(float t) {
  if (!setter_) return;
  const double at = std::clamp(static_cast<double>(t), 0.0, 1.0);
  std::size_t i = 0;
  while (i + 1 < ends_.size() && at > ends_[i]) ++i;
  const double from_time = i == 0 ? 0.0 : ends_[i - 1];
  const Vec2 from = i == 0 ? Vec2{0, 0} : offsets_[i - 1];
  const double span = ends_[i] - from_time;
  const float local = span > 0 ? static_cast<float>((at - from_time) / span) : 1.0f;
  setter_(start_ + Vec2::lerp(from, offsets_[i], eased(std::clamp(local, 0.0f, 1.0f))));
}

}  // namespace engine
