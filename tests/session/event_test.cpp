#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/event.hpp"

using Varnelo::Utils::Event;
using Varnelo::Utils::Subscription;
using Varnelo::Utils::SubscriptionSet;

namespace {

TEST(Event, CallsInSubscriptionOrderWithArguments) {
  Event<int, const std::string&> e;
  std::vector<std::string> calls;
  Subscription a = e.Add([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
  Subscription b = e.Add([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
  e.Raise(7, "x");
  EXPECT_EQ(calls, (std::vector<std::string>{"a7x", "b7x"}));
}

TEST(Event, TwiceSubscribedIsCalledTwiceAndOneRemovalLeavesOne) {
  Event<> e;
  int calls = 0;
  auto fn = [&] { ++calls; };
  Subscription first = e.Add(fn);
  Subscription second = e.Add(fn);
  e.Raise();
  EXPECT_EQ(calls, 2);
  first.Reset();
  e.Raise();
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(first.Active());
  EXPECT_TRUE(second.Active());
}

TEST(Event, HandleUnsubscribesWhenDestroyedAndMovesKeepIt) {
  Event<> e;
  int calls = 0;
  std::optional<Subscription> held;
  {
    Subscription s = e.Add([&] { ++calls; });
    held.emplace(std::move(s));
  }  // the moved-from handle goes here and must not take the subscription with it
  e.Raise();
  EXPECT_EQ(calls, 1);
  Subscription other = e.Add([&] { calls += 100; });
  other = std::move(*held);  // the assigned-over subscription ends
  e.Raise();
  EXPECT_EQ(calls, 2);
  held.reset();
  other.Reset();
  e.Raise();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(e.Count(), 0u);
}

TEST(Event, SubscriptionSetEndsAllItsHandles) {
  Event<int> e;
  int sum = 0;
  auto set = std::make_unique<SubscriptionSet>();
  *set += e.Add([&](int v) { sum += v; });
  *set += e.Add([&](int v) { sum += 10 * v; });
  e.Raise(1);
  set.reset();
  e.Raise(1);
  EXPECT_EQ(sum, 11);
}

// Reentrancy: a removal made during a raise takes effect at once, an addition from the next raise.
TEST(Event, ChangesDuringARaise) {
  struct Case {
    const char* name;
    bool removeLater;  // the first callback removes the second
    bool removeSelf;   // the first callback removes itself
    bool addNew;       // the first callback adds a third
    std::vector<std::string> firstRaise, secondRaise;
  };
  const std::vector<Case> cases = {
      {"remove a later one", true, false, false, {"a"}, {"a"}},
      {"remove itself", false, true, false, {"a", "b"}, {"b"}},
      {"add one", false, false, true, {"a", "b"}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Event<> e;
    std::vector<std::string> calls;
    Subscription a, b;
    std::vector<Subscription> added;
    bool done = false;
    a = e.Add([&] {
      calls.push_back("a");
      if (done) return;
      done = true;
      if (c.removeLater) b.Reset();
      if (c.removeSelf) a.Reset();
      if (c.addNew) added.push_back(e.Add([&] { calls.push_back("c"); }));
    });
    b = e.Add([&] { calls.push_back("b"); });
    e.Raise();
    EXPECT_EQ(calls, c.firstRaise);
    calls.clear();
    e.Raise();
    EXPECT_EQ(calls, c.secondRaise);
  }
}

TEST(Event, NestedRaiseAndHandleOutlivingTheEvent) {
  auto e = std::make_unique<Event<int>>();
  std::vector<int> seen;
  Subscription s = e->Add([&](int depth) {
    seen.push_back(depth);
    if (depth < 2) e->Raise(depth + 1);
  });
  e->Raise(0);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
  e.reset();
  s.Reset();  // the event is gone: nothing to remove, nothing to crash on
  EXPECT_FALSE(s.Active());
}

// The logger raises from network threads while the main thread subscribes and unsubscribes.
TEST(Event, RaisesFromOtherThreadsWhileSubscribing) {
  Event<int> e;
  std::atomic<int> steady{0};
  Subscription keep = e.Add([&](int) { steady.fetch_add(1); });
  std::vector<std::thread> raisers;
  for (int t = 0; t < 3; ++t)
    raisers.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) e.Raise(i);
    });
  std::atomic<int> churn{0};
  for (int i = 0; i < 500; ++i) {
    Subscription s = e.Add([&](int) { churn.fetch_add(1); });
  }
  for (auto& t : raisers) t.join();
  EXPECT_EQ(steady.load(), 3 * 2000);
  EXPECT_EQ(e.Count(), 1u);
}

}  // namespace
