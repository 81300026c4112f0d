/*
 * Owns the single preferences store and guards the pointer to it with a mutex. The lock covers
 * opening, replacing and dropping the store, not the use of a returned reference, so Reset ends
 * earlier references just as UseFolder does.
 */
#include "session/preferences.hpp"

#include <mutex>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "engine/console.hpp"
#include "engine/platform/data_folder.hpp"

namespace Varnelo::Utils {
namespace {

std::mutex g_mutex;
std::unique_ptr<engine::Prefs> g_prefs;

// Get calls this with g_mutex held, so nothing in here may call Get: the mutex is not recursive
// and the thread would block itself.
std::filesystem::path DefaultFolder() {
  try {
    return engine::DataFolder::ensure_default();
  } catch (const std::exception& ex) {
    // Without a home the run still keeps its state, in a private folder that lasts until reboot.
    auto fallback = std::filesystem::temp_directory_path() / ("varnelo-" + std::to_string(::getuid()));
    engine::Console::warning(std::string("No data folder (") + ex.what() + "); keeping preferences in " +
                             fallback.string());
    engine::DataFolder::ensure(fallback);
    return fallback;
  }
}

}  // namespace

engine::Prefs& Preferences::Get() {
  std::lock_guard lock(g_mutex);
  if (!g_prefs) g_prefs = std::make_unique<engine::Prefs>(DefaultFolder() / kFileName);
  return *g_prefs;
}

engine::Prefs& Preferences::UseFolder(const std::filesystem::path& folder) {
  std::string error;
  // A folder that is not usable only causes a warning; the store is still opened on that path.
  if (!engine::DataFolder::ensure(folder, &error))
    engine::Console::warning("Preferences folder " + folder.string() + " is not usable: " + error);
  std::lock_guard lock(g_mutex);
  // The new store is built before the old one is released, so if its constructor throws, the old
  // one stays.
  g_prefs = std::make_unique<engine::Prefs>(folder / kFileName);
  return *g_prefs;
}

void Preferences::Reset() {
  std::lock_guard lock(g_mutex);
  g_prefs.reset();
}

}  // namespace Varnelo::Utils
