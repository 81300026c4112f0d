#pragma once
// The client's built-in resources (assets/), found in this order: VARNELO_ASSETS_DIR; the
// installed data folder beside the program (../share/varnelo); for a program run from its build
// tree, the source tree's assets whose path the build wrote into it. Nothing is found by walking up the folders, so a build
// folder anywhere and an installed copy behave the same.
#include <filesystem>
#include <string>
#include <string_view>

namespace Varnelo::Localization {

// Empty when no assets folder can be found.
std::filesystem::path AssetFolder();

// The same search with its inputs given: `env` is VARNELO_ASSETS_DIR's value (empty when
// unset), `program` the running program's path; the source assets count only for a program
// inside `build_dir`.
std::filesystem::path FindAssetFolder(std::string_view env, const std::filesystem::path& program,
                                      std::string_view source_assets, std::string_view build_dir);

// The text of assets/<relative>; false with `error` set when it cannot be read.
bool ReadAsset(std::string_view relative, std::string& out, std::string& error);

}  // namespace Varnelo::Localization
