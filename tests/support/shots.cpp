/*
 * Renders the engine's tree off-screen and saves it as PNG files. WriteShots chooses sizes and
 * paths, WriteShot renders one picture, and DrawDeviceFrame blackens the corners and notch when
 * there is a top or bottom inset. Errors travel up as text, with empty meaning success, until
 * WriteShots prints them and returns false.
 */
#include "support/shots.hpp"

#include <SDL_render.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "engine/engine.hpp"
#include "engine/sdl/offscreen.hpp"

namespace test_support {
namespace {

// Black where a phone with a notch has no screen: rounded corners and a notch in the middle of
// the top inset.
void DrawDeviceFrame(SDL_Renderer* r, int w, int h, float scale, const engine::SafeInsets& in) {
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  const float radius = 0.11f * static_cast<float>(w);
  std::vector<SDL_Rect> rows;
  for (int y = 0; y < static_cast<int>(radius); ++y) {
    // Half a pixel is added to measure at the row's centre. For a width of 1000 the radius is 110,
    // so row 0 has dy 109.5 and loses 100 pixels at each end.
    const float dy = radius - (static_cast<float>(y) + 0.5f);
    const int cut = static_cast<int>(std::lround(radius - std::sqrt(std::max(0.f, radius * radius - dy * dy))));
    if (cut <= 0) continue;
    rows.push_back({0, y, cut, 1});
    rows.push_back({w - cut, y, cut, 1});
    rows.push_back({0, h - 1 - y, cut, 1});
    rows.push_back({w - cut, h - 1 - y, cut, 1});
  }
  const float notch_h = in.top * scale * 0.62f, notch_w = 0.36f * static_cast<float>(w);
  const float nr = notch_h * 0.6f, x0 = (static_cast<float>(w) - notch_w) * 0.5f;
  for (int y = 0; y < static_cast<int>(notch_h); ++y) {
    // Positive only in the rounded lower part. With notch_h 100, nr is 60 and the curve starts at
    // 40; above that the sides are straight.
    const float below = static_cast<float>(y) + 0.5f - (notch_h - nr);
    const float cut = below > 0 ? nr - std::sqrt(std::max(0.f, nr * nr - below * below)) : 0;
    const int left = static_cast<int>(std::lround(x0 + cut)), right = static_cast<int>(std::lround(x0 + notch_w - cut));
    if (right > left) rows.push_back({left, y, right - left, 1});
  }
  if (!rows.empty()) SDL_RenderFillRects(r, rows.data(), static_cast<int>(rows.size()));
}

}  // namespace

std::optional<ShotScreen> RequestedScreen() {
  const char* screen = std::getenv("VARNELO_SCREEN");
  int w = 0, h = 0;
  if (!screen || std::sscanf(screen, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 8192 || h > 8192)
    return std::nullopt;
  // The folder name is rebuilt from the parsed numbers, so "0540x0960" gives "540x960".
  return ShotScreen{w, h, std::to_string(w) + "x" + std::to_string(h)};
}

std::string WriteShot(engine::Engine& engine, const std::string& path, int w, int h) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  engine::sdl::OffscreenTarget target(w, h);
  if (!target.ok()) return target.error();
  target.render(engine);
  const engine::SafeInsets in = engine.safe_insets();
  // The scale is pixels per canvas unit: 540 pixels on a canvas 1080 wide make 0.5, so an inset of
  // 100 covers 50 pixels.
  if (in.top > 0 || in.bottom > 0)
    DrawDeviceFrame(target.sdl_renderer(), w, h, static_cast<float>(w) / engine.canvas_size().x, in);
  return target.save_png(path);
}

bool WriteShots(engine::Engine& engine, const std::filesystem::path& folder, const std::string& name) {
  std::vector<std::tuple<int, int, std::string>> sizes{{540, 960, ""}, {1080, 1920, "1080"}};
  // A requested screen replaces both default sizes.
  if (auto screen = RequestedScreen()) sizes = {{screen->width, screen->height, screen->folder}};
  for (const auto& [w, h, sub] : sizes) {
    const auto path = (folder / sub / (name + ".png")).string();
    // The first failure stops the run, so later sizes are not written.
    if (std::string error = WriteShot(engine, path, w, h); !error.empty()) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      return false;
    }
    std::printf("%s\n", path.c_str());
  }
  return true;
}

}  // namespace test_support
