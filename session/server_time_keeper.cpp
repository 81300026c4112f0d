/*
 * Turns server times that arrive with varying delay into one running clock. UpdateServerTime and
 * AddExchange keep each time as an offset from the engine's real-time clock, in seconds past
 * _baseMs, while AddRoundTrip keeps link delays. TargetOffset picks an offset from these samples,
 * Retarget starts a slew towards it, and GetUtc adds the base, real time and the slewing offset.
 * Offsets mean something only against the base they were taken with, so a new base needs the old
 * ones cleared. PublishOffset comes last and leaves the difference from the device clock in an
 * atomic for other threads.
 */
#include "session/server_time_keeper.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/time_format.hpp"
#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo::Utils {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

std::string Format(ServerTimeKeeper::UtcTime t, bool local) {
  return Core::FormatTime(t, Core::TimeStyle::DateTimeMillis, local ? Core::TimeZone::Local : Core::TimeZone::Utc);
}

std::string Number(double v) {
  // %g keeps six significant digits, so 1234.5678 is logged as 1234.57.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::int64_t DeviceNowMs() {
  return duration_cast<milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool ServerTimeKeeper::CorrectionSetting() {
  // An empty variable counts as unset, and text other than exactly "0" turns the correction on.
  if (const char* env = std::getenv("VARNELO_CLOCK_CORRECTION"); env && *env) return std::strcmp(env, "0") != 0;
  return Preferences::Get().get_int(kCorrectionKey, 1) != 0;
}

double ServerTimeKeeper::RealtimeNow() const { return engine().time().realtime_since_startup; }

ServerTimeKeeper::ArrivalScope::ArrivalScope(double ageSeconds) : _previous(s_arrivalAge) {
  // A bound on what a stalled frame may claim: older than a second is not a link's delay.
  s_arrivalAge = std::isfinite(ageSeconds) ? std::clamp(ageSeconds, 0.0, 1.0) : 0.0;
}
// Restoring the previous age, not zero, lets scopes nest.
ServerTimeKeeper::ArrivalScope::~ArrivalScope() { s_arrivalAge = _previous; }

std::optional<ServerTimeKeeper::UtcTime> ServerTimeKeeper::FromServerMs(std::int64_t serverTimeMs,
                                                                      std::string_view what) {
  // This also refuses an unset 0 and a time given in seconds: 1700000000 is far below the lower
  // bound.
  if (serverTimeMs < kEarliestServerMs || serverTimeMs >= kLatestServerMs) {
    engine::Console::warning("[STK] " + std::string(what) + " refused: " + std::to_string(serverTimeMs) +
                             " ms is outside the years 2000 to 2200");
    return std::nullopt;
  }
  return UniversalConstants::EpochTime + milliseconds(serverTimeMs);
}

// Samples are appended, so the front is the one to drop first, until both the count and the window
// hold.
void ServerTimeKeeper::Age(std::vector<Sample>& samples, std::size_t keep, double window) const {
  const double now = RealtimeNow();
  // The newest sample always stays, however old: an estimate from it beats none.
  while (samples.size() > 1 && (samples.size() > keep || samples.front().at < now - window))
    samples.erase(samples.begin());
}

std::optional<double> ServerTimeKeeper::RoundTripEstimate() const {
  if (_roundTrips.empty()) return std::nullopt;
  double best = _roundTrips.front().value;
  for (const auto& s : _roundTrips) best = std::min(best, s.value);
  return best;
}

std::optional<double> ServerTimeKeeper::TargetOffset() const {
  if (Correction && !_exchanges.empty()) {
    const Sample* best = &_exchanges.front();
    // On equal round trips the earlier exchange stays.
    for (const auto& s : _exchanges)
      if (s.rtt < best->rtt) best = &s;
    return best->value + best->rtt / 2;
  }
  if (_serverTimes.empty()) return std::nullopt;
  if (!Correction) return _serverTimes.back().value;
  const auto now = RoundTripEstimate();
  std::optional<double> best;
  for (const auto& s : _serverTimes) {
    // A time that came before any round trip was known takes today's estimate.
    const double rtt = s.rtt >= 0 ? s.rtt : now.value_or(0);
    const double offset = s.value + rtt / 2;
    // Delay lowers an offset, so the highest one was delayed least: with a round trip of 0.1,
    // values of -10.08 and -10.20 become -10.03 and -10.15, and -10.03 wins.
    if (!best || offset > *best) best = offset;
  }
  return best;
}

double ServerTimeKeeper::ShownOffset(double t) const {
  // The offset may have moved this far since the slew began. From 0 to a target of 0.2 it shows
  // 0.05 after 0.1 s and arrives after 0.4 s.
  const double room = kSlewRate * std::max(0.0, t - _slewStart);
  return _from + std::clamp(_target - _from, -room, room);
}

void ServerTimeKeeper::Retarget(bool step) {
  const auto target = TargetOffset();
  if (!target) return;
  const double now = RealtimeNow();
  // Read the shown offset before _slewStart and _target change; it depends on both, and the clock
  // would jump if the new slew began elsewhere.
  _from = ShownOffset(now);
  _slewStart = now;
  _target = *target;
  // An error of 0.6 s is taken at once, while one of exactly 0.5 s is slewed over a second.
  if (step || !Correction || std::abs(_target - _from) > kStepSeconds) _from = _target;
}

void ServerTimeKeeper::PublishOffset() {
  const auto shown = duration_cast<milliseconds>(GetUtc().time_since_epoch()).count();
  s_offsetMs = shown - DeviceNowMs();
}

void ServerTimeKeeper::UpdateServerTime(std::int64_t serverTimeMs) {
  const auto serverTime = FromServerMs(serverTimeMs, "Server time");
  if (!serverTime) return;
  const double frame = RealtimeNow();
  const double arrived = frame - s_arrivalAge;
  const bool first = !IsInitialized;
  if (first || !Correction) {
    // Rebased on each time taken when uncorrected, so it stays the exact sum it always was.
    _baseMs = serverTimeMs;
    // These offsets were relative to the old base. The round trips are plain durations and stay.
    _serverTimes.clear();
    _exchanges.clear();
  }
  const auto rtt = RoundTripEstimate();
  // The round trip is fixed into the sample as known now; -1 makes TargetOffset use the estimate
  // of the moment instead. Without the correction the time is dated at the frame, not at its
  // arrival.
  _serverTimes.push_back(Sample{arrived,
                                static_cast<double>(serverTimeMs - _baseMs) / 1000 - (Correction ? arrived : frame),
                                Correction && rtt ? *rtt : -1});
  Age(_serverTimes, kServerTimes, kServerTimeWindow);
  // Must be set before PublishOffset, since GetUtc returns the device clock until then and the
  // published offset would be about 0.
  IsInitialized = true;
  Retarget(first);
  PublishOffset();
  // Straight to the engine console: the logger stamps its own lines with this clock.
  engine::Console::log("[STK] Init Time At Update: " + Number(frame) + ", Since: " + Number(0) +
                       ",  Time Received : " + FormatUtc(*serverTime) + ", Local: " + FormatLocal(*serverTime));
}

void ServerTimeKeeper::AddRoundTrip(double seconds) {
  // A pong that took longer than a connection's own time-outs says nothing about the link.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 30) return;
  _roundTrips.push_back(Sample{RealtimeNow(), seconds, -1});
  Age(_roundTrips, kRoundTrips, kRoundTripWindow);
  // The round trip is kept even before the clock is set, so the first server time can already use
  // it.
  if (!IsInitialized || !Correction) return;
  Retarget(false);
  PublishOffset();
}

void ServerTimeKeeper::AddExchange(std::int64_t serverTimeMs, double roundTrip) {
  if (!Correction || !std::isfinite(roundTrip) || roundTrip < 0 || roundTrip > 30) return;
  if (!FromServerMs(serverTimeMs, "Server time")) return;
  const double arrived = RealtimeNow() - s_arrivalAge;
  const bool first = !IsInitialized;
  if (first) {
    _baseMs = serverTimeMs;
    _serverTimes.clear();
  }
  // A later exchange is measured against the existing base, whichever call set it, so both kinds
  // of sample share one scale.
  _exchanges.push_back(Sample{arrived, static_cast<double>(serverTimeMs - _baseMs) / 1000 - arrived, roundTrip});
  Age(_exchanges, kExchanges, kRoundTripWindow);
  IsInitialized = true;
  Retarget(first);
  PublishOffset();
}

ServerTimeKeeper::UtcTime ServerTimeKeeper::GetUtc() {
  if (!IsInitialized) return std::chrono::system_clock::now();
  const double now = RealtimeNow();
  // Only the seconds past the base go through a double. With a first time taken at real time 10
  // the offset is -10, so at 12 the clock shows the base plus 2 s.
  return UniversalConstants::EpochTime + milliseconds(_baseMs) +
         std::chrono::round<UtcTime::duration>(std::chrono::duration<double>(now + ShownOffset(now)));
}

ServerTimeKeeper::Figures ServerTimeKeeper::GetFigures() {
  Figures f;
  f.roundTrips = static_cast<int>(_roundTrips.size());
  if (auto rtt = RoundTripEstimate()) {
    double worst = *rtt;
    for (const auto& s : _roundTrips) worst = std::max(worst, s.value);
    f.roundTripMs = *rtt * 1000;
    f.roundTripSpreadMs = (worst - *rtt) * 1000;
    if (Correction) f.correctionMs = f.roundTripMs / 2;
  }
  f.lastCardLateMs = _lastCardLateMs;
  f.serverTimes = static_cast<int>(_serverTimes.size());
  f.exchanges = static_cast<int>(_exchanges.size());
  if (IsInitialized) {
    const auto shown = duration_cast<std::chrono::microseconds>(GetUtc() - std::chrono::system_clock::now());
    f.offsetMs = static_cast<double>(shown.count()) / 1000;
    // Over the samples that set the clock: the exchanges when there are any.
    const bool exchanges = Correction && !_exchanges.empty();
    const auto& samples = exchanges ? _exchanges : _serverTimes;
    double lo = 0, hi = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Exchanges are compared with half their round trip added, as TargetOffset does; pushed
      // times are compared as received.
      const double v = samples[i].value + (exchanges ? samples[i].rtt / 2 : 0);
      lo = i == 0 ? v : std::min(lo, v);
      hi = i == 0 ? v : std::max(hi, v);
    }
    f.offsetSpreadMs = (hi - lo) * 1000;
  }
  return f;
}

ServerTimeKeeper::UtcTime ServerTimeKeeper::GetUtcAnyThread() {
  // Until a first update the offset is 0 and this is the device clock.
  return std::chrono::system_clock::now() + milliseconds(s_offsetMs.load());
}

std::string ServerTimeKeeper::FormatUtc(UtcTime t) { return Format(t, false); }
std::string ServerTimeKeeper::FormatLocal(UtcTime t) { return Format(t, true); }

}  // namespace Varnelo::Utils
