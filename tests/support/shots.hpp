#pragma once
// A screenshot program's one shot: the engine's tree drawn off-screen at 540 x 960 into
// FOLDER/NAME.png and at the 1080 x 1920 design size into FOLDER/1080/NAME.png, each path printed.
// With VARNELO_SCREEN=WxH set (the engine then lays out on that screen's canvas) the one shot is
// FOLDER/WxH/NAME.png at that size instead; with safe insets, the device's notch and rounded
// corners are drawn over it, so what they would hide can be seen.
#include <filesystem>
#include <optional>
#include <string>

namespace engine {
class Engine;
}

namespace test_support {

// The screen VARNELO_SCREEN asks for: its size in pixels and the folder its shots go to.
struct ShotScreen {
  int width = 0, height = 0;
  std::string folder;  // "1080x2340"
};
std::optional<ShotScreen> RequestedScreen();

// One PNG of the tree at that size (with the device frame when the engine has safe insets);
// empty on success, the reason otherwise.
std::string WriteShot(engine::Engine& engine, const std::string& path, int width, int height);

// False, with the reason on standard error, when a file could not be written.
bool WriteShots(engine::Engine& engine, const std::filesystem::path& folder, const std::string& name);

}  // namespace test_support
