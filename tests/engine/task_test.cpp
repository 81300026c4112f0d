/*
 * Runs coroutine tasks on a headless engine and checks on which frame, and at which point of a
 * frame, each kind of wait resumes. Tasks belong to a component: start_task runs the body up to
 * its first wait, and later frames driven by step or advance resume it. Stopping a task, or
 * disabling or destroying its owner, destroys the suspended coroutine and the locals in it. The
 * coroutines report through references to variables of the test, so those have to outlive any
 * resumption.
 */
#include <gtest/gtest.h>

#include "engine/console.hpp"
#include "engine/headless.hpp"
#include "probe.hpp"

using engine::Headless;
using engine::Task;

namespace {

class Owner : public engine::Component {};

struct Tasks : ::testing::Test {
  Headless h;
  // Members initialise in declaration order: the engine reference needs h, and the owner needs the
  // engine, so these three lines cannot be reordered.
  engine::Engine& e = h.engine();
  Owner* owner = e.create_node("owner")->add_component<Owner>();
  std::vector<std::string> log;
  std::uint64_t frame() const { return e.time().frame_count; }
};

// Each row: a wait, the frame step, the time scale, and the frame on which the task resumes.
struct WaitCase {
  const char* name;
  // The coroutine keeps both arguments as references, so the vector and the engine must still
  // exist when it resumes.
  std::function<Task(std::vector<std::uint64_t>&, engine::Engine&)> body;
  double dt;
  float time_scale;
  std::uint64_t resumes_on_frame;  // 0: never within 40 frames
};

Task wait_next_frame(std::vector<std::uint64_t>& at, engine::Engine& e) {
  co_await engine::next_frame();
  at.push_back(e.time().frame_count);
}
Task wait_three_frames(std::vector<std::uint64_t>& at, engine::Engine& e) {
  co_await engine::frames(3);
  at.push_back(e.time().frame_count);
}
// Counts game time, so the time scale stretches it: at 0.02 a frame, 0.1 s takes 5 frames, and 10
// at half speed. Started in frame 1, it resumes on frame 6 or 11; at scale 0 it never ends.
Task wait_scaled(std::vector<std::uint64_t>& at, engine::Engine& e) {
  co_await engine::seconds(0.1);
  at.push_back(e.time().frame_count);
}
// Ignores the time scale, so it resumes on frame 6 in the slowed and the paused case alike.
Task wait_real(std::vector<std::uint64_t>& at, engine::Engine& e) {
  co_await engine::real_seconds(0.1);
  at.push_back(e.time().frame_count);
}

TEST_F(Tasks, WaitsResumeOnTheRightFrameAtEachTimeScale) {
  const WaitCase cases[] = {
      {"next frame", wait_next_frame, 0.02, 1, 2},
      {"three frames", wait_three_frames, 0.02, 1, 4},
      {"three frames at scale 0", wait_three_frames, 0.02, 0, 4},
      {"0.1 s scaled", wait_scaled, 0.02, 1, 6},
      {"0.1 s scaled at half speed", wait_scaled, 0.02, 0.5f, 11},
      {"0.1 s scaled at scale 0", wait_scaled, 0.02, 0, 0},
      {"0.1 s real at half speed", wait_real, 0.02, 0.5f, 6},
      {"0.1 s real at scale 0", wait_real, 0.02, 0, 6},
  };
  for (const auto& c : cases) {
    Headless hh;
    hh.engine().time().time_scale = c.time_scale;
    Owner* o = hh.engine().create_node("o")->add_component<Owner>();
    std::vector<std::uint64_t> at;
    hh.step(c.dt);  // frame 1: the task starts here, inside the frame
    o->start_task(c.name, c.body(at, hh.engine()));
    // Stops as soon as the task reports. The 40 steps are far more than the slowest finite row
    // needs, so running out of them stands for never.
    for (int i = 0; i < 40 && at.empty(); ++i) hh.step(c.dt);
    if (c.resumes_on_frame == 0) {
      EXPECT_TRUE(at.empty()) << c.name;
    } else {
      ASSERT_EQ(at.size(), 1u) << c.name;
      EXPECT_EQ(at[0], c.resumes_on_frame) << c.name;
    }
  }
}

Task until_flag(bool& flag, int& resumed) {
  co_await engine::until([&] { return flag; });
  ++resumed;
}

TEST_F(Tasks, UntilChecksOncePerFrameFromTheNextFrame) {
  bool flag = true;
  int resumed = 0;
  owner->start_task("until", until_flag(flag, resumed));
  EXPECT_EQ(resumed, 0);  // not in the frame it began, even when already true
  h.step();
  EXPECT_EQ(resumed, 1);
  flag = false;
  int second = 0;
  owner->start_task("until2", until_flag(flag, second));
  // Many frames pass with the flag false, which shows that the wait keeps polling without
  // resuming.
  h.advance(0.5);
  EXPECT_EQ(second, 0);
  flag = true;
  h.step();
  EXPECT_EQ(second, 1);
}

class PhaseProbe : public engine::Component {
 public:
  // The hooks use this without a null check, so it has to be set before the first step.
  std::vector<std::string>* log = nullptr;

