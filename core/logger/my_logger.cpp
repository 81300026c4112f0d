/*
 * Turns one log call into as many as three outputs: a console line, a line in the day's file and a
 * JSON record for monitoring. The three log calls differ only in the Level constant they pass to
 * Write, which checks the switches, masks and clips the text once, then serves the outputs in that
 * order with the same text. The switches are atomics, the clock and the hook sit behind
 * g_hooksMutex, and the shared payload is filled and handed over under the monitoring lock.
 */
#include "core/logger/my_logger.hpp"

#include <atomic>
#include <exception>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "core/logger/log_recorder.hpp"
#include "core/logger/monitoring_handoff.hpp"
#include "core/logger/secret_mask.hpp"
#include "core/time_format.hpp"
#include "engine/console.hpp"

namespace Varnelo::Network {
namespace {

// All that sets one severity apart. The views point at string literals, so the constants below own
// nothing and can be read from any thread.
struct Level {
  engine::ConsoleLevel console;
  std::string_view fileWord;     // in "{0} || LOG || {1} || {2}"
  std::string_view uploadKey;    // the payload's member
  std::string_view failureText;  // follows the error's text on the console
};

constexpr Level kLog{engine::ConsoleLevel::Info, "LOG", "LOG", "LoggerHandel LOG Exception"};
constexpr Level kError{engine::ConsoleLevel::Error, "ERROR", "LOGERROR", "LoggerHandel ERROR Exception "};
constexpr Level kWarning{engine::ConsoleLevel::Warning, "WARNING", "LOGWARNING", "LoggerHandel WARNING Exception"};

std::mutex g_hooksMutex;  // the clock and the upload hook
MyLogger::Clock g_utcClock;
MyLogger::UploadHook g_upload;

// Atomics: every line reads them, from any thread.
std::atomic<bool> g_logging{false};
std::atomic<bool> g_saveToFile{false};
std::atomic<bool> g_sendToServer{false};

// The clock is copied under the lock and called after it is released, so a clock that takes time
// or calls SetUtcClock cannot block on g_hooksMutex.
std::chrono::system_clock::time_point UtcNow() {
  MyLogger::Clock clock;
  {
    std::lock_guard lock(g_hooksMutex);
    clock = g_utcClock;
  }
  return clock ? clock() : std::chrono::system_clock::now();
}

// Hands out a copy for the same reason: the mutex is not recursive, and a hook that called
// SetUploadHook while it was held would lock it twice.
MyLogger::UploadHook Upload() {
  std::lock_guard lock(g_hooksMutex);
  return g_upload;
}

// Set while this thread hands a line to monitoring: a line logged by an observer of that hand-off
// would refill the payload the observer is still reading, and raise again without end.
thread_local bool t_inHandOff = false;

std::once_flag g_maskOnce;
void EnsureConsoleMask() {
  std::call_once(g_maskOnce, [] { SecretMask::InstallConsoleFilter(); });
}

void Write(const Level& level, std::string_view rawMessage, ErrorTypes errorType) {
  if (!g_logging.load()) return;
  try {
    EnsureConsoleMask();
    // Masked before the cut, so a token the cut would split is never left half shown.
    const std::string message = engine::Console::clip(SecretMask::Apply(rawMessage));
    engine::Console::write(level.console, message);

    if (g_saveToFile.load()) {
      // Builds for example "2024-03-01 14:05:09 || WARNING || SOCKET || text". This stamp is local
      // time from LogRecorder's clock; the uploaded record takes UTC from g_utcClock.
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

    if (g_sendToServer.load() && !t_inHandOff) {
      const MyLogger::UploadHook upload = Upload();
      if (!upload) return;
      std::lock_guard lock(MonitoringHandOff::Lock());
      t_inHandOff = true;
      // Cleared by a destructor so that a hook that throws does not leave this thread barred from
      // uploading its later lines.
      struct Clear {
        ~Clear() { t_inHandOff = false; }
      } clear;
      JsonValue& payload = MyLogger::monitoringDataDict();
      // Starting from an empty object drops the previous line's member; without it a LOG line
      // after an error would carry both LOGERROR and LOG.
      payload = JsonValue::object();
      payload["timeStampUTC"] = Core::FormatTime(UtcNow(), Core::TimeStyle::Iso8601Millis, Core::TimeZone::Utc);
      payload[std::string(level.uploadKey)] = message;
      upload(errorType, payload);
    }
  } catch (const std::exception& ex) {
    // Reported straight to the console, since LogError would enter Write again and could fail the
    // same way.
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

// The switches are stored one by one, not as a group, so a line logged meanwhile may see some of
// them already changed.
void MyLogger::SetSwitches(LogSwitches switches) {
  g_logging = switches.logging;
  g_saveToFile = switches.saveToFile;
  g_sendToServer = switches.sendToServer;
}

LogSwitches MyLogger::Switches() { return {g_logging.load(), g_saveToFile.load(), g_sendToServer.load()}; }

void MyLogger::SetUtcClock(Clock clock) {
  std::lock_guard lock(g_hooksMutex);
  g_utcClock = std::move(clock);
}

void MyLogger::SetUploadHook(UploadHook hook) {
  std::lock_guard lock(g_hooksMutex);
  g_upload = std::move(hook);
}

void MyLogger::Init() {
  EnsureConsoleMask();
  const bool logging = g_logging.load();
  const bool toFile = g_saveToFile.load();
  const bool upload = g_sendToServer.load();
  if (logging && toFile) {
    std::string error;
    // Written past Write, so the banner carries no level or kind and goes to the file alone. The
    // summary below is printed even with logging off.
    const std::string banner =
        "\n ------- Session Start  " + LogRecorder::LocalDateTime(LogRecorder::LocalNow()) + " ------- \n";
    if (!LogRecorder::WriteTextOnFile(banner, &error)) engine::Console::error(error + " " + std::string(kLog.failureText));
  }
  auto word = [](bool on) { return on ? "true" : "false"; };
  engine::Console::log(std::string("Logging : ") + word(logging) + ", Writing To File : " + word(toFile) +
                       ", Recording For Upload : " + word(upload));
}

}  // namespace Varnelo::Network
