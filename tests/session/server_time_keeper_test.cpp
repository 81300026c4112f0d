/*
 * Feeds server times in epoch milliseconds to a keeper on a headless engine, then compares the UTC
 * it shows with hand-computed values. Tests move the engine's clock with advance instead of
 * sleeping, which is why main-thread results can be checked to the exact millisecond. The static
 * off-thread reading is compared with a tolerance instead. Refused input and the update log are
 * checked through captured console lines.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "engine/headless.hpp"
#include "session/server_time_keeper.hpp"
#include "support/state_scopes.hpp"

using std::chrono::milliseconds;
using std::chrono::system_clock;
using Varnelo::Utils::ServerTimeKeeper;

namespace {

constexpr std::int64_t kT = 1709294400000;  // 2024-03-01 12:00:00 UTC

// GoogleTest builds a new fixture for each test, so no test inherits another's engine or keeper
// component. h has to stay declared before stk, whose initializer uses it.
struct Keeper : ::testing::Test {
  engine::Headless h;
  ServerTimeKeeper* stk = h.engine().create_node("ServerTimeKeeper")->add_component<ServerTimeKeeper>();

  // The cast drops fractions of a millisecond, so exact comparisons see whole milliseconds only.
  static std::int64_t Ms(system_clock::time_point t) {
    return std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count();
  }
};

TEST_F(Keeper, ThreeRealSecondsAfterAnUpdate) {
  h.advance(1.25);  // start-up time before the first event must not count
  stk->UpdateServerTime(kT);
  h.advance(3.0);
  EXPECT_EQ(Ms(stk->GetUtc()), kT + 3000);
  EXPECT_EQ(ServerTimeKeeper::FormatUtc(stk->GetUtc()), "2024-03-01 12:00:03.000");
}

TEST_F(Keeper, RunsOnRealTimeWhenGameTimeIsPausedOrSlowed) {
  stk->UpdateServerTime(kT);
  std::int64_t expected = kT;
  // Each pass adds the full 2000 ms whatever the scale, ending at kT + 6000; scaled time would
  // have given 0, 1000 and 4000 ms.
  for (float scale : {0.0f, 0.5f, 2.0f}) {
    SCOPED_TRACE(scale);
    h.engine().time().time_scale = scale;
    h.advance(2.0);
    expected += 2000;
    EXPECT_EQ(Ms(stk->GetUtc()), expected);
  }
}

TEST_F(Keeper, WithTheCorrectionOffEachUpdateReplacesTheBaseEvenBackwards) {
  stk->Correction = false;
  stk->AddRoundTrip(0.2);  // measured, but not applied
  stk->UpdateServerTime(kT);
  EXPECT_EQ(Ms(stk->GetUtc()), kT);
  h.advance(5.0);
  stk->UpdateServerTime(kT + 1000);  // a late event: the clock jumps back by its delay
  // Without the second update the clock would read kT + 5000 here, so this is a step back of 4000
  // ms.
  EXPECT_EQ(Ms(stk->GetUtc()), kT + 1000);
  h.advance(0.5);
  EXPECT_EQ(Ms(stk->GetUtc()), kT + 1500);
  stk->UpdateServerTime(kT + 1600);  // and forwards at once
  EXPECT_EQ(Ms(stk->GetUtc()), kT + 1600);
  EXPECT_EQ(stk->GetFigures().correctionMs, 0.0);
}

TEST_F(Keeper, WithTheCorrectionOnALateEventDoesNotPullTheClockBack) {
  stk->UpdateServerTime(kT);
  h.advance(5.0);
  stk->UpdateServerTime(kT + 1000);  // four seconds on its way: it says nothing better
  EXPECT_EQ(Ms(stk->GetUtc()), kT + 5000);
}

TEST_F(Keeper, UninitializedGivesTheDeviceClock) {
  EXPECT_FALSE(stk->IsInitialized);
  // Reading the device clock before and after brackets the result, so no tolerance is needed.
  const auto before = system_clock::now();
  const auto utc = stk->GetUtc();
  EXPECT_GE(utc, before);
  EXPECT_LE(utc, system_clock::now());
  stk->UpdateServerTime(kT);
  EXPECT_TRUE(stk->IsInitialized);
}

TEST_F(Keeper, LogsTheUpdateLineOnTheConsole) {
  ::setenv("TZ", "UTC", 1);  // so the local time is known too
  ::tzset();
  // Captured from here on, so the count below covers the update and not the fixture's set-up.
  test_support::ConsoleCapture console;
  h.advance(2.5);
  stk->UpdateServerTime(kT + 250);
  ASSERT_EQ(console.lines().size(), 1u);
  EXPECT_EQ(console.lines()[0].text,
            "[STK] Init Time At Update: 2.5, Since: 0,  Time Received : 2024-03-01 12:00:00.250, "
            "Local: 2024-03-01 12:00:00.250");
}

TEST_F(Keeper, OffThreadClockCarriesTheLastOffset) {
  // A server running a day ahead of the device: records stamped off the main thread follow it.
  const auto deviceNow = Ms(system_clock::now());
  stk->UpdateServerTime(deviceNow + 86'400'000);
  const auto stamped = Ms(ServerTimeKeeper::GetUtcAnyThread());
  // Five seconds of slack cover the real time that passes between the two readings.
  EXPECT_NEAR(static_cast<double>(stamped - deviceNow), 86'400'000.0, 5000.0);
}

TEST_F(Keeper, TimesOutsideTheWindowAreRefusedAndTheClockKeepsItsOffset) {
  using Limits = std::numeric_limits<std::int64_t>;
  EXPECT_FALSE(ServerTimeKeeper::FromServerMs(Limits::min(), "t"));
  stk->UpdateServerTime(Limits::min());
  EXPECT_FALSE(stk->IsInitialized) << "a refused time does not start the clock";

  stk->UpdateServerTime(kT);
  h.advance(1.0);
  // The window is half open: the earliest value is accepted, the latest is already refused.
  for (std::int64_t bad : {Limits::min(), std::int64_t{-1}, std::int64_t{0}, ServerTimeKeeper::kEarliestServerMs - 1,
                           ServerTimeKeeper::kLatestServerMs, std::int64_t{10'000'000'000'000}, Limits::max()}) {
    SCOPED_TRACE(bad);
    // A new capture for each value lets the count of one line hold per refusal.
    test_support::ConsoleCapture console;
    stk->UpdateServerTime(bad);
    // Nothing advances inside the loop, so the expected time stays the same for each value.
    EXPECT_EQ(Ms(stk->GetUtc()), kT + 1000);
    EXPECT_NEAR(static_cast<double>(Ms(ServerTimeKeeper::GetUtcAnyThread()) - kT), 1000.0, 5000.0);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].level, engine::ConsoleLevel::Warning);
    EXPECT_NE(console.lines()[0].text.find("refused: " + std::to_string(bad)), std::string::npos)
        << console.lines()[0].text;
  }

  // The window's own ends are taken as they stand.
  for (std::int64_t good : {ServerTimeKeeper::kEarliestServerMs, ServerTimeKeeper::kLatestServerMs - 1}) {
    auto t = ServerTimeKeeper::FromServerMs(good, "t");
    ASSERT_TRUE(t);
    EXPECT_EQ(Ms(*t), good);
  }
  // One millisecond below the limit is the last of 2199, so the limit itself is 2200-01-01
  // 00:00:00 UTC.
  EXPECT_EQ(ServerTimeKeeper::FormatUtc(*ServerTimeKeeper::FromServerMs(ServerTimeKeeper::kLatestServerMs - 1, "t")),
            "2199-12-31 23:59:59.999");
}

TEST_F(Keeper, SecondKeeperDestroysItself) {
  auto* dup = h.engine().create_node("Other")->add_component<ServerTimeKeeper>();
  // Checked with no advance in between: the second keeper has to know it is a duplicate as soon as
  // it is added.
  EXPECT_TRUE(dup->is_duplicate());
  EXPECT_EQ(ServerTimeKeeper::Instance(), stk);
}

}  // namespace
