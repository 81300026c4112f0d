/*
 * Looks on disk at every call, while a process-wide set of paths already reported keeps warnings
 * from repeating.
 */
#include "engine/platform/system_paths.hpp"

#include <filesystem>
#include <mutex>
#include <set>

#include "engine/console.hpp"

namespace engine {

std::string missing_message(const SystemResource& resource) {
  return std::string(resource.what) + " not found at " + resource.path + ": install the Debian package " +
         resource.package;
}

bool check_system_resource(const SystemResource& resource) {
  std::error_code ec;
  // With ec, a lookup that fails counts as missing instead of throwing.
  if (std::filesystem::exists(resource.path, ec)) return true;
  static std::mutex mutex;
  static std::set<std::string> told;
  bool first = false;
  {
    std::lock_guard lock(mutex);
    first = told.insert(resource.path).second;
  }
  // Logged after the lock is released, so other threads don't wait on the console.
  if (first) Console::warning(missing_message(resource));
  return false;
}

}  // namespace engine
