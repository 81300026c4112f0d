#include "core/logger/log_recorder.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logger/my_logger.hpp"
#include "core/time_format.hpp"
#include "engine/platform/data_folder.hpp"
#include "engine/platform/url_opener.hpp"

namespace Varnelo::Network {
namespace {

std::mutex g_mutex;  // the seams below, and one writer at a time
std::optional<std::filesystem::path> g_folder;
LogRecorder::Clock g_clock;
LogRecorder::Opener g_opener;

std::filesystem::path Folder() {
  std::lock_guard lock(g_mutex);
  return g_folder ? *g_folder : engine::DataFolder::default_path();
}

std::string ErrnoText(int err) {
  char buf[256];
  // The GNU strerror_r may return a static text instead of filling buf.
  return ::strerror_r(err, buf, sizeof buf);
}

bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

}  // namespace

std::chrono::system_clock::time_point LogRecorder::LocalNow() {
  Clock clock;
  {
    std::lock_guard lock(g_mutex);
    clock = g_clock;
  }
  return clock ? clock() : std::chrono::system_clock::now();
}

std::string LogRecorder::LocalDate(std::chrono::system_clock::time_point t) {
  return Core::FormatTime(t, Core::TimeStyle::Date, Core::TimeZone::Local);
}

std::string LogRecorder::LocalDateTime(std::chrono::system_clock::time_point t) {
  return Core::FormatTime(t, Core::TimeStyle::DateTime, Core::TimeZone::Local);
}

std::filesystem::path LogRecorder::path() { return Folder() / ("logsData_" + LocalDate(LocalNow()) + ".txt"); }

bool LogRecorder::WriteTextOnFile(std::string_view message, std::string* error) {
  std::filesystem::path file;
  try {
    file = path();
  } catch (const std::exception& ex) {
    return Fail(error, std::string("No data folder for the log file: ") + ex.what());
  }
  std::string folderError;
  if (!engine::DataFolder::ensure(file.parent_path(), &folderError))
    return Fail(error, "Cannot create the log folder " + file.parent_path().string() + ": " + folderError);

  std::lock_guard lock(g_mutex);
  // O_NOFOLLOW: a link planted at the path is refused, never followed; O_NONBLOCK keeps a
  // planted FIFO from hanging the caller.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP)
      return Fail(error, "Refusing to write the log file " + file.string() + ": it is a symbolic link");
    return Fail(error, "Cannot open the log file " + file.string() + ": " + ErrnoText(err));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(error, "Refusing to write the log file " + file.string() + ": it is not a regular file");
  }
  // Logs may carry personal data: owner-only, even for a file an older build left wider.
  if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);

  const char* data = message.data();
  std::size_t left = message.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return Fail(error, "Cannot write the log file " + file.string() + ": " + ErrnoText(err));
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return Fail(error, "Cannot close the log file " + file.string() + ": " + ErrnoText(errno));
  return true;
}

void LogRecorder::OpenLogFile() {
  std::filesystem::path file;
  try {
    file = path();
  } catch (const std::exception& ex) {
    MyLogger::LogWarning(std::string("No data folder for the log file: ") + ex.what());
    return;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) {
    MyLogger::Log("No File Created at " + file.string());
    return;
  }
  Opener opener;
  {
    std::lock_guard lock(g_mutex);
    opener = g_opener;
  }
  // A local file of our own: handed to the desktop's viewer as one argument, with no shell.
  const bool opened = opener ? opener(file) : engine::UrlOpener::spawn_detached({"xdg-open", file.string()});
  if (!opened) MyLogger::LogWarning("Could not open the log file " + file.string());
}

void LogRecorder::SetFolder(std::optional<std::filesystem::path> folder) {
  std::lock_guard lock(g_mutex);
  g_folder = std::move(folder);
}

void LogRecorder::SetClock(Clock clock) {
  std::lock_guard lock(g_mutex);
  g_clock = std::move(clock);
}

void LogRecorder::SetOpener(Opener opener) {
  std::lock_guard lock(g_mutex);
  g_opener = std::move(opener);
}

}  // namespace Varnelo::Network
