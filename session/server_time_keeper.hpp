#pragma once
// The server clock: every countdown compares server times with GetUtc(), never with the device
// clock. The engine's real-time clock runs it on between updates, so a paused or slowed game
// does not slow the server clock.
//
// A server time reaches us late by the one-way delay of the link, so with the correction on the
// clock adds half of the fastest recent round trip to each time received, keeps the best of the
// recent samples (the least delayed one; delays only ever make a time look earlier), and moves
// towards that estimate smoothly: it runs at most kSlewRate faster or slower than real time, so
// a countdown never jumps and never runs backwards. Only an error over kStepSeconds is stepped.
// With the correction off, each time received replaces the base as it stands.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/singleton.hpp"

namespace Varnelo::Utils {

class ServerTimeKeeper : public engine::SceneSingleton<ServerTimeKeeper> {
 public:
  using UtcTime = std::chrono::system_clock::time_point;

  // The stored preference that turns the correction off when it is 0; the environment's
  // VARNELO_CLOCK_CORRECTION (0 or 1), when set, wins over it.
  static constexpr const char* kCorrectionKey = "_CLOCK_CORRECTION_";

  static constexpr double kSlewRate = 0.5;
  static constexpr double kStepSeconds = 0.5;
  // Round trips kept for the estimate: the newest few, none older than the window, so a link
  // that gets slower is followed within it.
  static constexpr std::size_t kRoundTrips = 8;
  static constexpr double kRoundTripWindow = 30;
  // Server times kept: a longer window, as the device clock drifts by parts per million only.
  static constexpr std::size_t kServerTimes = 16;
  static constexpr double kServerTimeWindow = 120;

  bool IsInitialized = false;
  // On unless the scene builders found the setting off; set it before the first update.
  bool Correction = true;
  // The setting: the stored preference, or the environment's value when that is set.
  static bool CorrectionSetting();

  // Server times the client takes, in Unix milliseconds: 2000-01-01 (inclusive) to 2200-01-01
  // UTC. Far outside them a time no longer fits the clock's nanoseconds (past 2262).
  static constexpr std::int64_t kEarliestServerMs = 946'684'800'000;
  static constexpr std::int64_t kLatestServerMs = 7'258'118'400'000;

  // A server time in Unix milliseconds as a time point: every conversion of one (the clock,
  // countdowns, dates shown) goes through here. None, with a console warning naming `what`,
  // outside the window above.
  static std::optional<UtcTime> FromServerMs(std::int64_t serverTimeMs, std::string_view what);

  // Sets the clock from a server time in Unix milliseconds. A time outside the window is
  // refused and the clock keeps its last good base.
  void UpdateServerTime(std::int64_t serverTimeMs);
  // The current server time. Before the first update: the device's UTC clock.
  UtcTime GetUtc();

  // A measured round trip to the server in seconds (a socket ping and its pong).
  void AddRoundTrip(double seconds);
  // A clock exchange: the server's time in its answer to a request that took roundTrip seconds
  // there and back. Of the recent ones the fastest sets the clock (the others waited somewhere
  // on the way); while there are any they win over the times pushed. Ignored with the
  // correction off.
  void AddExchange(std::int64_t serverTimeMs, double roundTrip);
  static constexpr std::size_t kExchanges = 16;

  // Set by the socket while it hands a message over: the message arrived this many real
  // seconds before the frame handles it, so a time it carries is dated at its arrival.
  class ArrivalScope {
   public:
    explicit ArrivalScope(double ageSeconds);
    ~ArrivalScope();
    ArrivalScope(const ArrivalScope&) = delete;
    ArrivalScope& operator=(const ArrivalScope&) = delete;

   private:
    double _previous;
  };

  // What the connection overlay and the bot's summary show, in milliseconds.
  struct Figures {
    int roundTrips = 0;
    double roundTripMs = 0;        // the estimate: the fastest recent one
    double roundTripSpreadMs = 0;  // slowest minus fastest of the recent ones
    int serverTimes = 0;
    int exchanges = 0;
    double offsetMs = 0;                   // the server clock shown minus the device clock
    double offsetSpreadMs = 0;             // best minus worst of the recent samples
    double correctionMs = 0;               // added for the link (half the round trip; 0 when off)
    std::optional<double> lastCardLateMs;  // how late the last card appeared on this clock
  };
  Figures GetFigures();
  void NoteCardLateness(double ms) { _lastCardLateMs = ms; }

  // Server-corrected UTC now for code off the main thread (the logger's records): the device
  // clock plus the offset measured at the last update of any keeper.
  static UtcTime GetUtcAnyThread();

  // "2024-03-01 12:00:00.250" in UTC or in local time, as log lines show times.
  static std::string FormatUtc(UtcTime t);
  static std::string FormatLocal(UtcTime t);

 private:
  struct Sample {
    double at;     // real time of the sample
    double value;  // a round trip, or the server time minus `at` (seconds past _baseMs)
    double rtt;    // for a server time: the round trip estimate when it arrived, < 0 when none
  };

  double RealtimeNow() const;
  std::optional<double> RoundTripEstimate() const;
  // The offset of the server clock from real time that the samples give, seconds past _baseMs.
  std::optional<double> TargetOffset() const;
  // The offset shown at real time t, on its way from _from to _target.
  double ShownOffset(double t) const;
  void Retarget(bool step);
  void Age(std::vector<Sample>& samples, std::size_t keep, double window) const;
  void PublishOffset();

  std::int64_t _baseMs = 0;
  double _from = 0, _target = 0, _slewStart = 0;
  std::vector<Sample> _roundTrips, _serverTimes, _exchanges;
  std::optional<double> _lastCardLateMs;

  static inline double s_arrivalAge = 0;
  static inline std::atomic<std::int64_t> s_offsetMs{0};
};

}  // namespace Varnelo::Utils
