#pragma once
// The client's logger. Each line goes to the console, optionally to the day's log file and
// optionally to monitoring, as the session's three switches say (read on every call; with
// logging off nothing is written anywhere). The session's token is masked on every outlet, and
// a line longer than engine::Console::kLineLimit is cut, with its full length noted.
// Safe from any thread; failures inside never reach the caller.
#include <chrono>
#include <functional>
#include <string_view>

#include "network/json/my_serializer.hpp"
#include "network/logger/error_types.hpp"

namespace Varnelo::Network {

class MyLogger {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  static void Log(std::string_view message, ErrorTypes errorType = ErrorTypes::GENERAL);
  static void LogError(std::string_view message, ErrorTypes errorType = ErrorTypes::GENERAL);
  static void LogWarning(std::string_view message, ErrorTypes errorType = ErrorTypes::GENERAL);

  // Once at start-up, before the lobby loads: marks the session in the file and reports the switches.
  static void Init();

  // The payload handed to monitoring, reused for every line; guarded by MonitoringHandOff::Lock().
  static JsonValue& monitoringDataDict();

  // Server-corrected UTC for the records' "timeStampUTC"; empty restores the server clock.
  static void SetUtcClock(Clock clock);
};

}  // namespace Varnelo::Network
