#pragma once
// Frame time. The clock is injected: the window build reads the monotonic clock, tests and the
// headless bot advance a manual one, so every timed rule runs exactly and fast.
#include <chrono>
#include <cstdint>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a monotonic scale; only differences matter.
  virtual double now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  double now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};

class ManualClock final : public Clock {
 public:
  double now() const override { return now_; }
  void advance(double seconds) { now_ += seconds; }
  void set(double seconds) { now_ = seconds; }

 private:
  double now_ = 0;
};

struct Time {
  // Scaled time: game time that stops when time_scale is 0.
  double time = 0;
  float delta_time = 0;
  // Unscaled: frame time as it passed, capped like the scaled time.
  double unscaled_time = 0;
  float unscaled_delta_time = 0;
  // Real time since start-up, neither scaled nor capped.
  double realtime_since_startup = 0;
  float time_scale = 1;
  float fixed_delta_time = 0.02f;
  double fixed_time = 0;
  // A frame longer than this (a stall, a debugger) counts as this long.
  float maximum_delta_time = 1.0f / 3.0f;
  std::uint64_t frame_count = 0;
  bool in_fixed_step = false;

  // The step that per-frame code should use: the fixed step inside fixed updates.
  float delta() const { return in_fixed_step ? fixed_delta_time : delta_time; }
};

}  // namespace engine
