#pragma once
// A screenshot program's one shot: the engine's tree drawn off-screen at 540 x 960 into
// FOLDER/NAME.png and at the 1080 x 1920 design size into FOLDER/1080/NAME.png, each path printed.
#include <filesystem>
#include <string>

namespace engine {
class Engine;
}

namespace test_support {

// False, with the reason on standard error, when a file could not be written.
bool WriteShots(engine::Engine& engine, const std::filesystem::path& folder, const std::string& name);

}  // namespace test_support
