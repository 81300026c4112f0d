#pragma once
// The client's built-in resources (assets/), found in this order: VARNELO_ASSETS_DIR; the
// installed data folder beside the program (../share/varnelo); for a program run from its build
// tree, the source tree's assets whose path the build wrote into it. Nothing is found by walking
// up the folders, so a build folder anywhere and an installed copy behave the same.
#include <filesystem>
#include <string_view>

namespace engine {

// Empty when no assets folder can be found.
std::filesystem::path AssetFolder();

// The same search with its inputs given: `env` is VARNELO_ASSETS_DIR's value (empty when
// unset), `program` the running program's path; the source assets count only for a program
// inside `build_dir`.
std::filesystem::path FindAssetFolder(std::string_view env, const std::filesystem::path& program,
                                      std::string_view source_assets, std::string_view build_dir);

// True when the assets in use are the source tree's (a program run from its build tree), where
// editing a resource may be followed while the program runs.
bool AssetsFromSourceTree();

}  // namespace engine
