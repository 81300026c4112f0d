#pragma once
// Step sequences as C++20 coroutines. A component starts a task with start_task(name, body());
// the body co_awaits waits (next_frame(), seconds(0.4), until(...), ...) or other tasks, which
// run as sub-sequences. Tasks stop when their handle stops them or their owner is disabled or
// destroyed; stopping destroys the coroutine, so the task's locals are destroyed too.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Component;
class Engine;
struct Time;

class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle h) noexcept {
      auto next = h.promise().continuation;
      return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
  };

  struct promise_type {
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;
    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() { exception = std::current_exception(); }
  };

  Task() = default;
  explicit Task(Handle h) : handle_(h) {}
  Task(Task&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Task& operator=(Task&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() { reset(); }

  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  bool valid() const { return static_cast<bool>(handle_); }
  bool done() const { return !handle_ || handle_.done(); }
  Handle handle() const { return handle_; }

  // Awaiting a task runs it to its end as part of the awaiting one; its error passes upwards.
  bool await_ready() const noexcept { return done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
    handle_.promise().continuation = parent;
    return handle_;
  }
  void await_resume() const {
    if (handle_ && handle_.promise().exception) std::rethrow_exception(handle_.promise().exception);
  }

 private:
  Handle handle_;
};

enum class WaitKind : std::uint8_t { None, Frames, Seconds, RealSeconds, Until, Late, Fixed, EndOfFrame };

struct Wait {
  WaitKind kind = WaitKind::None;
  long frames = 0;
  double seconds = 0;
  std::function<bool()> condition;
};

namespace detail {
struct TaskRecord;
// Called by the wait awaiters: records what the running task waits for.
bool suspend_current(std::coroutine_handle<> leaf, Wait wait);
}  // namespace detail

struct WaitAwaiter {
  Wait wait;
  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h) { return detail::suspend_current(h, std::move(wait)); }
  void await_resume() const noexcept {}
};

inline WaitAwaiter next_frame() { return {{WaitKind::Frames, 1, 0, {}}}; }
inline WaitAwaiter frames(long count) { return {{WaitKind::Frames, count < 1 ? 1 : count, 0, {}}}; }
// Scaled seconds: stops while the time scale is 0.
inline WaitAwaiter seconds(double s) { return {{WaitKind::Seconds, 0, s, {}}}; }
inline WaitAwaiter real_seconds(double s) { return {{WaitKind::RealSeconds, 0, s, {}}}; }
// Checked once per frame, from the next frame on.
inline WaitAwaiter until(std::function<bool()> condition) { return {{WaitKind::Until, 0, 0, std::move(condition)}}; }
inline WaitAwaiter late() { return {{WaitKind::Late, 0, 0, {}}}; }
inline WaitAwaiter fixed() { return {{WaitKind::Fixed, 0, 0, {}}}; }
inline WaitAwaiter end_of_frame() { return {{WaitKind::EndOfFrame, 0, 0, {}}}; }

class TaskHandle {
 public:
  TaskHandle() = default;
  explicit TaskHandle(std::weak_ptr<detail::TaskRecord> record) : record_(std::move(record)) {}
  // Stops the task; its locals are destroyed now, or as soon as it suspends when it stops itself.
  void stop();
  bool running() const;
  explicit operator bool() const { return running(); }

 private:
  std::weak_ptr<detail::TaskRecord> record_;
};

class TaskScheduler {
 public:
  explicit TaskScheduler(Engine& engine) : engine_(engine) {}
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // Runs the task at once up to its first wait.
  TaskHandle start(Component* owner, std::string name, Task task);
  void stop_owner(const Component* owner);
  void stop_all();
  std::size_t running_count() const;
  // For a loop that sleeps between frames: whether a task waits for the next frame (or a part of
  // it), and the real seconds until the earliest timed wait ends (infinity when none does).
  bool waits_for_frames() const;
  double seconds_to_next_timed(const Time& time) const;

  // Frame phases, called by the engine in frame order.
  void resume_frame();
  void resume_late();
  void resume_fixed();
  void resume_end_of_frame();

 private:
  void resume(const std::shared_ptr<detail::TaskRecord>& record);
  void resume_kind(WaitKind kind);
  void prune();

  Engine& engine_;
  std::vector<std::shared_ptr<detail::TaskRecord>> tasks_;
  std::uint64_t phase_ = 0;
  int depth_ = 0;
};

}  // namespace engine
