#pragma once
// A tween: time that runs through a delay and loops, and a value that follows it. step(dt)
// advances time only; apply(t) sets the target from a 0..1 progress of one loop. A tween is tied
// to its target node (held weakly) and ends quietly, without callbacks, once that node is gone.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math.hpp"
#include "engine/tween/ease.hpp"
#include "engine/tween/tween_manager.hpp"

namespace engine {

class Node;
class Component;

enum class LoopType : std::uint8_t { Restart, Yoyo };

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  using Callback = std::function<void()>;
  enum class State : std::uint8_t { Alive, Complete, Killed };

  explicit Tween(float duration);
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // ---- settings, made before the tween runs
  void set_ease(Ease ease, float overshoot = kDefaultOvershoot, float period = kDefaultPeriod);
  void set_ease(EaseFn custom);
  void set_delay(float seconds);
  // count -1 loops for ever; 0 counts as 1.
  void set_loops(int count, LoopType type = LoopType::Restart);
  void set_update(UpdateType type, bool ignore_time_scale = false);
  // Ties the tween's life to a node: gone or destroyed, the tween ends quietly.
  void set_link(Node* node);
  void set_link(Component* component);
  // The node or component the tween animates: linked, and what kill_target matches.
  void set_target(Node* node);
  void set_target(Component* component);
  void on_start(Callback fn) { on_start_ = std::move(fn); }
  void on_update(Callback fn) { on_update_ = std::move(fn); }
  void on_complete(Callback fn) { on_complete_ = std::move(fn); }
  void pause() { playing_ = false; }
  void play() { playing_ = true; }

  // ---- control
  // Stops the tween; with complete, first jumps to its end and calls on_complete (a sequence's
  // inserted callbacks are moments of playback and are skipped).
  void kill(bool complete = false);

  // ---- queries
  bool is_active() const { return state_ == State::Alive; }
  bool is_complete() const { return state_ == State::Complete; }
  bool is_playing() const { return playing_ && state_ == State::Alive; }
  State state() const { return state_; }
  float duration() const { return static_cast<float>(duration_); }
  float delay() const { return static_cast<float>(delay_); }
  int loops() const { return loops_; }
  int completed_loops() const { return loops_done_; }
  UpdateType update_type() const { return update_type_; }
  bool ignores_time_scale() const { return ignore_time_scale_; }
  bool nested() const { return nested_; }
  // Delay plus every loop (one loop when it loops for ever); elapsed() counts the same way.
  double total_length() const;
  double elapsed() const { return elapsed_; }
  // The node or component it animates, for killing by target; nullptr for free tweens.
  const void* target() const { return target_key_; }
  // False once a node or component the tween hangs on is destroyed or gone.
  virtual bool targets_alive() const;

  // ---- time apart from value
  // Advances by dt seconds; returns the part of dt not needed once the tween has completed.
  float step(float dt);
  // Sets the target from a 0..1 progress of one loop (eased here).
  void apply(float t);
  // Puts the tween at that time from its beginning (delay included), without callbacks.
  void seek(double time);

 protected:
  friend class Sequence;
  friend class TweenManager;
  // First run: read start values from the target.
  virtual void begin() {}
  // Writes the target for a 0..1 progress, not yet eased.
  virtual void render(float /*t*/) {}
  // Shows position pos of the current loop, playing backwards on a yoyo's return.
  virtual void play_to(double pos, bool backwards, bool fire_inserted);
  // A restart loop begins again from its start.
  virtual void restart_loop() {}
  float eased(float t) const;
  void fire(const Callback& fn);
  void ensure_begun();
  bool backwards(int loop) const { return loop_type_ == LoopType::Yoyo && loop % 2 == 1; }
  int finite_loops() const { return loops_ < 0 ? 1 : loops_; }
  // Replays from the start inside a sequence, keeping the start values taken the first time.
  void reset_for_replay();
  void finish(bool fire_inserted);

  double duration_ = 0, delay_ = 0, delay_left_ = 0, position_ = 0, elapsed_ = 0;
  int loops_ = 1, loops_done_ = 0;
  LoopType loop_type_ = LoopType::Restart;
  UpdateType update_type_ = UpdateType::Normal;
  bool ignore_time_scale_ = false;
  bool playing_ = true;
  bool started_ = false;
  bool nested_ = false;
  State state_ = State::Alive;
  Ease ease_ = kDefaultEase;
  float overshoot_ = kDefaultOvershoot, period_ = kDefaultPeriod;
  EaseFn custom_ease_ = nullptr;
  Callback on_start_, on_update_, on_complete_;
  // What the tween hangs on: its target and any linked node or component.
  std::vector<std::weak_ptr<Node>> nodes_;
  std::vector<std::weak_ptr<Component>> components_;
  const void* target_key_ = nullptr;
};

// Interpolation of the values tweens can drive.
inline float lerp_value(float a, float b, float t) { return a + (b - a) * t; }
inline Vec2 lerp_value(Vec2 a, Vec2 b, float t) { return Vec2::lerp(a, b, t); }
inline Color lerp_value(Color a, Color b, float t) { return Color::lerp(a, b, t); }

// From the value the getter gives when the tween starts (after its delay) to an end value.
template <class T>
class ValueTween : public Tween {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(T)>;
  ValueTween(Getter getter, Setter setter, T end, float duration)
      : Tween(duration), getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {}
  // Starts from this value instead of the target's value at start.
  void set_start(T start) {
    start_ = start;
    fixed_start_ = true;
  }
  T start_value() const { return start_; }
  T end_value() const { return end_; }

 protected:
  void begin() override {
    if (!fixed_start_ && getter_) start_ = getter_();
  }
  void render(float t) override {
    if (setter_) setter_(lerp_value(start_, end_, eased(t)));
  }

 private:
  Getter getter_;
  Setter setter_;
  T start_{}, end_;
  bool fixed_start_ = false;
};

// Shakes a 2D value around its start and brings it back there: the first swing goes the full
// punch, the next ones alternate in direction and shrink, the last lands on the start. Each
// swing is eased on its own, and later swings take longer.
class PunchTween : public Tween {
 public:
  using Getter = std::function<Vec2()>;
  using Setter = std::function<void(Vec2)>;
  // vibrato: swings per second (at least two in all); elasticity 0..1: how far the swings
  // back go beyond the start.
  PunchTween(Getter getter, Setter setter, Vec2 punch, float duration, int vibrato = 10, float elasticity = 1);

 protected:
  void begin() override;
  void render(float t) override;

 private:
  Getter getter_;
  Setter setter_;
  Vec2 start_{};
  std::vector<Vec2> offsets_;    // where each swing ends, relative to the start
  std::vector<double> ends_;     // when each swing ends, 0..1 of the duration
};

}  // namespace engine
