// The canvas a window of each shape gets, the safe rectangle inside it, the shape settings, and a
// screen root that follows the safe area while its backdrop still covers the whole screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "engine/headless.hpp"
#include "engine/layout/layout.hpp"

namespace {

using engine::Engine;
using engine::Node;
using engine::Rect;
using engine::SafeInsets;
using engine::Vec2;
namespace layout = engine::layout;

TEST(Canvas, GrowsAlongTheSideTheWindowHasMoreOf) {
  struct Case {
    Vec2 window, canvas;
  };
  // The scale is the smaller of width / 1080 and height / 1920, and the window is divided by it.
  // For 1170 x 2532 that is 1.0833, giving 1080 x 2337 after rounding; for 1920 x 1080 it is
  // 0.5625, giving 3413 x 1920.
  for (const Case& c : {
           Case{{540, 960}, {1080, 1920}},    // the design shape at any size
           Case{{1080, 1920}, {1080, 1920}},
           Case{{1080, 2340}, {1080, 2340}},  // a tall phone: more height
           Case{{1170, 2532}, {1080, 2337}},
           Case{{1536, 2048}, {1440, 1920}},  // a 3:4 tablet: more width
           Case{{1920, 1080}, {3413, 1920}},  // landscape
           Case{{0, 0}, {1080, 1920}},        // no window yet
       }) {
    EXPECT_EQ(Engine::canvas_for_window(c.window), c.canvas) << c.window.x << " x " << c.window.y;
  }
}

TEST(Canvas, SafeRectIsTheCanvasLessTheInsets) {
  engine::Headless h;
  Engine& e = h.engine();
  e.set_canvas_size({1080, 2340});
  EXPECT_EQ(e.safe_rect(), (Rect{{-540, -1170}, {1080, 2340}}));
  // Insets are ordered top, bottom, left, right, and y points up. The bottom edge rises by 60 from
  // -1170 to -1110, and the height loses 110 + 60, leaving 2170.
  e.set_safe_insets({110, 60, 0, 0});
  EXPECT_EQ(e.safe_rect(), (Rect{{-540, -1110}, {1080, 2170}}));
  // A tablet's extra width is margin: the column stays design-wide, centred.
  e.set_canvas_size({1440, 1920});
  e.set_safe_insets({});
  EXPECT_EQ(e.safe_rect(), (Rect{{-540, -960}, {1080, 1920}}));
  // The left inset counts from the canvas edge: -720 + 200 = -520. The margin absorbs 180 of it,
  // so the column, which starts at -540, loses only 20.
  e.set_safe_insets({0, 0, 200, 0});
  EXPECT_EQ(e.safe_rect(), (Rect{{-520, -960}, {1060, 1920}}));
}

// Clears both variables after each test, even a failed one, so that engines made later in the same
// process do not pick them up.
struct ShapeSettings : ::testing::Test {
  ~ShapeSettings() override {
    unsetenv("VARNELO_SCREEN");
    unsetenv("VARNELO_SAFE_AREA");
  }
};

TEST_F(ShapeSettings, ScreenAndInsetsComeFromTheEnvironment) {
  setenv("VARNELO_SCREEN", "1080x2340", 1);
  setenv("VARNELO_SAFE_AREA", "110,60", 1);
  // The settings are read while the engine is being set up, so the variables have to be in place
  // before this line.
  engine::Headless h;
  EXPECT_EQ(h.engine().canvas_size(), (Vec2{1080, 2340}));
  EXPECT_EQ(h.engine().safe_insets(), (SafeInsets{110, 60, 0, 0}));
}

TEST_F(ShapeSettings, MalformedValuesLeaveTheDesignCanvas) {
  for (const char* screen : {"1080", "x2340", "-5x10", "1080x2340px", "99999x2"}) {
    setenv("VARNELO_SCREEN", screen, 1);
    // One number is too few and three are too many; `2000,0` is well formed but more than the
    // design canvas is high.
    for (const char* area : {"110", "a,b", "-1,0", "110,60,3", "2000,0"}) {
      setenv("VARNELO_SAFE_AREA", area, 1);
      engine::Headless h;
      EXPECT_EQ(h.engine().canvas_size(), Engine::kDesignCanvas) << screen;
      EXPECT_EQ(h.engine().safe_insets(), SafeInsets{}) << area;
    }
  }
}

// The rectangle of a node in canvas units.
Rect WorldRect(const Node* n) {
  // Two opposite corners are enough because the nodes measured here are not rotated. The minimum
  // and absolute value keep the size positive if a scale mirrors the node.
  const Rect r = n->rect();
  const engine::Affine m = n->local_to_world();
  const Vec2 a = m.apply(r.min), b = m.apply(r.max());
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

// Member order matters: `e` refers into `h`, so `h` has to be constructed first.
struct ScreenRoot : ::testing::Test {
  engine::Headless h;
  Engine& e = h.engine();
  layout::Instance ui;

  ScreenRoot() {
    layout::RegisterEngineTypes();
    layout::SetText("notched", R"({
      "name": "Screen", "stretch": true, "components": [{"type": "SafeArea"}],
      "children": [
        {"name": "Backdrop", "stretch": true, "components": [{"type": "Image"}]},
        {"name": "TopBar", "anchor": "top", "pos": [0, -60], "size": [1080, 120]},
        {"name": "BottomBar", "anchor": "bottom", "pos": [0, 80], "size": [1080, 160]},
        {"name": "Body", "stretch": [40, 200, 40, 200]},
        {"name": "NavBar", "anchors": [0, 0, 1, 0], "pivot": [0.5, 0], "size": [0, 170],
         "children": [{"name": "Icon", "place": [0, 0, 80, 80]}]},
        {"name": "Sheet", "anchor": "right", "size": [600, 0], "anchors": [1, 0, 1, 1], "pivot": [1, 0.5],
         "children": [{"name": "Close", "anchor": "top", "pos": [0, -60], "size": [120, 120]}]}]})");
    // A tall phone with a notch: the safe area runs from y = -1110 to 1060 on a canvas that runs
    // from -1170 to 1170.
    e.set_canvas_size({1080, 2340});
    e.set_safe_insets({110, 60, 0, 0});
    Node* canvas = e.create_node("Canvas");
    canvas->stretch();
    ui = layout::Instantiate(canvas, "notched");
    h.step();
  }
  ~ScreenRoot() override { layout::SetText("notched", ""); }
};

TEST_F(ScreenRoot, BarsClearTheInsetsAndTheBackdropCoversTheScreen) {
  // The streamed message is evaluated only on failure, so `errors()[0]` is not read from an empty
  // list.
  ASSERT_TRUE(ui.ok()) << ui.errors()[0];
  auto rects = [&] {
    std::map<std::string, Rect> r;
    for (const char* n : {"Backdrop", "TopBar", "BottomBar", "Body", "Sheet", "Sheet/Close", "NavBar", "NavBar/Icon"}) r[n] = WorldRect(ui.node(n));
    return r;
  };
  // The map holds copies, so these rectangles stay as they were when the insets change below.
  const auto inset = rects();
  e.set_safe_insets({});
  h.step();
  const auto full = rects();

  EXPECT_EQ(inset.at("Backdrop"), (Rect{{-540, -1170}, {1080, 2340}}));
  EXPECT_EQ(full.at("Backdrop"), inset.at("Backdrop"));
  // Comparing with the layout without insets leaves just the shift: top edges come down by 110 and
  // bottom edges go up by 60. `Body` is stretched, so it does both.
  EXPECT_FLOAT_EQ(inset.at("TopBar").max().y, full.at("TopBar").max().y - 110);
  EXPECT_FLOAT_EQ(inset.at("BottomBar").min.y, full.at("BottomBar").min.y + 60);
  EXPECT_FLOAT_EQ(inset.at("Body").max().y, full.at("Body").max().y - 110);
  EXPECT_FLOAT_EQ(inset.at("Body").min.y, full.at("Body").min.y + 60);
  // A full-height sheet reaches both edges; what it holds clears the notch.
  EXPECT_EQ(inset.at("Sheet"), full.at("Sheet"));
  EXPECT_FLOAT_EQ(inset.at("Sheet").max().y, 1170);
  EXPECT_FLOAT_EQ(inset.at("Sheet/Close").max().y, full.at("Sheet/Close").max().y - 110);
  // A bar on the bottom edge reaches under the home indicator; its icons stay above it.
  EXPECT_FLOAT_EQ(inset.at("NavBar").min.y, -1170);
  // The bar keeps its bottom edge on the screen edge and grows by the inset, from 170 to 230.
  EXPECT_FLOAT_EQ(inset.at("NavBar").size.y, 170 + 60);
  EXPECT_FLOAT_EQ(inset.at("NavBar/Icon").center().y, full.at("NavBar/Icon").center().y + 60);
  // Setting an edge bar's size sets what it has of its own.
  e.set_safe_insets({110, 60, 0, 0});
  // `size()` includes the 60 of inset, so writing 230 back must store 170. If the inset were not
  // taken off, each such round trip would make the bar taller.
  ui.node("NavBar")->set_size(ui.node("NavBar")->size());
  EXPECT_FLOAT_EQ(ui.node("NavBar")->size_delta().y, 170);
}

TEST_F(ScreenRoot, WithoutTheComponentNothingIsInset) {
  ASSERT_TRUE(ui.ok()) << ui.errors()[0];
  const float top_bar = WorldRect(ui.node("TopBar")).max().y;
  // The empty path names the root. No step follows, so the change has to show in the rectangles at
  // once: the bar's top edge gets back the 110 it had given up.
  ui.node("")->set_follows_safe_area(false);
  EXPECT_FLOAT_EQ(WorldRect(ui.node("TopBar")).max().y, top_bar + 110);
}

TEST_F(ScreenRoot, OnATabletThePartsKeepADesignWideColumn) {
  ASSERT_TRUE(ui.ok()) << ui.errors()[0];
  // 1536 x 2048 gives a canvas of 1440 x 1920, which leaves 180 of margin on either side of the
  // 1080 wide column.
  e.set_canvas_size(Engine::canvas_for_window({1536, 2048}));
  e.set_safe_insets({});
  h.step();
  EXPECT_EQ(WorldRect(ui.node("Backdrop")), (Rect{{-720, -960}, {1440, 1920}}));
  const Rect body = WorldRect(ui.node("Body"));
  EXPECT_FLOAT_EQ(body.min.x, -540 + 40);
  EXPECT_FLOAT_EQ(body.max().x, 540 - 40);
  // Sideways the sheet stops at the column's edge, 540, and not at the screen's, 720.
  EXPECT_FLOAT_EQ(WorldRect(ui.node("Sheet")).max().x, 540);
}

}  // namespace
