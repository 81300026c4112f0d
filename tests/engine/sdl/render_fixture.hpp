#pragma once
// An engine with an off-screen target of the default window size (540 x 960: half the design
// canvas), so a canvas point (x, y) lands on pixel (270 + x / 2, 480 - y / 2).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "engine/headless.hpp"
#include "engine/sdl/offscreen.hpp"
#include "engine/ui/drawables.hpp"

namespace test_support {

using namespace engine;
using namespace engine::sdl;

using Rgba = std::array<std::uint8_t, 4>;

class RenderTest : public ::testing::Test {
 protected:
  Engine& engine() { return headless.engine(); }

  // A centred node of the given size, optionally under a parent.
  Node* node(Vec2 position, Vec2 size, Node* parent = nullptr) {
    Node* n = engine().create_node("n", parent);
    n->place(position, size);
    return n;
  }
  Image* panel(Vec2 position, Vec2 size, Color color, Node* parent = nullptr) {
    auto* img = node(position, size, parent)->add_component<Image>();
    img->color = color;
    return img;
  }
  Rgba at(Vec2 canvas) {
    return target.pixel(static_cast<int>(270 + canvas.x / 2), static_cast<int>(480 - canvas.y / 2));
  }
  void draw() {
    ASSERT_TRUE(target.ok()) << target.error();
    target.render(engine());
  }
  static TexturePtr solid(int w, int h, Rgba c) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), c.begin(), c.end());
    return Texture::from_rgba(w, h, std::move(px));
  }

  Headless headless;
  OffscreenTarget target{540, 960};
};

inline bool near(const Rgba& a, const Rgba& b, int tolerance = 3) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(int(a[static_cast<std::size_t>(i)]) - int(b[static_cast<std::size_t>(i)])) > tolerance) return false;
  return true;
}

inline std::string str(const Rgba& c) {
  return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," +
         std::to_string(c[3]) + ")";
}

constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kRed{255, 0, 0, 255};

}  // namespace test_support
