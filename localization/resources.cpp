/*
 * Finds the assets folder and reads whole files out of it. ReadAsset asks AssetFolder again on
 * each call, so a changed environment variable or working folder takes effect at the next read.
 */
#include "localization/resources.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace Varnelo::Localization {

namespace {

namespace fs = std::filesystem;

// The resources this part needs mark an assets folder as ours, not some other "assets".
bool IsOurs(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(folder / "localization", ec);
}

// Looks at the start folder and at most seven folders above it: from /a/b it tries /a/b/assets,
// /a/assets and /assets.
fs::path SearchUp(fs::path from) {
  std::error_code ec;
  for (int depth = 0; depth < 8 && !from.empty(); ++depth) {
    if (IsOurs(from / "assets")) return from / "assets";
    fs::path parent = from.parent_path();
    // The parent of a root is the root itself, so the climb ends here.
    if (parent == from) break;
    from = std::move(parent);
  }
  return {};
}

}  // namespace

std::filesystem::path AssetFolder() {
  // A non-empty variable wins without the IsOurs check, so a wrong path shows up as a failed read.
  if (const char* env = std::getenv("VARNELO_ASSETS_DIR"); env && *env) return fs::path(env);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    if (auto found = SearchUp(exe.parent_path()); !found.empty()) return found;
  }
  fs::path cwd = fs::current_path(ec);
  if (!ec) return SearchUp(cwd);
  return {};
}

bool ReadAsset(std::string_view relative, std::string& out, std::string& error) {
  const fs::path folder = AssetFolder();
  if (folder.empty()) {
    error = "no assets folder found (set VARNELO_ASSETS_DIR) for " + std::string(relative);
    return false;
  }
  const fs::path file = folder / fs::path(relative);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read the resource " + file.string();
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = "cannot read the resource " + file.string();
    return false;
  }
  // Written only on success; a failed read leaves the caller's text as it was.
  out = std::move(text).str();
  return true;
}

}  // namespace Varnelo::Localization
