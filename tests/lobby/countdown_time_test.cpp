// The lobby countdown takes its start time through the server clock's window: a time far from
// now starts no countdown, where it used to wrap.
#include <gtest/gtest.h>

#include <chrono>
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

TEST(LobbyCountdownTimes, AStartTimeFarFromNowStartsNoCountdown) {
  engine::Headless h;
  auto* hub = h.engine().create_node("GameEvents")->add_component<GameEvents>();
  // Fixes the server's time at kT, so the cases below do not depend on the date on which the test
  // runs.
  h.engine().create_node("ServerTimeKeeper")->add_component<ServerTimeKeeper>()->UpdateServerTime(kT);
  auto* countdown = h.engine().create_node("Countdown")->add_component<LobbyCountdown>();
  h.step();
  std::vector<milliseconds> ticks;
  Varnelo::Utils::Subscription sub = hub->OnLobbyCountdown.Add([&](milliseconds left) { ticks.push_back(left); });

  using Limits = std::numeric_limits<std::int64_t>;
  // Seen from kT, the first value lies some 263 years ahead and 0 lies 54 years back; the two
  // limits would overflow if kT were simply subtracted from the smallest or added to the largest.
  for (std::int64_t far : {std::int64_t{10'000'000'000'000}, Limits::min(), Limits::max(), std::int64_t{0}}) {
    SCOPED_TRACE(far);
    // A new capture for each value, so a refusal logged for an earlier one cannot satisfy the
    // check.
    test_support::ConsoleCapture console;
    countdown->StartCount(far);
    h.step();
    EXPECT_FALSE(countdown->IsRunning());
    EXPECT_TRUE(ticks.empty());
    EXPECT_TRUE(console.Contains("gameStartTime refused: " + std::to_string(far)));
  }

  // The same countdown object is used after four refusals, which shows that they leave it able to
  // start.
  countdown->StartCount(kT + 10'000);
  EXPECT_TRUE(countdown->IsRunning());
  ASSERT_FALSE(ticks.empty());
  // The start lies 10,000 ms after the server's time; the margin of 100 ms allows for time passing
  // before the first tick.
  EXPECT_NEAR(static_cast<double>(ticks.front().count()), 10'000.0, 100.0);
}

}  // namespace
