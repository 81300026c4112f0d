/*
 * Picks the folder where the program keeps its data on Linux and creates it when absent.
 * default_path only computes a path, trying the environment first and the user database last;
 * ensure does the file system work for whatever path it is given. ensure_default chains the two
 * and turns a false result into an exception. Nothing is remembered between calls, so the
 * environment is read afresh each time.
 */
#include "engine/platform/data_folder.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace engine {
namespace {

constexpr const char* kAppFolder = "varnelo";

const char* env_value(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

std::filesystem::path home_folder() {
  if (const char* home = env_value("HOME")) return home;
  // getpwuid_r stores the strings that entry points to in buffer, so pw_dir has to be copied into
  // the returned path before buffer goes away.
  std::vector<char> buffer(16384);
  passwd entry {};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::filesystem::path DataFolder::default_path() {
  if (const char* dir = env_value("VARNELO_DATA_DIR")) return dir;
  if (const char* xdg = env_value("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
    return std::filesystem::path(xdg) / kAppFolder;
  }
  auto home = home_folder();
  if (home.empty()) {
    throw std::runtime_error("no data folder: HOME is unset and the user has no home folder");
  }
  return home / ".local" / "share" / kAppFolder;
}

bool DataFolder::ensure(const std::filesystem::path& folder, std::string* error) {
  auto set_error = [&](const std::filesystem::path& at, int err) {
    if (error != nullptr) *error = "cannot create data folder " + at.string() + ": " + std::strerror(err);
    return false;
  };
  if (folder.empty()) {
    if (error != nullptr) *error = "cannot create data folder: empty path";
    return false;
  }
  // Walk down from the first missing ancestor so each new level gets 0700 and nothing else.
  std::vector<std::filesystem::path> missing;
  // For /home/u/.local/share/varnelo with only /home/u present, this collects varnelo, share and
  // .local, and the loop below runs backwards to create .local first. A relative path ends the
  // walk when its parent becomes empty.
  for (auto at = folder.lexically_normal(); !at.empty(); at = at.parent_path()) {
    struct stat st {};
    if (::stat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return set_error(at, ENOTDIR);
      break;
    }
    if (errno != ENOENT) return set_error(at, errno);
    missing.push_back(at);
    // The parent of "/" is "/" itself, so the empty-path test alone would not end the walk.
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (it->filename().empty()) continue;  // the trailing "/" of a normalised path
    if (::mkdir(it->c_str(), 0700) != 0) {
      if (errno == EEXIST) {
        // Someone else made it meanwhile; fine as long as it is a folder.
        struct stat st {};
        if (::stat(it->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        return set_error(*it, EEXIST);
      }
      return set_error(*it, errno);
    }
    // The umask may have taken bits away; owner-only is what we want, exactly.
    if (::chmod(it->c_str(), 0700) != 0) return set_error(*it, errno);
  }
  return true;
}

std::filesystem::path DataFolder::ensure_default() {
  auto folder = default_path();
  std::string error;
  if (!ensure(folder, &error)) throw std::runtime_error(error);
  return folder;
}

}  // namespace engine
