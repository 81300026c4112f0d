#pragma once
// The server clock: every countdown compares server times with GetUtc(), never with the device
// clock. Each update replaces the base (no smoothing), then the engine's real-time clock runs it
// on, so a paused or slowed game does not slow the server clock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "engine/singleton.hpp"

namespace Varnelo::Utils {

class ServerTimeKeeper : public engine::SceneSingleton<ServerTimeKeeper> {
 public:
  using UtcTime = std::chrono::system_clock::time_point;

  bool IsInitialized = false;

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

  // Server-corrected UTC now for code off the main thread (the logger's records): the device
  // clock plus the offset measured at the last update of any keeper.
  static UtcTime GetUtcAnyThread();

  // "2024-03-01 12:00:00.250" in UTC or in local time, as log lines show times.
  static std::string FormatUtc(UtcTime t);
  static std::string FormatLocal(UtcTime t);

 private:
  double RealtimeNow() const;

  UtcTime _serverTime = UtcTime::min();
  double _timeSinceUpdate = std::numeric_limits<float>::lowest();
  double _timeAtUpdate = std::numeric_limits<float>::lowest();

  static inline std::atomic<std::int64_t> s_offsetMs{0};
};

}  // namespace Varnelo::Utils
