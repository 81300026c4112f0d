#include "localization/resources.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "varnelo/build_info.hpp"

namespace Varnelo::Localization {

namespace {

namespace fs = std::filesystem;

// The resources this part needs mark an assets folder as ours, not some other "assets".
bool IsOurs(const fs::path& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder / "localization", ec);
}

}  // namespace

std::filesystem::path FindAssetFolder(std::string_view env, const std::filesystem::path& program,
                                      std::string_view source_assets, std::string_view build_dir) {
  // An explicit setting wins even when it is wrong, so that the error names what was asked for.
  if (!env.empty()) return fs::path(env);
  if (!program.empty()) {
    const fs::path installed = (program.parent_path() / varnelo_build::kDataFromBin).lexically_normal();
    if (IsOurs(installed)) return installed;
  }
  if (program.empty() || build_dir.empty() || !IsOurs(fs::path(source_assets))) return {};
  std::error_code ec;
  const fs::path build = fs::weakly_canonical(fs::path(build_dir), ec);
  const fs::path inside = ec ? fs::path() : fs::weakly_canonical(program, ec).lexically_relative(build);
  if (ec || inside.empty() || *inside.begin() == "..") return {};
  return fs::path(source_assets);
}

std::filesystem::path AssetFolder() {
  const char* env = std::getenv("VARNELO_ASSETS_DIR");
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe.clear();
  return FindAssetFolder(env ? env : "", exe, varnelo_build::kSourceAssetsDir, varnelo_build::kBuildDir);
}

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
  text << in.rdbuf();
  if (in.bad()) {
    error = "cannot read the resource " + file.string();
    return false;
  }
  out = std::move(text).str();
  return true;
}

}  // namespace Varnelo::Localization
