/*
 * Turns one log call into up to three outputs: the console, the day's log file and the monitoring
 * hand-off. The three public log methods differ only in the Level constant they pass to Write,
 * which does the masking, cutting and routing. A failed file write ends the line before the
 * hand-off. The hand-off refills one shared payload and raises it through the current GameEvents
 * hub under the monitoring lock, so an observer must copy what it needs during the call. Logging
 * needs no earlier Init, since the console filter is installed on first use.
 */
#include "network/logger/my_logger.hpp"

#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>

#include "engine/console.hpp"
#include "network/logger/log_recorder.hpp"
#include "network/logger/monitoring_handoff.hpp"
#include "network/logger/secret_mask.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo::Network {
namespace {

using Utils::UniversalConstants;

// The fixed words of one severity for each outlet. The views point at string literals, so a Level
// can be copied or kept freely.
struct Level {
  engine::ConsoleLevel console;
  std::string_view fileWord;     // in "{0} || LOG || {1} || {2}"
  std::string_view uploadKey;    // the payload's member
  std::string_view failureText;  // follows the error's text on the console
};

constexpr Level kLog{engine::ConsoleLevel::Info, "LOG", "LOG", "LoggerHandel LOG Exception"};
constexpr Level kError{engine::ConsoleLevel::Error, "ERROR", "LOGERROR", "LoggerHandel ERROR Exception "};
constexpr Level kWarning{engine::ConsoleLevel::Warning, "WARNING", "LOGWARNING", "LoggerHandel WARNING Exception"};

std::mutex g_clockMutex;
MyLogger::Clock g_utcClock;

std::chrono::system_clock::time_point UtcNow() {
  MyLogger::Clock clock;
  {
    // Only the copy is made under the lock; the clock runs outside it, so a clock that itself
    // calls SetUtcClock cannot deadlock.
    std::lock_guard lock(g_clockMutex);
    clock = g_utcClock;
  }
  return clock ? clock() : Utils::ServerTimeKeeper::GetUtcAnyThread();
}

std::string Iso8601(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  long frac = static_cast<long>(ms % 1000);
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives secs 0 and
  // frac -1, corrected to -1 and 999, printed as 1969-12-31T23:59:59.999Z.
  if (frac < 0) {
    frac += 1000;
    --secs;
  }
  std::tm tm{};
  ::gmtime_r(&secs, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, frac);
  return buf;
}

// Set while this thread hands a line to monitoring: a line logged by an observer of that hand-off
// would refill the payload the observer is still reading, and raise again without end.
thread_local bool t_inHandOff = false;

std::once_flag g_maskOnce;
void EnsureConsoleMask() {
  std::call_once(g_maskOnce, [] { SecretMask::InstallConsoleFilter(); });
}

void Write(const Level& level, std::string_view rawMessage, ErrorTypes errorType) {
  if (!UniversalConstants::IsLoggingEnabled()) return;
  try {
    EnsureConsoleMask();
    // Masked before the cut, so a token the cut would split is never left half shown.
    const std::string message = engine::Console::clip(SecretMask::Apply(rawMessage));
    engine::Console::write(level.console, message);

    if (UniversalConstants::SaveLogsToFile()) {
      std::string line = LogRecorder::LocalDateTime(LogRecorder::LocalNow());
      line += " || ";
      line += level.fileWord;
      line += " || ";
      line += ErrorTypesName(errorType);
      line += " || ";
      line += message;
      line += '\n';
      std::string error;
      if (!LogRecorder::WriteTextOnFile(line, &error)) {
        // The line is not retried, and nothing after the failed step runs for it.
        engine::Console::error(error + " " + std::string(level.failureText));
        return;
      }
    }

    // A line logged by an observer during the hand-off still reaches the console and the file;
    // only this step is skipped for it.
    if (UniversalConstants::SendLogsToServer() && !t_inHandOff) {
      std::lock_guard lock(MonitoringHandOff::Lock());
      t_inHandOff = true;
      struct Clear {
        ~Clear() { t_inHandOff = false; }
      } clear;
      JsonValue& payload = MyLogger::monitoringDataDict();
      // Starts from an empty object because the key depends on the level: an error after a plain
      // line would otherwise carry both "LOG" and "LOGERROR".
      payload = JsonValue::object();
      payload["timeStampUTC"] = Iso8601(UtcNow());
      payload[std::string(level.uploadKey)] = message;
      const std::string lobbyId = Utils::GameStatusSO::Shared().LobbyId.Get();
      Utils::GameEvents::WithCurrent(
          [&](Utils::GameEvents& hub) { hub.RecordLogForUpload(lobbyId, errorType, payload); });
    }
  } catch (const std::exception& ex) {
    // Goes straight to the console, since LogError would enter Write again and could fail the same
    // way. The exception's text is masked here because it has not passed through the masking
    // above.
    engine::Console::error(SecretMask::Apply(ex.what()) + " " + std::string(level.failureText));
  } catch (...) {
    engine::Console::error(std::string(level.failureText));
  }
}

}  // namespace

void MyLogger::Log(std::string_view message, ErrorTypes errorType) { Write(kLog, message, errorType); }
void MyLogger::LogError(std::string_view message, ErrorTypes errorType) { Write(kError, message, errorType); }
void MyLogger::LogWarning(std::string_view message, ErrorTypes errorType) { Write(kWarning, message, errorType); }

JsonValue& MyLogger::monitoringDataDict() {
  static JsonValue payload = JsonValue::object();
  return payload;
}

void MyLogger::SetUtcClock(Clock clock) {
  std::lock_guard lock(g_clockMutex);
  g_utcClock = std::move(clock);
}

// The banner needs both logging and file writing switched on, while the closing report of the
// switches is printed even with logging off.
void MyLogger::Init() {
  EnsureConsoleMask();
  const bool logging = UniversalConstants::IsLoggingEnabled();
  const bool toFile = UniversalConstants::SaveLogsToFile();
  const bool upload = UniversalConstants::SendLogsToServer();
  if (logging && toFile) {
    std::string error;
    const std::string banner =
        "\n ------- Session Start  " + LogRecorder::LocalDateTime(LogRecorder::LocalNow()) + " ------- \n";
    if (!LogRecorder::WriteTextOnFile(banner, &error)) engine::Console::error(error + " " + std::string(kLog.failureText));
  }
  auto word = [](bool on) { return on ? "true" : "false"; };
  engine::Console::log(std::string("Logging : ") + word(logging) + ", Writing To File : " + word(toFile) +
                       ", Recording For Upload : " + word(upload));
}

}  // namespace Varnelo::Network
