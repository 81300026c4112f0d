#include "engine/platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <charconv>
#include <cstring>
#include <mutex>
#include <system_error>

namespace engine {
namespace {

// One temporary name per process, so writes inside the process take turns; other processes
// use their own names and never touch ours.
std::mutex g_write_mutex;

std::string errno_text(std::string_view what, const std::filesystem::path& path, int err) {
  std::string text(what);
  text += ' ';
  text += path.string();
  text += ": ";
  text += std::strerror(err);
  return text;
}

std::filesystem::path folder_of(const std::filesystem::path& file) {
  auto parent = file.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The rename is only durable once the folder's entry is on disk too.
int sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  if (::fsync(fd) != 0) err = errno;
  ::close(fd);
  return err;
}

int open_temp(const std::filesystem::path& temp) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
    // Left by a killed process with our pid, or planted: drop the name (a symlink itself, never
    // what it points to) and create afresh.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

std::filesystem::path atomic_temp_path(const std::filesystem::path& file) {
  auto name = file.filename().string();
  name += ".tmp.";
  name += std::to_string(::getpid());
  return folder_of(file) / name;
}

AtomicWriteResult write_file_atomically(const std::filesystem::path& file, std::string_view contents,
                                        AtomicWrite mode) {
  std::lock_guard lock(g_write_mutex);
  AtomicWriteResult result;
  const auto temp = atomic_temp_path(file);
  int fd = open_temp(temp);
  if (fd < 0) {
    result.error = errno_text("cannot create", temp, errno);
    return result;
  }
  auto fail = [&](std::string_view what, const std::filesystem::path& path, int err) {
    ::unlink(temp.c_str());
    result.error = errno_text(what, path, err);
    return result;
  };
  // Exactly owner-only, whatever the umask left.
  if (::fchmod(fd, 0600) != 0 || !write_all(fd, contents) || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return fail("cannot write", temp, err);
  }
  if (::close(fd) != 0) return fail("cannot write", temp, errno);

  if (mode == AtomicWrite::replace) {
    if (::rename(temp.c_str(), file.c_str()) != 0) return fail("cannot replace", file, errno);
  } else {
    // A hard link never replaces: whoever links first wins and the other reads the winner.
    if (::link(temp.c_str(), file.c_str()) == 0) {
      ::unlink(temp.c_str());
    } else if (errno == EEXIST) {
      ::unlink(temp.c_str());
      result.ok = true;
      result.already_existed = true;
      return result;
    } else if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK) {
      // Folders without hard links: check, then rename.
      struct stat st {};
      if (::lstat(file.c_str(), &st) == 0) {
        ::unlink(temp.c_str());
        result.ok = true;
        result.already_existed = true;
        return result;
      }
      if (::rename(temp.c_str(), file.c_str()) != 0) return fail("cannot create", file, errno);
    } else {
      return fail("cannot create", file, errno);
    }
  }
  if (int err = sync_folder(folder_of(file)); err != 0) {
    result.error = errno_text("cannot flush folder of", file, err);
    return result;
  }
  result.ok = true;
  return result;
}

void remove_stale_atomic_temps(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + ".tmp.";
  std::error_code ec;
  std::filesystem::directory_iterator it(folder_of(file), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    long pid = 0;
    auto [ptr, parse_error] = std::from_chars(first, last, pid);
    if (parse_error != std::errc() || ptr != last || pid <= 0) continue;
    if (pid == ::getpid()) continue;  // ours: the write lock owns it
    // Only a writer that no longer exists leaves its temporary for good.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      ::unlink(it->path().c_str());
    }
  }
}

}  // namespace engine
