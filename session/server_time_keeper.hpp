#pragma once
// The server clock: every countdown compares server times with GetUtc(), never with the device
// clock. Each update replaces the base (no smoothing), then the engine's real-time clock runs it
// on, so a paused or slowed game does not slow the server clock.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/singleton.hpp"

namespace Varnelo::Utils {

class ServerTimeKeeper : public engine::SceneSingleton<ServerTimeKeeper> {
 public:
  using UtcTime = std::chrono::system_clock::time_point;

  bool IsInitialized = false;

  // Sets the clock from a server time in Unix milliseconds.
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