 protected:
  void update() override { log->push_back("update"); }
  void late_update() override { log->push_back("late_update"); }
  void fixed_update() override { log->push_back("fixed_update"); }
};

Task phases(std::vector<std::string>& log) {
  co_await engine::late();
  log.push_back("task after late");
  co_await engine::end_of_frame();
  log.push_back("task at end of frame");
  co_await engine::fixed();
  log.push_back("task after fixed");
}

TEST_F(Tasks, LateEndOfFrameAndFixedWaitsFollowFrameOrder) {
  auto* p = e.create_node("p")->add_component<PhaseProbe>();
  p->log = &log;
  // A first frame is run and its entries cleared, so the lists below hold only the frames under
  // test.
  h.step(0.02);
  log.clear();
  owner->start_task("phases", phases(log));
  h.step(0.02);
  EXPECT_EQ(log, (std::vector<std::string>{"fixed_update", "update", "late_update", "task after late",
                                           "task at end of frame"}));
  log.clear();
  h.step(0.02);
  // The fixed step comes first in a frame. By the time the task asked for it at the end of the
  // last frame, that frame's fixed step was over, so it resumes in this one, before update.
  EXPECT_EQ(log, (std::vector<std::string>{"fixed_update", "task after fixed", "update", "late_update"}));
}

// Counts its own destruction, which reveals when a coroutine's locals are released.
struct Guard {
  int* destroyed;
  ~Guard() { ++*destroyed; }
};

// The wait is far longer than any test runs, so finished turns true only if the task is wrongly
// resumed.
Task long_wait(int& destroyed, bool& finished) {
  Guard g{&destroyed};
  co_await engine::seconds(100);
  finished = true;
}

Task outer_with_child(int& destroyed, bool& finished) {
  Guard g{&destroyed};
  co_await long_wait(destroyed, finished);
}

TEST_F(Tasks, StoppingRunsDestructorsOfLocalsInNestedTasks) {
  int destroyed = 0;
  bool finished = false;
  engine::TaskHandle handle = owner->start_task("nested", outer_with_child(destroyed, finished));
  h.advance(0.5);
  EXPECT_TRUE(handle.running());
  handle.stop();
  EXPECT_FALSE(handle.running());
  // One guard lives in the outer coroutine and one in the awaited one, so 2 means that stopping
  // unwound both levels.
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(finished);
}

TEST_F(Tasks, OwnerDisabledOrDestroyedStopsItsTasks) {
  int destroyed = 0;
  bool finished = false;
  auto handle = owner->start_task("a", long_wait(destroyed, finished));
  owner->set_enabled(false);
  EXPECT_FALSE(handle.running());
  // No frame has run since start_task, so the guard can only exist because the body ran up to its
  // wait right inside that call.
  EXPECT_EQ(destroyed, 1);

  owner->set_enabled(true);
  auto second = owner->start_task("b", long_wait(destroyed, finished));
  owner->node().destroy();
  EXPECT_TRUE(second.running());  // destruction waits for the end of the frame
  h.step();
  EXPECT_FALSE(second.running());
  // Only the second task adds to the count. Enabling the owner again did not bring back the first,
  // which was already destroyed.
  EXPECT_EQ(destroyed, 2);
}

TEST_F(Tasks, InactiveComponentCannotStartTasks) {
  int destroyed = 0;
  bool finished = false;
  owner->node().set_active(false);
  auto handle = owner->start_task("x", long_wait(destroyed, finished));
  EXPECT_FALSE(handle.running());
}

// Throws only after a wait, so the error arises during a later frame and has to travel through the
// awaiting parent, not out of start_task.
Task child_throws() {
  co_await engine::next_frame();
  throw std::runtime_error("card missing");
}
Task parent_of_thrower(bool& after) {
  co_await child_throws();
  after = true;
}

TEST_F(Tasks, ErrorInsideATaskIsLoggedWithItsNameAndStopsOnlyThatTask) {
  std::vector<std::string> errors;
  engine::Console::set_sink([&](engine::ConsoleLevel level, const std::string& s) {
    if (level == engine::ConsoleLevel::Error) errors.push_back(s);
  });
  bool after = false;
  int destroyed = 0;
  bool finished = false;
  owner->start_task("round loop", parent_of_thrower(after));
  auto other = owner->start_task("other", long_wait(destroyed, finished));
  h.advance(0.1);
  // The sink refers to the local errors list, so it is taken off before the test can end. It comes
  // ahead of the assertion below, which may return early.
  engine::Console::set_sink({});
  EXPECT_FALSE(after);
  // One entry, although the error passed through two coroutines. It carries the name given to
  // start_task and the exception's text.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("round loop"), std::string::npos);
  EXPECT_NE(errors[0].find("card missing"), std::string::npos);
  EXPECT_TRUE(other.running());
  other.stop();  // its locals point into this test's frame
}

// Takes the handle by reference because the body starts before start_task has returned it. The
// caller's variable is filled in by the time the first wait is over and self is used.
Task stops_itself(engine::TaskHandle& self, int& steps) {
  ++steps;
  co_await engine::next_frame();
  self.stop();
  ++steps;  // runs until the next wait
  co_await engine::next_frame();
  ++steps;
}

TEST_F(Tasks, TaskStoppingItselfEndsAtItsNextWait) {
  engine::TaskHandle handle;
  int steps = 0;
  handle = owner->start_task("self", stops_itself(handle, steps));
  h.advance(0.2);
  EXPECT_EQ(steps, 2);
  EXPECT_FALSE(handle.running());
}

}  // namespace
