#pragma once
// The daily log file: "logsData_<local date>.txt" in the data folder, the name recomputed on
// every write so a new file starts each day. Files are owner-only, and a link planted at the
// file's path is refused rather than followed.
//
// The folder stays bounded: a day's file that would grow past Limits::dayFile moves aside to
// "logsData_<date>.1.txt" (replacing an earlier one) and the day starts a fresh file; when
// the log files together pass Limits::folder, the oldest are removed, never the day's own.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Varnelo::Network {

class LogRecorder {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  using Opener = std::function<bool(const std::filesystem::path&)>;

  struct Limits {
    std::uintmax_t dayFile = 4u << 20;
    std::uintmax_t folder = 16u << 20;
  };

  // The day's file.
  static std::filesystem::path path();
  // Appends the text. False, with the reason in *error, when it could not be written.
  static bool WriteTextOnFile(std::string_view message, std::string* error = nullptr);
  // Opens the day's file in the user's viewer; logs "No File Created at <path>" when there is none.
  static void OpenLogFile();

  // The device's local time (dates of files, stamps of lines).
  static std::chrono::system_clock::time_point LocalNow();
  // "2024-03-01" and "2024-03-01 14:05:09" in the device's time zone.
  static std::string LocalDate(std::chrono::system_clock::time_point t);
  static std::string LocalDateTime(std::chrono::system_clock::time_point t);

  // Seams for tests and the desktop host; empty values restore the defaults (the data folder,
  // the system clock, the desktop's file viewer).
  static void SetFolder(std::optional<std::filesystem::path> folder);
  static void SetClock(Clock clock);
  static void SetOpener(Opener opener);
  // Tests use small bounds; the defaults above otherwise.
  static void SetLimits(Limits limits);
};

}  // namespace Varnelo::Network
