/*
 * Checks that work handed to Dispatcher runs inside the engine's frame loop and not where it was
 * queued. Actions wait in one of two queues, drained before the updates or after the late updates
 * of a frame. The tests cover order, nested queuing, exceptions, several producer threads and what
 * is left when an engine ends.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/console.hpp"
#include "engine/dispatcher.hpp"
#include "engine/headless.hpp"

using engine::Dispatcher;

namespace {

TEST(Dispatcher, ExistsOnceAsAPersistentNodeNamedDispatcher) {
  engine::Headless h;
  engine::Node* n = h.engine().find("Dispatcher");
  ASSERT_NE(n, nullptr);
  EXPECT_TRUE(n->persistent());
  EXPECT_EQ(Dispatcher::Instance(), n->get_component<Dispatcher>());
}

TEST(Dispatcher, ThousandActionsFromAnotherThreadRunInOrderInTheNextFrame) {
  engine::Headless h;
  h.step();
  std::vector<int> seen;
  std::thread producer([&] {
    for (int i = 0; i < 1000; ++i) Dispatcher::RunOnMainThread([&seen, i] { seen.push_back(i); });
  });
  // Joining first means all 1000 actions are queued before the check, so an empty list shows that
  // none ran on the producer thread.
  producer.join();
  EXPECT_TRUE(seen.empty());  // nothing runs off the frame loop
  h.step();
  ASSERT_EQ(seen.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

TEST(Dispatcher, ActionQueuedByAnActionRunsOneFrameLater) {
  engine::Headless h;
  std::vector<std::uint64_t> frames;
  auto& time = h.engine().time();
  Dispatcher::RunOnMainThread([&] {
    frames.push_back(time.frame_count);
    // An action queued while a batch runs joins the next batch, so an action that requeues itself
    // cannot stall a frame. The captured locals belong to the test body and are still alive a
    // frame later.
    Dispatcher::RunOnMainThread([&] { frames.push_back(time.frame_count); });
  });
  h.step();
  h.step();
  EXPECT_EQ(frames, (std::vector<std::uint64_t>{1, 2}));
}

class Order : public engine::Component {
 public:
  // Must be set before the first step, because update writes through it.
  std::vector<std::string>* log = nullptr;

 protected:
  void update() override { log->push_back("update"); }
  void late_update() override { log->push_back("late_update"); }
};

TEST(Dispatcher, UpdateQueueRunsBeforeUpdatesAndLateQueueAfterLateUpdates) {
  engine::Headless h;
  std::vector<std::string> log;
  h.engine().create_node("o")->add_component<Order>()->log = &log;
  h.step();
  log.clear();
  // The late action is queued first, so the expected order can come only from the two queues and
  // not from the order of the calls.
  Dispatcher::RunOnLateUpdate([&] { log.push_back("late action"); });
  Dispatcher::RunOnMainThread([&] { log.push_back("action"); });
  h.step();
  EXPECT_EQ(log, (std::vector<std::string>{"action", "update", "late_update", "late action"}));
}

TEST(Dispatcher, ThrowingActionIsLoggedAndTheRestOfItsBatchRuns) {
  engine::Headless h;
  std::vector<std::string> errors;
  engine::Console::set_sink([&](engine::ConsoleLevel, const std::string& s) { errors.push_back(s); });
  int ran = 0;
  Dispatcher::RunOnMainThread([&] { ++ran; });
  Dispatcher::RunOnMainThread([] { throw std::runtime_error("bad message"); });
  Dispatcher::RunOnMainThread([&] { ++ran; });
  h.step();
  // The sink is shared by the process and refers to a local. Removing it before the ASSERT keeps a
  // failed check from leaving it installed.
  engine::Console::set_sink({});
  EXPECT_EQ(ran, 2);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("bad message"), std::string::npos);
}

TEST(Dispatcher, ConcurrentProducersLoseNothing) {
  engine::Headless h;
  std::atomic<bool> stop{false};
  int ran = 0;
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([&] {
      // A plain int is enough, since the increments run on the thread that steps the engine; the
      // producers only queue them.
      for (int i = 0; i < 500; ++i) Dispatcher::RunOnMainThread([&ran] { ++ran; });
    });
  // Frames drain while producers push.
  while (ran < 2000) {
    h.step();
    // The cap turns a lost action into a failed count instead of an endless loop.
    if (h.engine().time().frame_count > 100000) break;
  }
  // Joining is required before the vector goes, as destroying a joinable std::thread ends the
  // program.
  for (auto& p : producers) p.join();
  h.step();
  EXPECT_EQ(ran, 2000);
  stop = true;
}

TEST(Dispatcher, ActionsLeftFromOneRunDoNotReachTheNext) {
  int ran = 0;
  {
    engine::Headless h;
    // No step follows in this scope, so the action is still queued when its engine ends. The
    // counter outlives both engines and would show a leak.
    Dispatcher::RunOnMainThread([&] { ++ran; });
  }
  engine::Headless next;
  next.step();
  EXPECT_EQ(ran, 0);
}

}  // namespace
