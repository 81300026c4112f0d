#pragma once
// The client's built-in resources (assets/): found through VARNELO_ASSETS_DIR, else as the
// nearest "assets" folder above the running program, else above the working folder, so a
// build tree inside the checkout and an installed copy beside its assets both work.
#include <filesystem>
#include <string>
#include <string_view>

namespace Varnelo::Localization {

// Empty when no assets folder can be found.
std::filesystem::path AssetFolder();

// The text of assets/<relative>; false with `error` set when it cannot be read.
bool ReadAsset(std::string_view relative, std::string& out, std::string& error);

}  // namespace Varnelo::Localization
