// The lobby countdown takes its start time through the server clock's window: a time far from
// now starts no countdown, where it used to wrap.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/headless.hpp"
#include "lobby/lobby_countdown.hpp"
#include "core/event.hpp"
#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"
#include "scenes/shell_fixture.hpp"

namespace {

using std::chrono::milliseconds;
using Varnelo::BattleRoyal::LobbyCountdown;
using Varnelo::Utils::GameEvents;
using Varnelo::Utils::ServerTimeKeeper;

constexpr std::int64_t kT = 1709294400000;  // 2024-03-01 12:00:00 UTC

// A countdown on the server clock at kT, with the ticks it raises.
struct LobbyCountdownTimes : ::testing::Test {
  engine::Headless h;
  GameEvents* hub = h.engine().create_node("GameEvents")->add_component<GameEvents>();
  LobbyCountdown* countdown = nullptr;
  std::vector<milliseconds> ticks;
  Varnelo::Utils::Subscription sub = hub->OnLobbyCountdown.Add([this](milliseconds left) { ticks.push_back(left); });

  LobbyCountdownTimes() {
    h.engine().create_node("ServerTimeKeeper")->add_component<ServerTimeKeeper>()->UpdateServerTime(kT);
    countdown = h.engine().create_node("Countdown")->add_component<LobbyCountdown>();
    h.step();
  }
};

TEST_F(LobbyCountdownTimes, AStartTimeFarFromNowStartsNoCountdown) {
  using Limits = std::numeric_limits<std::int64_t>;
  for (std::int64_t far : {std::int64_t{10'000'000'000'000}, Limits::min(), Limits::max(), std::int64_t{0}}) {
    SCOPED_TRACE(far);
    test_support::ConsoleCapture console;
    countdown->StartCount(far);
    h.step();
    EXPECT_FALSE(countdown->IsRunning());
    EXPECT_TRUE(ticks.empty());
    EXPECT_TRUE(console.Contains("gameStartTime refused: " + std::to_string(far)));
  }

  countdown->StartCount(kT + 10'000);
  EXPECT_TRUE(countdown->IsRunning());
  ASSERT_FALSE(ticks.empty());
  EXPECT_NEAR(static_cast<double>(ticks.front().count()), 10'000.0, 100.0);
}

// Idle, the window sleeps until the next time the engine was asked to wake for: the countdown
// asks for the moment its shown second runs out on the server clock, so each tick shows the next
// second on time (it used to tick a whole second after the last, up to a second late).
TEST_F(LobbyCountdownTimes, EachTickComesAsTheShownSecondRunsOut) {
  bool expired = false;
  Varnelo::Utils::Subscription end = hub->OnLobbyExpired.Add([&] { expired = true; });
  countdown->StartCount(kT + 10'400);
  for (int i = 0; i < 20 && !expired; ++i) {
    const double wake = h.engine().next_wake();
    ASSERT_TRUE(std::isfinite(wake)) << "tick " << ticks.size();
    h.step(wake - h.engine().clock().now());
  }
  EXPECT_TRUE(expired);
  ASSERT_EQ(ticks.size(), 11u);
  for (std::size_t i = 1; i < ticks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ticks[i].count() / 1000, ticks[i - 1].count() / 1000 - 1);
    // Just after the whole second: 9,999 ms, 8,999 ms, ...
    EXPECT_GE(ticks[i].count() % 1000, 997);
  }
}

}  // namespace
