#pragma once
// The client's logger. Each line goes to the console, optionally to the day's log file and
// optionally to monitoring, as the three switches say (read on every call; with logging off
// nothing is written anywhere). The session's token is masked on every outlet, and a line
// longer than engine::Console::kLineLimit is cut, with its full length noted. The logger knows
// no session: the session hands it the switches, the clock and the upload hook (see
// session/logger_wiring.hpp). Safe from any thread; failures inside never reach the caller.
#include <chrono>
#include <functional>
#include <string_view>

#include "core/json/json_value.hpp"
#include "core/logger/error_types.hpp"

namespace Varnelo::Network {

// Each on only when the session record says 1; all off until a record arrives.
struct LogSwitches {
  bool logging = false;
  bool saveToFile = false;
  bool sendToServer = false;
  friend bool operator==(const LogSwitches&, const LogSwitches&) = default;
};

class MyLogger {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  // Takes one record for monitoring: its kind and the payload, which the hook may read only
  // during the call (it is reused). Called with MonitoringHandOff::Lock() held.
  using UploadHook = std::function<void(ErrorTypes, const JsonValue&)>;

  static void Log(std::string_view message, ErrorTypes errorType = ErrorTypes::GENERAL);
  static void LogError(std::string_view message, ErrorTypes errorType = ErrorTypes::GENERAL);
  static void LogWarning(std::string_view message, ErrorTypes errorType = ErrorTypes::GENERAL);

  // Once at start-up, before the lobby loads: marks the session in the file and reports the switches.
  static void Init();

  // The payload handed to monitoring, reused for every line; guarded by MonitoringHandOff::Lock().
  static JsonValue& monitoringDataDict();

  static void SetSwitches(LogSwitches switches);
  static LogSwitches Switches();
  // Server-corrected UTC for the records' "timeStampUTC"; empty restores the device clock.
  static void SetUtcClock(Clock clock);
  // Where records for monitoring go; with none they are dropped.
  static void SetUploadHook(UploadHook hook);
};

}  // namespace Varnelo::Network
