// The server clock over a link with a delay: what it shows against the server's own clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/headless.hpp"
#include "session/preferences.hpp"
#include "session/server_time_keeper.hpp"
#include "support/state_scopes.hpp"

using Varnelo::Utils::ServerTimeKeeper;

namespace {

constexpr std::int64_t kServerT0 = 1709294400000;  // 2024-03-01 12:00:00 UTC
constexpr double kFrameSeconds = 1.0 / 60;

// The server's clock reads kServerT0 at the test's real time 0 and runs with it; each message and each
// ping takes the delays given, in milliseconds.
struct Sim {
  engine::Headless h;
  ServerTimeKeeper* stk = h.engine().create_node("ServerTimeKeeper")->add_component<ServerTimeKeeper>();

  double Now() { return h.engine().time().realtime_since_startup; }
  std::int64_t ServerMs() { return kServerT0 + std::llround(Now() * 1000); }
  double ShownMs() {
    return static_cast<double>(
               std::chrono::duration_cast<std::chrono::microseconds>(stk->GetUtc().time_since_epoch()).count()) /
           1000;
  }
  double ErrorMs() { return ShownMs() - static_cast<double>(ServerMs()); }

  void Ping(double upMs, double downMs) {
    h.advance((upMs + downMs) / 1000);
    stk->AddRoundTrip((upMs + downMs) / 1000);
  }
  void Message(double downMs, double queuedMs = 0) {
    const std::int64_t sent = ServerMs();
    h.advance((downMs + queuedMs) / 1000);
    ServerTimeKeeper::ArrivalScope arrival(queuedMs / 1000);
    stk->UpdateServerTime(sent);
  }
  // A clock exchange: the request takes up, the server stamps it, the answer takes down.
  void Exchange(double upMs, double downMs) {
    h.advance(upMs / 1000);
    const std::int64_t stamped = ServerMs();
    h.advance(downMs / 1000);
    stk->AddExchange(stamped, (upMs + downMs) / 1000);
  }
  double SettledErrorMs() {
    h.advance(2.0);
    return ErrorMs();
  }
};

struct Link : ::testing::Test, Sim {};

struct Case {
  const char* name;
  std::vector<std::pair<double, double>> pings;  // up, down
  std::vector<double> messages;                  // down
  double errorMs;
  bool pingsFirst = true;
};

TEST(ClockOverALink, OffsetsFromRoundTrips) {
  const std::vector<Case> cases = {
      {"symmetric", {{40, 40}, {40, 40}, {40, 40}}, {40, 40}, 0},
      // Half the round trip is all a client can know: an uneven link leaves half the difference.
      {"asymmetric", {{10, 90}, {10, 90}}, {90, 90}, -40},
      {"one slow sample among fast ones", {{20, 20}, {150, 150}, {20, 20}}, {20, 200, 20}, 0},
      // The fastest of each kind: what is left is within the jitter.
      {"jitter", {{45, 57}, {52, 50}, {60, 48}}, {55, 49, 61}, 2},
      // A server that answers no ping: the times as they come, as without the correction.
      {"no round trip", {}, {30, 30}, -30},
      {"times before the first round trip", {{60, 60}}, {60}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sim sim;
    auto pings = [&] {
      for (auto [up, down] : c.pings) sim.Ping(up, down);
    };
    if (c.pingsFirst) pings();
    for (double down : c.messages) sim.Message(down);
    if (!c.pingsFirst) pings();
    EXPECT_NEAR(sim.SettledErrorMs(), c.errorMs, 1.5);
  }
}

TEST_F(Link, TheFastestExchangeSetsTheClockOverThePushedTimes) {
  Ping(20, 20);
  Message(20);
  EXPECT_NEAR(SettledErrorMs(), 0, 1.5);
  // Each exchange is off by half its own unevenness; the fastest one (25 up, 15 down) is taken.
  for (auto [up, down] : {std::pair{60.0, 60.0}, {25.0, 15.0}, {40.0, 90.0}, {20.0, 22.0}}) Exchange(up, down);
  Message(200);
  EXPECT_NEAR(SettledErrorMs(), 5, 1.5);
  EXPECT_EQ(stk->GetFigures().exchanges, 4);
  // Old answers age out: of the last ones kept, the fastest wins.
  for (std::size_t i = 0; i < ServerTimeKeeper::kExchanges; ++i) Exchange(30, 34);
  EXPECT_NEAR(SettledErrorMs(), -2, 1.5);
}

TEST_F(Link, WithTheCorrectionOffExchangesAreIgnored) {
  stk->Correction = false;
  Message(40);
  Exchange(40, 40);
  EXPECT_NEAR(SettledErrorMs(), -40, 1.5);
  EXPECT_EQ(stk->GetFigures().exchanges, 0);
}

TEST_F(Link, TimeQueuedBeforeTheFrameIsNotTakenForTheLink) {
  Ping(20, 20);
  Message(20, /*queuedMs=*/12);
  EXPECT_NEAR(SettledErrorMs(), 0, 1.5);
}

TEST_F(Link, ALinkThatGetsSlowerIsFollowed) {
  for (int i = 0; i < 8; ++i) Ping(20, 20);
  Message(20);
  EXPECT_NEAR(SettledErrorMs(), 0, 1.5);
  EXPECT_NEAR(stk->GetFigures().roundTripMs, 40, 1e-6);

  // From here each way takes 80 ms: the old fast round trips age out of the estimate.
  for (int i = 0; i < 25; ++i) {
    Ping(80, 80);
    Message(80);
    h.advance(2.0);
    ASSERT_NEAR(ErrorMs(), 0, 1.5) << "after " << i << " slower samples";
  }
  const auto f = stk->GetFigures();
  EXPECT_NEAR(f.roundTripMs, 160, 1e-6);
  EXPECT_NEAR(f.correctionMs, 80, 1e-6);
  EXPECT_NEAR(f.roundTripSpreadMs, 0, 1e-6);
  // New times are taken with the new estimate, so a message now lands exactly.
  Message(80);
  EXPECT_NEAR(ErrorMs(), 0, 1.5);
}

// Frame by frame the clock runs between half and one and a half times real time: never back.
void ExpectSmooth(Sim& t, double seconds, double& lastMs) {
  for (double run = 0; run < seconds; run += kFrameSeconds) {
    t.h.advance(kFrameSeconds);
    const double shown = t.ShownMs();
    const double step = shown - lastMs;
    ASSERT_GE(step, (1 - ServerTimeKeeper::kSlewRate) * kFrameSeconds * 1000 - 0.01);
    ASSERT_LE(step, (1 + ServerTimeKeeper::kSlewRate) * kFrameSeconds * 1000 + 0.01);
    lastMs = shown;
  }
}

TEST_F(Link, TheOffsetChangesSmoothlyBothWays) {
  Message(100);  // no round trip yet: 100 ms behind
  EXPECT_NEAR(ErrorMs(), -100, 1.5);
  double last = ShownMs();
  Ping(100, 100);  // now known: the clock catches up without a jump
  EXPECT_LT(ShownMs() - last, 200 * (1 + ServerTimeKeeper::kSlewRate) + 0.01);
  last = ShownMs();
  ExpectSmooth(*this, 0.5, last);
  EXPECT_NEAR(ErrorMs(), 0, 1.5);

  // A time that came with no delay down (a lucky moment) puts the clock 100 ms ahead, until
  // enough ordinary ones have pushed it out of the samples: then it slows down to the truth.
  Message(0);
  last = ShownMs();
  ExpectSmooth(*this, 0.5, last);
  EXPECT_NEAR(ErrorMs(), 100, 1.5);
  for (std::size_t i = 0; i < ServerTimeKeeper::kServerTimes; ++i) {
    Message(100);
    last = ShownMs();
    ExpectSmooth(*this, 0.1, last);
  }
  EXPECT_GT(ErrorMs(), 25) << "it moves slowly";
  ExpectSmooth(*this, 0.5, last);
  EXPECT_NEAR(ErrorMs(), 0, 1.5);
}

TEST_F(Link, ALargeErrorIsStepped) {
  Ping(50, 50);
  Message(50);
  EXPECT_NEAR(SettledErrorMs(), 0, 1.5);
  // The server's clock jumped two seconds ahead: a countdown that far off is fixed at once.
  const std::int64_t ahead = ServerMs() + 2000;
  h.advance(0.05);
  stk->UpdateServerTime(ahead);
  EXPECT_NEAR(ErrorMs(), 2000, 1.5);
}

TEST(ClockCorrectionSetting, PreferenceAndEnvironment) {
  test_support::PrefsScope prefs;
  ::unsetenv("VARNELO_CLOCK_CORRECTION");
  EXPECT_TRUE(ServerTimeKeeper::CorrectionSetting()) << "on by default";
  prefs.prefs().set_int(ServerTimeKeeper::kCorrectionKey, 0);
  EXPECT_FALSE(ServerTimeKeeper::CorrectionSetting());
  ::setenv("VARNELO_CLOCK_CORRECTION", "1", 1);
  EXPECT_TRUE(ServerTimeKeeper::CorrectionSetting()) << "the environment wins";
  ::setenv("VARNELO_CLOCK_CORRECTION", "0", 1);
  prefs.prefs().set_int(ServerTimeKeeper::kCorrectionKey, 1);
  EXPECT_FALSE(ServerTimeKeeper::CorrectionSetting());
  ::unsetenv("VARNELO_CLOCK_CORRECTION");
}

}  // namespace
