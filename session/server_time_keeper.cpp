/*
 * Keeps the last accepted server time with the engine's real-time reading of that moment, and
 * works out the present from the two. The same update also stores an atomic offset to the device
 * clock, which lets other threads ask for the time without touching the engine or the instance.
 */
#include "session/server_time_keeper.hpp"

#include <cstdio>

#include "core/time_format.hpp"
#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo::Utils {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

std::string Format(ServerTimeKeeper::UtcTime t, bool local) {
  return Core::FormatTime(t, Core::TimeStyle::DateTimeMillis, local ? Core::TimeZone::Local : Core::TimeZone::Utc);
}

// Six significant digits, for log lines only: 12345.678 is shown as 12345.7.
std::string Number(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

}  // namespace

double ServerTimeKeeper::RealtimeNow() const { return engine().time().realtime_since_startup; }

std::optional<ServerTimeKeeper::UtcTime> ServerTimeKeeper::FromServerMs(std::int64_t serverTimeMs,
                                                                      std::string_view what) {
  // The check comes before the conversion, so the sum below cannot overflow. The window is
  // half-open, and a time given in seconds by mistake, such as 1709294400, falls below it and is
  // refused.
  if (serverTimeMs < kEarliestServerMs || serverTimeMs >= kLatestServerMs) {
    engine::Console::warning("[STK] " + std::string(what) + " refused: " + std::to_string(serverTimeMs) +
                             " ms is outside the years 2000 to 2200");
    return std::nullopt;
  }
  return UniversalConstants::EpochTime + milliseconds(serverTimeMs);
}

void ServerTimeKeeper::UpdateServerTime(std::int64_t serverTimeMs) {
  const auto serverTime = FromServerMs(serverTimeMs, "Server time");
  if (!serverTime) return;
  _serverTime = *serverTime;
  _timeSinceUpdate = 0;
  // Must be read together with setting the base; a gap between them would shift every later result
  // of GetUtc.
  _timeAtUpdate = RealtimeNow();
  // Positive when the server is ahead: server 1700000005000 against device 1700000000000 stores
  // 5000.
  s_offsetMs = serverTimeMs -
               duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Straight to the engine console: the logger stamps its own lines with this clock.
  engine::Console::log("[STK] Init Time At Update: " + Number(_timeAtUpdate) + ", Since: " + Number(_timeSinceUpdate) +
                       ",  Time Received : " + FormatUtc(_serverTime) + ", Local: " + FormatLocal(_serverTime));
  IsInitialized = true;
}

ServerTimeKeeper::UtcTime ServerTimeKeeper::GetUtc() {
  if (!IsInitialized) return std::chrono::system_clock::now();
  // With a base of 12:00:00 taken at reading 100.0, a reading of 102.5 gives 12:00:02.5.
  _timeSinceUpdate = RealtimeNow() - _timeAtUpdate;
  return _serverTime + std::chrono::round<UtcTime::duration>(std::chrono::duration<double>(_timeSinceUpdate));
}

ServerTimeKeeper::UtcTime ServerTimeKeeper::GetUtcAnyThread() {
  // Follows any change of the device clock until the next update measures a new offset, whereas
  // GetUtc is not affected by it once initialized.
  return std::chrono::system_clock::now() + milliseconds(s_offsetMs.load());
}

std::string ServerTimeKeeper::FormatUtc(UtcTime t) { return Format(t, false); }
std::string ServerTimeKeeper::FormatLocal(UtcTime t) { return Format(t, true); }

}  // namespace Varnelo::Utils
