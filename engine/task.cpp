/*
 * Runs coroutine tasks cooperatively on the calling thread: starting one resumes its body up to
 * the first wait, and each later phase call walks the list and resumes those whose wait is over. A
 * wait awaiter finds its task through thread-local pointers that are set around the coroutine
 * call, and leaves its kind and target in the task's record. Finished records leave the list only
 * while no task is on the stack.
 */
#include "engine/task.hpp"

#include <algorithm>
#include <limits>

#include "engine/console.hpp"
#include "engine/engine.hpp"

namespace engine {
namespace detail {

// root owns the outermost coroutine frame; leaf is the innermost suspended one, possibly inside a
// nested task, and is the handle to resume. target holds a frame number for Frames and a clock
// reading in seconds for the timed kinds.
struct TaskRecord {
  std::string name;
  const Component* owner = nullptr;
  Task root;
  std::coroutine_handle<> leaf;
  Wait wait;
  std::uint64_t suspended_frame = 0;
  std::uint64_t suspended_phase = 0;
  double target = 0;
  bool running = false;
  bool stop_requested = false;
  bool finished = false;

  // finished is set before the frames are destroyed, so a local whose destructor stops this same
  // task finds it already ended.
  void finish() {
    finished = true;
    wait = {};
    // Destroying the root frame destroys every nested frame and the locals in them.
    root.reset();
  }
};

namespace {
thread_local TaskRecord* t_current = nullptr;
thread_local const Engine* t_engine = nullptr;
thread_local std::uint64_t t_phase = 0;
}  // namespace

bool suspend_current(std::coroutine_handle<> leaf, Wait wait) {
  TaskRecord* r = t_current;
  if (!r || !t_engine) {
    Console::error("A wait was awaited outside a running task; it is ignored.");
    return false;  // resume at once
  }
  const Time& time = t_engine->time();
  r->leaf = leaf;
  r->suspended_frame = time.frame_count;
  r->suspended_phase = t_phase;
  if (wait.kind == WaitKind::Seconds) r->target = time.time + wait.seconds;
  if (wait.kind == WaitKind::RealSeconds) r->target = time.realtime_since_startup + wait.seconds;
  // Waiting 3 frames from frame 9 gives target 12, so the task resumes in frame 12.
  if (wait.kind == WaitKind::Frames) r->target = static_cast<double>(time.frame_count + static_cast<std::uint64_t>(wait.frames));
  r->wait = std::move(wait);
  return true;
}

}  // namespace detail

using detail::TaskRecord;

// Clock sums drift by rounding; a wait that ends on a frame boundary must end on that frame.
constexpr double kSlack = 1e-7;

void TaskHandle::stop() {
  auto r = record_.lock();
  if (!r || r->finished) return;
  // A coroutine cannot be destroyed while it executes, so a task stopping itself is only flagged;
  // resume() finishes it once control returns.
  if (r->running) {
    r->stop_requested = true;  // ends when it next suspends
  } else {
    r->finish();
  }
}

bool TaskHandle::running() const {
  auto r = record_.lock();
  return r && !r->finished && !r->stop_requested;
}

TaskScheduler::~TaskScheduler() { stop_all(); }

TaskHandle TaskScheduler::start(Component* owner, std::string name, Task task) {
  if (!task.valid()) return {};
  auto r = std::make_shared<TaskRecord>();
  r->name = std::move(name);
  r->owner = owner;
  // The handle is read before the move below empties `task`; the coroutine frame itself stays
  // where it is.
  r->leaf = task.handle();
  r->root = std::move(task);
  tasks_.push_back(r);
  resume(r);
  return TaskHandle(r);
}

void TaskScheduler::resume(const std::shared_ptr<TaskRecord>& r) {
  // A task's body may start another task, which resumes inside this call, so the outer task's
  // context is saved and put back afterwards.
  TaskRecord* previous = detail::t_current;
  const Engine* previous_engine = detail::t_engine;
  detail::t_current = r.get();
  detail::t_engine = &engine_;
  r->running = true;
  r->wait = {};
  ++depth_;
  r->leaf.resume();
  --depth_;
  r->running = false;
  detail::t_current = previous;
  detail::t_engine = previous_engine;

  // The root is tested, not the leaf: a nested task that ends continues its parent within the same
  // resume call, and its error reaches the root unless a parent catches it.
  if (r->root.done()) {
    if (auto error = r->root.handle().promise().exception) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        Console::error("Task '" + r->name + "' failed: " + e.what());
      } catch (...) {
        Console::error("Task '" + r->name + "' failed with an unknown error");
      }
    }
    r->finish();
  } else if (r->stop_requested) {
    r->finish();
  }
}

