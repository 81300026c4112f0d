#pragma once
// The frame loop without a window or sound device: a manual clock that tests advance frame by
// frame, and injected pointer, key and focus events, so whole scenes run deterministically.
#include <memory>
#include <string>

#include "engine/engine.hpp"

namespace engine {

class Headless {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  Headless();
  Engine& engine() { return *engine_; }
  ManualClock& clock() { return *clock_; }

  // Advances the clock by dt and runs one frame.
  void step(double dt = kFrame);
  // Runs frames of frame_dt until the given seconds have passed (the last one may be shorter).
  void advance(double seconds, double frame_dt = kFrame);
  // Runs frames until the condition holds or the time runs out; true when it held.
  template <class Fn>
  bool run_until(Fn&& condition, double max_seconds = 10, double frame_dt = kFrame) {
    for (double t = 0; t <= max_seconds; t += frame_dt) {
      if (condition()) return true;
      step(frame_dt);
    }
    return condition();
  }

  // Input, delivered in the next frame's input phase. Positions in canvas units (origin at
  // the centre, y up).
  void press(Vec2 p, int pointer = 0);
  void move(Vec2 p, int pointer = 0);
  void release(Vec2 p, int pointer = 0);
  // Press and release over two frames.
  void tap(Vec2 p, int pointer = 0);
  // Press, move in steps (one frame each) and release.
  void drag(Vec2 from, Vec2 to, int steps = 6, int pointer = 0);
  void wheel(Vec2 p, Vec2 amount);
  void key(Key k);
  void text(const std::string& utf8);
  void focus(bool focused);

 private:
  ManualClock* clock_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace engine
