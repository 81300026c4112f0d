#pragma once
// Holds the frame loop to a target rate. Deadlines advance by whole frames so that the rate is
// kept on average; after a stall the schedule starts again from now instead of racing to catch up.
namespace engine::sdl {

class FrameLimiter {
 public:
  explicit FrameLimiter(int fps = 60) { set_rate(fps); }
  // 0 or less: no limit.
  void set_rate(int fps) { period_ = fps > 0 ? 1.0 / fps : 0; }
  double period() const { return period_; }

  // Called when a frame's work is done; returns how long to wait before the next one starts.
  double wait_after_frame(double now) {
    if (period_ <= 0) return 0;
    if (!started_) {
      started_ = true;
      deadline_ = now + period_;
    } else {
      deadline_ += period_;
      if (now > deadline_ + period_) deadline_ = now + period_;
    }
    return deadline_ > now ? deadline_ - now : 0;
  }

 private:
  double period_ = 0;
  double deadline_ = 0;
  bool started_ = false;
};

}  // namespace engine::sdl
