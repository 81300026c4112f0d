#include "core/logger/log_recorder.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logger/my_logger.hpp"
#include "core/time_format.hpp"
#include "engine/console.hpp"
#include "engine/platform/data_folder.hpp"
#include "engine/platform/url_opener.hpp"

namespace Varnelo::Network {
namespace {

std::mutex g_mutex;  // the seams below, and one writer at a time
std::optional<std::filesystem::path> g_folder;
LogRecorder::Clock g_clock;
LogRecorder::Opener g_opener;
LogRecorder::Limits g_limits;
std::filesystem::path g_sweptFor;  // the day's file at the last sweep of the folder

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

bool IsLogFile(const std::filesystem::path& p) {
  const std::string name = p.filename().string();
  return name.rfind("logsData_", 0) == 0 && p.extension() == ".txt";
}

// Removes the oldest log files while all of them together pass the folder's bound; the day's
// own file stays. Called with g_mutex held.
void Sweep(const std::filesystem::path& current) {
  namespace fs = std::filesystem;
  struct Old {
    fs::file_time_type written;
    fs::path path;
    std::uintmax_t size;
  };
  std::vector<Old> old;
  std::uintmax_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(current.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (!IsLogFile(p) || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    const std::uintmax_t size = it->file_size(ec);
    if (ec) continue;
    total += size;
    if (p.filename() != current.filename()) old.push_back({it->last_write_time(ec), p, size});
  }
  std::sort(old.begin(), old.end(), [](const Old& a, const Old& b) { return a.written < b.written; });
  for (const Old& o : old) {
    if (total <= g_limits.folder) break;
    if (!fs::remove(o.path, ec)) continue;
    total -= o.size;
    engine::Console::log("Removed the old log file " + o.path.string() + " to keep the log folder bounded");
  }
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
  struct stat st {};
  auto openDayFile = [&]() -> int {
    // O_NOFOLLOW: a link planted at the path is refused, never followed; O_NONBLOCK keeps a
    // planted FIFO from hanging the caller.
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
      const int err = errno;
      if (err == ELOOP) Fail(error, "Refusing to write the log file " + file.string() + ": it is a symbolic link");
      else Fail(error, "Cannot open the log file " + file.string() + ": " + ErrnoText(err));
      return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      Fail(error, "Refusing to write the log file " + file.string() + ": it is not a regular file");
      return -1;
    }
    // Logs may carry personal data: owner-only, even for a file an older build left wider.
    if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    return fd;
  };
  int fd = openDayFile();
  if (fd < 0) return false;

  bool sweep = g_sweptFor != file;
  if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) + message.size() > g_limits.dayFile) {
    // The day's file is full: it moves aside (the one before it goes) and the day starts afresh.
    ::close(fd);
    std::filesystem::path aside = file;
    aside.replace_extension(".1.txt");
    if (::rename(file.c_str(), aside.c_str()) != 0)
      return Fail(error, "Cannot move the full log file " + file.string() + " aside: " + ErrnoText(errno));
    fd = openDayFile();
    if (fd < 0) return false;
    sweep = true;
  }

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
  // After the write, so the line just written counts towards the folder's bound.
  if (sweep) {
    Sweep(file);
    g_sweptFor = file;
  }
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

void LogRecorder::SetLimits(Limits limits) {
  std::lock_guard lock(g_mutex);
  g_limits = limits;
  g_sweptFor.clear();
}

}  // namespace Varnelo::Network
