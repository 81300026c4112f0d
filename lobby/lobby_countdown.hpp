#pragma once
// The lobby countdown: turns the current lobby's start time into a once-a-second countdown on
// the server clock for every lobby screen, says when joining is no longer safe (the last 5 s)
// and when the lobby has expired.
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/component.hpp"
#include "engine/task.hpp"

namespace Varnelo::BattleRoyal {

class LobbyCountdown : public engine::Component {
 public:
  using UtcTime = std::chrono::system_clock::time_point;
  static constexpr double kUnsafeSeconds = 5.0;
  static constexpr double kTickMargin = 0.001;  // seconds

  static inline bool IsSafeToJoinLobby = true;
  static inline std::int32_t AbsoluteTimeRemainingSeconds = std::numeric_limits<std::int32_t>::max();

  UtcTime TimeForGameStart{};

  // gameStartTimeMs: Unix milliseconds. Ignored while a countdown runs, and when the server
  // clock refuses the time (ServerTimeKeeper::FromServerMs).
  void StartCount(std::int64_t gameStartTimeMs);
  bool IsRunning() const { return _isCountdownRunning; }
  // The time left on the server clock now, for a screen that shows between two ticks; none when
  // no countdown runs (a time from an earlier lobby is not the current one's).
  std::optional<std::chrono::milliseconds> TimeLeft() const;

 protected:
  void on_disable() override { _isCountdownRunning = false; }

 private:
  engine::Task Tick();
  static UtcTime Now();

  UtcTime _currentTime{};
  bool _isCountdownRunning = false;
  engine::TaskHandle _tick;
};

}  // namespace Varnelo::BattleRoyal
