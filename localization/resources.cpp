/*
 * Finds the assets folder through the engine's search and reads one file below it whole, as raw
 * bytes, into a string, reporting a failure through a false result and an error text.
 */
#include "localization/resources.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/platform/asset_folder.hpp"

namespace Varnelo::Localization {

namespace fs = std::filesystem;

std::filesystem::path FindAssetFolder(std::string_view env, const std::filesystem::path& program,
                                      std::string_view source_assets, std::string_view build_dir) {
  return engine::FindAssetFolder(env, program, source_assets, build_dir);
}

std::filesystem::path AssetFolder() { return engine::AssetFolder(); }

bool ReadAsset(std::string_view relative, std::string& out, std::string& error) {
  const fs::path folder = AssetFolder();
  if (folder.empty()) {
    error = "no assets folder found (set VARNELO_ASSETS_DIR, or install the game so that ../share/varnelo "
            "lies beside it) for " + std::string(relative);
    return false;
  }
  const fs::path file = folder / fs::path(relative);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the resource " + file.string();
    return false;
  }
  std::ostringstream text;
  // An empty file inserts no characters, which sets failbit on text but not on in, so it still
  // counts as read and gives an empty string.
  text << in.rdbuf();
  if (in.bad()) {
    error = "cannot read the resource " + file.string();
    return false;
  }
  out = std::move(text).str();
  return true;
}

}  // namespace Varnelo::Localization
