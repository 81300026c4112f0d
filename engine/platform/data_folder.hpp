#pragma once
// The persistent data folder: where prefs, the device identifier, caches and logs live between
// runs. On Linux it follows the XDG base directories; VARNELO_DATA_DIR overrides it (tests and
// the desktop host point it at a folder of their own).
#include <filesystem>
#include <string>

namespace engine {

class DataFolder {
 public:
  // VARNELO_DATA_DIR, else $XDG_DATA_HOME/varnelo, else $HOME/.local/share/varnelo (the home
  // folder comes from the user database when HOME is unset). Relative XDG_DATA_HOME values are
  // ignored, as the XDG rules ask. Throws std::runtime_error only when no home can be found.
  static std::filesystem::path default_path();

  // Makes sure `folder` exists as a directory; every folder it creates on the way is owner-only
  // (0700). Folders that already exist keep their permissions. False with `error` set when the
  // path cannot be a folder (a file is in the way, no permission).
  static bool ensure(const std::filesystem::path& folder, std::string* error = nullptr);

  // default_path(), created on demand; throws std::runtime_error with the reason on failure.
  static std::filesystem::path ensure_default();
};

}  // namespace engine
