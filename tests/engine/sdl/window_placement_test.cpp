// The first window's size and place from the display's usable area.
#include <gtest/gtest.h>

#include "engine/sdl/window_placement.hpp"

namespace {

using engine::sdl::first_window_rect;
using engine::sdl::WindowFrame;

struct Case {
  const char* name;
  SDL_Rect usable;
  WindowFrame frame;
  int want_w, want_h;  // the expected size; 0 for "scaled to fit"
};

TEST(FirstWindowRect, FitsTheUsableAreaWithTheGamesShape) {
  const Case cases[] = {
      // A laptop screen with a top panel: the 960-pixel window would open at y = -96.
      {"1366x768, 28 px panel, 37 px title bar", {0, 28, 1366, 740}, {37, 0, 0, 0}, 0, 0},
      {"1366x768, bottom panel, frame all round", {0, 0, 1366, 720}, {30, 4, 4, 4}, 0, 0},
      {"second display to the right", {1920, 0, 1280, 800}, {30, 0, 0, 0}, 0, 0},
      {"full HD keeps the game's size", {0, 0, 1920, 1040}, {40, 0, 0, 0}, 540, 960},
      {"tall portrait display keeps it too", {0, 0, 1080, 1880}, {}, 540, 960},
      {"narrow: width is the limit", {0, 0, 400, 1200}, {}, 400, 711},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SDL_Rect r = first_window_rect(c.usable, 540, 960, c.frame);
    if (c.want_w) {
      EXPECT_EQ(r.w, c.want_w);
      EXPECT_EQ(r.h, c.want_h);
    }
    // Inside the usable area, frame included.
    EXPECT_GE(r.x - c.frame.left, c.usable.x);
    EXPECT_GE(r.y - c.frame.top, c.usable.y);
    EXPECT_LE(r.x + r.w + c.frame.right, c.usable.x + c.usable.w);
    EXPECT_LE(r.y + r.h + c.frame.bottom, c.usable.y + c.usable.h);
    // 9:16 to the pixel, and as large as the room allows.
    EXPECT_NEAR(r.w * 16.0 / 9.0, r.h, 2.0);
    const int room_h = c.usable.h - c.frame.top - c.frame.bottom;
    const int room_w = c.usable.w - c.frame.left - c.frame.right;
    EXPECT_TRUE(r.h == 960 || r.h >= room_h - 1 || r.w >= room_w - 1) << r.w << "x" << r.h;
  }
}

TEST(FirstWindowRect, LaptopScreenGivesAWindowThatStartsBelowThePanel) {
  const SDL_Rect r = first_window_rect({0, 28, 1366, 740}, 540, 960, {37, 0, 0, 0});
  EXPECT_EQ(r.y, 28 + 37);
  EXPECT_EQ(r.h, 703);
  EXPECT_EQ(r.w, 395);
  EXPECT_EQ(r.x, (1366 - 395) / 2);
}

TEST(FirstWindowRect, NoUsableAreaLeavesTheWantedSize) {
  const SDL_Rect r = first_window_rect({0, 0, 0, 0}, 540, 960, {});
  EXPECT_EQ(r.w, 540);
  EXPECT_EQ(r.h, 960);
}

}  // namespace
