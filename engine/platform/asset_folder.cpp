#include "engine/platform/asset_folder.hpp"

#include <cstdlib>
#include <system_error>

#include "varnelo/build_info.hpp"

namespace engine {

namespace {

namespace fs = std::filesystem;

// The resources every part needs mark an assets folder as ours, not some other "assets".
bool IsOurAssetFolder(const fs::path& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder / "localization", ec);
}

fs::path RunningProgram() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) exe.clear();
  return exe;
}

}  // namespace

std::filesystem::path FindAssetFolder(std::string_view env, const std::filesystem::path& program,
                                      std::string_view source_assets, std::string_view build_dir) {
  // An explicit setting wins even when it is wrong, so that the error names what was asked for.
  if (!env.empty()) return fs::path(env);
  if (!program.empty()) {
    const fs::path installed = (program.parent_path() / varnelo_build::kDataFromBin).lexically_normal();
    if (IsOurAssetFolder(installed)) return installed;
  }
  if (program.empty() || build_dir.empty() || !IsOurAssetFolder(fs::path(source_assets))) return {};
  std::error_code ec;
  const fs::path build = fs::weakly_canonical(fs::path(build_dir), ec);
  const fs::path inside = ec ? fs::path() : fs::weakly_canonical(program, ec).lexically_relative(build);
  if (ec || inside.empty() || *inside.begin() == "..") return {};
  return fs::path(source_assets);
}

std::filesystem::path AssetFolder() {
  const char* env = std::getenv("VARNELO_ASSETS_DIR");
  return FindAssetFolder(env ? env : "", RunningProgram(), varnelo_build::kSourceAssetsDir, varnelo_build::kBuildDir);
}

bool AssetsFromSourceTree() {
  const fs::path source = varnelo_build::kSourceAssetsDir;
  if (source.empty()) return false;
  std::error_code ec;
  return fs::equivalent(AssetFolder(), source, ec);
}

}  // namespace engine
