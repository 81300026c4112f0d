#include "server/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace varnelo::server {

std::string prepare_private_files(const std::string& dir, const std::string& db_path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool existed = fs::is_directory(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) return "cannot create data folder " + dir + ": " + ec.message();
  // The store holds every member's sign-in and balances: only its owner reads it.
  if (!existed && ::chmod(dir.c_str(), 0700) != 0)
    return "cannot restrict data folder " + dir + ": " + std::strerror(errno);
  // Only a missing file is made here: closing a descriptor of a database this process has
  // open drops SQLite's locks on it, and another process would then take the store for unused
  // and remove its journal from under the open connections.
  if (!fs::exists(db_path, ec)) {
    const int fd = ::open(db_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  // SQLite gives its journal files the database's mode; files of an older server are tightened.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string p = db_path + suffix;
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && (st.st_mode & 077) != 0 && ::chmod(p.c_str(), st.st_mode & 0700) != 0 &&
        suffix[0] == '\0')
      return "cannot restrict " + p + ": " + std::strerror(errno);
  }
  return {};
}

}  // namespace varnelo::server
