/*
 * Renders the engine's tree once per size and stops at the first failure, so a false return can
 * leave the smaller picture behind.
 */
#include "support/shots.hpp"

#include <cstdio>
#include <tuple>

#include "engine/sdl/offscreen.hpp"

namespace test_support {

bool WriteShots(engine::Engine& engine, const std::filesystem::path& folder, const std::string& name) {
  for (auto [w, h, sub] : {std::tuple{540, 960, ""}, std::tuple{1080, 1920, "1080"}}) {
    // An empty sub puts the first picture directly in folder.
    const auto dir = folder / sub;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto path = (dir / (name + ".png")).string();
    if (auto error = engine::sdl::render_to_png(engine, path, w, h); !error.empty()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      return false;
    }
    std::printf("%s\n", path.c_str());
  }
  return true;
}

}  // namespace test_support