void TaskScheduler::resume_kind(WaitKind kind) {
  // Every pass of any kind gets a higher number, which waits record when they begin.
  detail::t_phase = ++phase_;
  const Time& time = engine_.time();
  // Tasks started during the pass have already run to their first wait and lie beyond n, so this
  // pass does not visit them.
  const std::size_t n = tasks_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // The copy keeps the record alive and reachable when a started task makes the vector
    // reallocate.
    std::shared_ptr<TaskRecord> r = tasks_[i];
    if (r->finished || r->running || r->wait.kind == WaitKind::None) continue;
    bool ready = false;
    const WaitKind k = r->wait.kind;
    if (kind == WaitKind::Frames) {
      // Every frame-driven wait ends no earlier than the frame after it began.
      if (r->suspended_frame >= time.frame_count) continue;
      switch (k) {
        case WaitKind::Frames: ready = static_cast<double>(time.frame_count) >= r->target; break;
        case WaitKind::Seconds: ready = time.time >= r->target - kSlack; break;
        case WaitKind::RealSeconds: ready = time.realtime_since_startup >= r->target - kSlack; break;
        case WaitKind::Until:
          try {
            ready = !r->wait.condition || r->wait.condition();
          } catch (const std::exception& e) {
            Console::error("Task '" + r->name + "' failed in its wait condition: " + e.what());
            r->finish();
            continue;
          }
          break;
        default: break;
      }
    } else {
      // A task that awaits late() during late pass 7 records 7 and is not ready until a later late
      // pass.
      ready = k == kind && r->suspended_phase < phase_;
    }
    if (ready && !r->finished) resume(r);
  }
  if (depth_ == 0) prune();
  detail::t_phase = phase_;
}

void TaskScheduler::resume_frame() { resume_kind(WaitKind::Frames); }
void TaskScheduler::resume_late() { resume_kind(WaitKind::Late); }
void TaskScheduler::resume_fixed() { resume_kind(WaitKind::Fixed); }
void TaskScheduler::resume_end_of_frame() { resume_kind(WaitKind::EndOfFrame); }

void TaskScheduler::stop_owner(const Component* owner) {
  for (const auto& r : tasks_)
    if (r->owner == owner && !r->finished) {
      if (r->running)
        r->stop_requested = true;
      else
        r->finish();
    }
}

void TaskScheduler::stop_all() {
  // Finishing one task may destroy objects that stop others; walk a copy.
  auto all = tasks_;
  for (const auto& r : all)
    if (!r->finished && !r->running) r->finish();
  if (depth_ == 0) tasks_.clear();
}

std::size_t TaskScheduler::running_count() const {
  return static_cast<std::size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& r) { return !r->finished; }));
}

bool TaskScheduler::waits_for_frames() const {
  return std::any_of(tasks_.begin(), tasks_.end(), [](const auto& r) {
    if (r->finished || r->running) return false;
    const WaitKind k = r->wait.kind;
    return k == WaitKind::Frames || k == WaitKind::Late || k == WaitKind::Fixed || k == WaitKind::EndOfFrame;
  });
}

double TaskScheduler::seconds_to_next_timed(const Time& time) const {
  double next = std::numeric_limits<double>::infinity();
  for (const auto& r : tasks_) {
    if (r->finished || r->running) continue;
    if (r->wait.kind == WaitKind::RealSeconds) next = std::min(next, r->target - time.realtime_since_startup);
    // Scaled time stands still at a time scale of 0.
    if (r->wait.kind == WaitKind::Seconds && time.time_scale > 0)
      next = std::min(next, (r->target - time.time) / static_cast<double>(time.time_scale));
  }
  // An overdue wait gives 0 rather than a negative sleep; infinity passes through unchanged.
  return std::max(0.0, next);
}

void TaskScheduler::prune() {
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& r) { return r->finished; }), tasks_.end());
}

}  // namespace engine
