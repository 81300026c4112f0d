#include "lobby/lobby_countdown.hpp"

#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"

namespace Varnelo::BattleRoyal {

using std::chrono::milliseconds;

LobbyCountdown::UtcTime LobbyCountdown::Now() {
  if (auto* keeper = Utils::ServerTimeKeeper::Instance()) return keeper->GetUtc();
  return std::chrono::system_clock::now();
}

void LobbyCountdown::StartCount(std::int64_t gameStartTimeMs) {
  if (_isCountdownRunning) return;
  // A start time far from now is refused (and logged): no countdown rather than a wrapped one.
  const auto start = Utils::ServerTimeKeeper::FromServerMs(gameStartTimeMs, "gameStartTime");
  if (!start) return;
  _currentTime = Now();
  TimeForGameStart = *start;
  _tick = start_task("LobbyCountdown", Tick());
}

std::optional<milliseconds> LobbyCountdown::TimeLeft() const {
  if (!_isCountdownRunning) return std::nullopt;
  const auto left = std::chrono::duration_cast<milliseconds>(TimeForGameStart - Now());
  return left.count() > 0 ? left : milliseconds(0);
}

engine::Task LobbyCountdown::Tick() {
  IsSafeToJoinLobby = true;
  _isCountdownRunning = true;
  bool first = true;
  for (;;) {
    const auto left = TimeForGameStart - _currentTime;
    // Expiry comes one tick after the countdown has shown a second or less.
    if ((!first && left <= std::chrono::seconds(1)) || left == UtcTime::duration::zero()) break;
    first = false;
    _currentTime = Now();
    const auto unclamped = std::chrono::duration_cast<milliseconds>(TimeForGameStart - _currentTime);
    const auto remaining = unclamped.count() > 0 ? unclamped : milliseconds(0);
    if (auto* hub = Utils::GameEvents::Current()) hub->LobbyCountdown(remaining);
    AbsoluteTimeRemainingSeconds = static_cast<std::int32_t>(remaining.count() / 1000);
    if (unclamped.count() <= static_cast<long long>(kUnsafeSeconds * 1000)) IsSafeToJoinLobby = false;
    // The next tick comes as the shown second runs out on the server clock (a hair after, so
    // the whole milliseconds have turned), not a second after this one.
    const auto exact = TimeForGameStart - _currentTime;
    auto toNext = exact % std::chrono::seconds(1);
    if (toNext <= UtcTime::duration::zero()) toNext += std::chrono::seconds(1);
    co_await engine::real_seconds(std::chrono::duration<double>(toNext).count() + kTickMargin);
  }
  _isCountdownRunning = false;
  if (auto* hub = Utils::GameEvents::Current()) hub->LobbyExpired();
}

}  // namespace Varnelo::BattleRoyal
