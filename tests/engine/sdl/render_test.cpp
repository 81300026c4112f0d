// Frames drawn off-screen and read back pixel by pixel.
#include <unistd.h>

#include <filesystem>

#include "engine/image/decode.hpp"
#include "engine/sdl/material.hpp"
#include "render_fixture.hpp"

namespace test_support {
namespace {

// Opacities multiply down the tree: 255 x 0.5 rounds to 128 under the outer group, and 255 x 0.5 x
// 0.5 to 64 under both. The groups carry no drawable of their own, so a point off both panels
// stays exactly black.
TEST_F(RenderTest, OpacityGroupHalvesWhiteOverBlack) {
  Node* group = node({0, 0}, {1080, 1920});
  group->set_group_opacity(0.5f);
  Node* inner = node({0, 0}, {1080, 1920}, group);
  inner->set_group_opacity(0.5f);
  panel({-200, 0}, {200, 200}, Color::white(), group);
  panel({200, 0}, {200, 200}, Color::white(), inner);  // both groups: a quarter
  draw();
  EXPECT_TRUE(near(at({-200, 0}), {128, 128, 128, 255})) << str(at({-200, 0}));
  EXPECT_TRUE(near(at({200, 0}), {64, 64, 64, 255})) << str(at({200, 0}));
  EXPECT_EQ(at({0, 400}), kBlack);
}

TEST_F(RenderTest, TransparentGroupHidesItsSubtree) {
  Node* group = node({0, 0}, {400, 400});
  group->set_group_opacity(0);
  panel({0, 0}, {200, 200}, Color::white(), group);
  draw();
  EXPECT_EQ(at({0, 0}), kBlack);
}

TEST_F(RenderTest, RotatedImageCoversItsTurnedBounds) {
  // 400 wide, 100 tall, turned a quarter: now 100 wide and 400 tall.
  Image* img = panel({0, 0}, {400, 100}, Color::white());
  img->texture = solid(4, 1, {255, 0, 0, 255});
  img->node().set_rotation(90);
  draw();
  // The probes tell the turned bar from the unturned one. It now spans -50 to 50 across and -200
  // to 200 up, so (0, 180) is lit only after the turn, while (120, 0) lay inside the original
  // width and must now be empty.
  EXPECT_EQ(at({0, 180}), kRed);
  EXPECT_EQ(at({0, -180}), kRed);
  EXPECT_EQ(at({30, 0}), kRed);
  EXPECT_EQ(at({0, 220}), kBlack);
  EXPECT_EQ(at({120, 0}), kBlack);
  EXPECT_EQ(at({-120, 0}), kBlack);
}

TEST_F(RenderTest, RotationTurnsAboutThePivot) {
  // Pivot at the left edge: turning 90 degrees swings the bar up from there.
  Image* img = panel({0, 0}, {400, 100}, Color::white());
  img->node().set_pivot({0, 0.5f});
  img->node().set_rotation(90);
  draw();
  // Once turned, the bar runs from y = 0 to 400. A turn about the centre would stop at 200,
  // leaving (0, 300) black and (0, -100) lit; no turn at all would light (200, 0).
  EXPECT_EQ(at({0, 300}), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(at({200, 0}), kBlack);
  EXPECT_EQ(at({0, -100}), kBlack);
}

TEST_F(RenderTest, MaskClipsItsChildrenButNotItsSiblings) {
  Node* mask = node({0, 0}, {200, 200});
  mask->add_component<Mask>()->show_graphic = false;
  panel({0, 0}, {800, 800}, Color{1, 0, 0, 1}, mask);
  panel({0, 600}, {100, 100}, Color::white());  // a sibling outside the mask
  draw();
  // The mask lets through -100 to 100 on both axes of a child that reaches 400 each way. (90, -90)
  // sits just inside a corner; (150, 0) and (0, -300) are covered by the child but cut by the
  // mask.
  EXPECT_EQ(at({0, 0}), kRed);
  EXPECT_EQ(at({90, -90}), kRed);
  EXPECT_EQ(at({150, 0}), kBlack);
  EXPECT_EQ(at({0, -300}), kBlack);
  EXPECT_EQ(at({0, 600}), kWhite);
}

TEST_F(RenderTest, NestedMasksIntersect) {
  Node* outer = node({0, 0}, {400, 400});
  outer->add_component<Mask>()->show_graphic = false;
  Node* inner = node({200, 0}, {400, 400}, outer);  // half of it outside the outer mask
  inner->add_component<Mask>()->show_graphic = false;
  // The inner mask spans x from 0 to 400 and the outer one from -200 to 200, so only 0 to 200 may
  // show. This panel reaches from -300 to 700 and covers all three probes, which leaves the masks
  // as the only reason for black.
  panel({0, 0}, {1000, 1000}, Color::white(), inner);
  draw();
  EXPECT_EQ(at({100, 0}), kWhite);
  EXPECT_EQ(at({300, 0}), kBlack);  // inside the inner mask only
  EXPECT_EQ(at({-100, 0}), kBlack);  // inside the outer mask only
}

TEST_F(RenderTest, MaskGraphicIsDrawnWhenShown) {
  Node* mask = node({0, 0}, {200, 200});
  mask->add_component<Image>()->color = Color{0, 0, 1, 1};
  // show_graphic keeps its default here, and the blue pixel depends on that default drawing the
  // image of the mask's own node.
  mask->add_component<Mask>();
  draw();
  EXPECT_EQ(at({0, 0}), (Rgba{0, 0, 255, 255}));
}

TEST_F(RenderTest, LaterSiblingsAndHigherRootsDrawOnTop) {
  Node* back = node({0, 0}, {400, 400});
  back->set_sort_order(5);
  back->add_component<Image>()->color = Color{0, 1, 0, 1};
  Node* front_root = node({0, 0}, {400, 400});  // created later, drawn first: lower sort order
  panel({0, 0}, {400, 400}, Color{1, 0, 0, 1}, front_root);
  Node* top = node({0, 0}, {100, 100}, back);
  top->add_component<Image>()->color = Color{0, 0, 1, 1};
  draw();
  // Green and red overlap at (150, 150), so green shows that sort order beats creation order. All
  // three overlap at the centre, where blue shows that a child is painted after its parent's own
  // image.
  EXPECT_EQ(at({150, 150}), (Rgba{0, 255, 0, 255}));
  EXPECT_EQ(at({0, 0}), (Rgba{0, 0, 255, 255}));
}

TEST_F(RenderTest, InactiveNodesAndDisabledDrawablesAreNotDrawn) {
  Image* a = panel({-200, 0}, {100, 100}, Color::white());
  a->node().set_active(false);
  Image* b = panel({200, 0}, {100, 100}, Color::white());
  b->set_enabled(false);
  draw();
  EXPECT_EQ(at({-200, 0}), kBlack);
  EXPECT_EQ(at({200, 0}), kBlack);
}

TEST_F(RenderTest, TintMultipliesThePictureAndAlphaBlends) {
  Image* img = panel({0, 0}, {200, 200}, Color{1, 0.5f, 0, 0.5f});
  img->texture = solid(2, 2, {255, 255, 255, 255});
  draw();
  // Over black each channel is picture x tint x alpha: 255 x 1 x 0.5 = 128 for red, 255 x 0.5 x
  // 0.5 = 64 for green, and nothing for blue.
  EXPECT_TRUE(near(at({0, 0}), {128, 64, 0, 255})) << str(at({0, 0}));
}

// One row of the fill table. The meaning of origin depends on the method: 0 and 1 are left and
// right for horizontal, bottom and top for vertical, while radial takes 0 as the bottom and 2 as
// the top. The last two members are canvas points that must come out white and black.
struct FillCase {
  const char* name;
  FillMethod method;
  int origin;
  bool clockwise;
  Vec2 lit, dark;
};

TEST_F(RenderTest, FillMethodsShowThePartAsked) {
  const FillCase cases[] = {
      {"horizontal from left", FillMethod::Horizontal, 0, true, {-100, 0}, {100, 0}},
      {"horizontal from right", FillMethod::Horizontal, 1, true, {100, 0}, {-100, 0}},
      {"vertical from bottom", FillMethod::Vertical, 0, true, {0, -100}, {0, 100}},
      {"vertical from top", FillMethod::Vertical, 1, true, {0, 100}, {0, -100}},
      // Half a turn from the bottom, clockwise (on screen): through the left side to the top.
      {"radial clockwise", FillMethod::Radial360, 0, true, {-150, 0}, {150, 0}},
      {"radial counter-clockwise", FillMethod::Radial360, 0, false, {150, 0}, {-150, 0}},
      {"radial from the top", FillMethod::Radial360, 2, true, {150, 0}, {-150, 0}},
  };
  for (const auto& c : cases) {
    // Each row gets its own engine and target, so an image from an earlier row cannot light the
    // dark point of a later one. The fixture's at() reads the shared target, hence the local px
    // with the same mapping.
    Headless fresh;
    OffscreenTarget out(540, 960);
    Node* n = fresh.engine().create_node("fill");
    n->place({0, 0}, {400, 400});
    auto* img = n->add_component<Image>();
    img->texture = solid(8, 8, {255, 255, 255, 255});
    img->fill_method = c.method;
    img->fill_origin = c.origin;
    img->fill_clockwise = c.clockwise;
    // Half of the 400-unit square ends on its centre line, so samples 100 or 150 units out lie
    // well inside the shown or hidden half, away from the dividing edge.
    img->fill_amount = 0.5f;
    out.render(fresh.engine());
    auto px = [&](Vec2 p) { return out.pixel(static_cast<int>(270 + p.x / 2), static_cast<int>(480 - p.y / 2)); };
    EXPECT_EQ(px(c.lit), kWhite) << c.name;
    EXPECT_EQ(px(c.dark), kBlack) << c.name;
  }
}

TEST_F(RenderTest, RadialFillOfAQuarterCoversOneCorner) {
  Image* img = panel({0, 0}, {400, 400}, Color::white());
  img->fill_method = FillMethod::Radial360;
  img->fill_origin = 1;  // from the right
  img->fill_clockwise = false;
  img->fill_amount = 0.25f;  // right to top
  draw();
  // The corner point is about 212 units from the centre, beyond the half-width of 200, so the
  // sweep has to fill the square out to its corners and not just an inscribed circle. Turning the
  // wrong way would light (150, -150) instead.
  EXPECT_EQ(at({150, 150}), kWhite);   // top-right corner
  EXPECT_EQ(at({-150, 150}), kBlack);
  EXPECT_EQ(at({150, -150}), kBlack);
}

// A ring draws its band only, the background showing through its hole; a radial fill of it is
// a sector of the band with smooth straight sides, and a radial fill follows a circle's edge.
TEST_F(RenderTest, RingsAndRadialFillsDrawTheirBandAndSector) {
  Image* ring = panel({-250, 400}, {400, 400}, Color::white());
  ring->corner_radius = 200;
  ring->ring_width = 60;
  Image* arc = panel({250, 400}, {400, 400}, Color::white());
  arc->corner_radius = 200;
  arc->ring_width = 60;
  arc->fill_method = FillMethod::Radial360;
  arc->fill_origin = 2;  // from the top, clockwise: the right half
  arc->fill_amount = 0.5f;
  Image* disc = panel({0, -400}, {400, 400}, Color::white());
  disc->corner_radius = 200;
  disc->fill_method = FillMethod::Radial360;
  disc->fill_origin = 1;
  disc->fill_clockwise = false;
  disc->fill_amount = 0.3f;
  draw();
  EXPECT_EQ(at({-250, 400 + 170}), kWhite);  // in the band
  EXPECT_EQ(at({-250, 400}), kBlack);        // the hole
  EXPECT_EQ(at({-250 + 210, 400}), kBlack);  // outside
  EXPECT_EQ(at({250 + 170, 400}), kWhite);   // the right half of the band
  EXPECT_EQ(at({250 - 170, 400}), kBlack);
  EXPECT_EQ(at({250, 400}), kBlack);
  EXPECT_EQ(at({150, -300}), kWhite);        // inside the sector (0 to 108 degrees)
  EXPECT_EQ(at({190, -210}), kBlack) << "the square's corner is outside the circle";
  EXPECT_EQ(at({-150, -300}), kBlack);
  // Along the sector's sloping side (108 degrees) some pixels are covered in part.
  int partial = 0;
  for (float r = 20; r < 190; r += 2) {
    const Rgba c = at({std::cos(1.885f) * r, -400 + std::sin(1.885f) * r});
    partial += c[0] > 10 && c[0] < 245 ? 1 : 0;
  }
  EXPECT_GT(partial, 10);
}

TEST_F(RenderTest, RoundedPanelLeavesItsCornersEmpty) {
  Image* img = panel({0, 0}, {400, 200}, Color::white());
  img->corner_radius = 80;
  draw();
  EXPECT_EQ(at({0, 0}), kWhite);
  EXPECT_EQ(at({195, 0}), kWhite);    // edge midpoint
  // With a radius of 80 the arc's centre is at (120, 20). This point is 76 units from it on each
  // axis, about 107 in all, so it falls outside the arc.
  EXPECT_EQ(at({196, 96}), kBlack);   // the corner itself
  EXPECT_EQ(at({-196, -96}), kBlack);
}

TEST_F(RenderTest, RoundedPanelHasNoSeamWhereArcsMeetEdges) {
  // Off the pixel grid: the arcs end between pixels.
  Image* img = panel({-250, -100}, {400, 250}, Color::white());
  img->corner_radius = 50;
  draw();
  for (int py = 0; py < 960; ++py)
    for (int px = 0; px < 540; ++px) {
      // The inverse of the canvas-to-pixel mapping, taken at the pixel's centre: pixel 270 covers
      // canvas x from 0 to 2 and gives 1.
      const Vec2 c{(static_cast<float>(px) + 0.5f - 270) * 2, (480 - static_cast<float>(py) - 0.5f) * 2};
      const Vec2 local = c - Vec2{-250, -100};
      // Inside the rounded outline by a few units: distance to the inner rectangle under the radius.
      const float dx = std::max(0.0f, std::abs(local.x) - 150), dy = std::max(0.0f, std::abs(local.y) - 75);
      // The outline lies at distance 50 from the inner rectangle. Stopping at 46 leaves 4 units,
      // or 2 pixels, for blended edge pixels, so everything tested has to be pure white and a
      // hairline gap between the pieces fails.
      if (std::hypot(dx, dy) < 46) {
        ASSERT_EQ(target.pixel(px, py), kWhite) << px << "," << py;
      }
    }
}

TEST_F(RenderTest, TranslucentRoundedPanelBlendsOnce) {
  Image* img = panel({0, 0}, {400, 200}, Color{1, 1, 1, 0.5f});
  img->corner_radius = 80;
  draw();
  // Two of the points sit at y = 20 and -20, level with the arc centres, where a corner meets the
  // straight side. If pieces overlapped there, white at half alpha would blend twice and give
  // about 191 instead of 128.
  for (Vec2 p : {Vec2{0, 0}, Vec2{-150, 20}, Vec2{150, -20}, Vec2{0, 90}})
    EXPECT_TRUE(near(at(p), {128, 128, 128, 255})) << p.x << "," << p.y << " " << str(at(p));
  EXPECT_EQ(at({196, 96}), kBlack);
}

// The share of the disc of radius r (pixels) centred at (cx, cy) in every pixel, summed over the
// channel's intensity: smooth edges put the disc's true area on screen, stair steps do not.
double channel_sum(const OffscreenTarget& target, int channel, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += target.pixel(x, y)[static_cast<std::size_t>(channel)] / 255.0;
  return sum;
}

TEST_F(RenderTest, CirclesHaveSmoothEdgesAndTheirTrueArea) {
  // Small dots and large discs, upright and turned (a turned circle is the same circle).
  struct Case {
    float diameter, rotation;
  };
  for (const Case c : {Case{9, 0}, Case{41, 0}, Case{300, 0}, Case{300, 30}}) {
    SCOPED_TRACE(c.diameter);
    Headless fresh;
    OffscreenTarget out{540, 960};
    Node* n = fresh.engine().create_node("dot");
    n->place({0.7f, 0.3f}, {c.diameter, c.diameter});
    n->set_rotation(c.rotation);
    auto* img = n->add_component<Image>();
    img->corner_radius = c.diameter / 2;
    out.render(fresh.engine());
    const double r = c.diameter / 4;  // in pixels
    const double area = channel_sum(out, 0, 0, 0, 540, 960);
    EXPECT_NEAR(area, 3.14159265 * r * r, std::max(0.5, 0.004 * 3.14159265 * r * r));
    int partial = 0;
    for (int y = 0; y < 960; ++y)
      for (int x = 0; x < 540; ++x) {
        const int v = out.pixel(x, y)[0];
        if (v > 8 && v < 247) ++partial;
      }
    // An anti-aliased rim: most of the circumference's pixels are partly covered.
    EXPECT_GT(partial, static_cast<int>(2 * 3.14159265 * r * 0.6));
  }
}

TEST_F(RenderTest, PictureIsClippedByItsCircle) {
  Image* img = panel({0, 0}, {400, 400}, Color::white());
  img->texture = solid(8, 8, {255, 0, 0, 255});
  img->corner_radius = 200;
  draw();
  EXPECT_EQ(at({0, 0}), kRed);
  EXPECT_EQ(at({0, 195}), kRed);   // the top of the circle
  EXPECT_EQ(at({185, 185}), kBlack);  // the square's corner, outside the circle
  // Red fills the disc of 100 pixels and nothing else; green and blue stay dark.
  EXPECT_NEAR(channel_sum(target, 0, 0, 0, 540, 960), 3.14159265 * 100 * 100, 40);
  EXPECT_EQ(channel_sum(target, 1, 0, 0, 540, 960), 0);
}

TEST_F(RenderTest, ClippedPictureKeepingItsAspectFillsTheFrame) {
  // A wide picture (red left half, blue right half) in a round frame: cropped to fill it, not
  // letter-boxed with empty bands above and below.
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const Rgba c = x < 8 ? kRed : Rgba{0, 0, 255, 255};
      px.insert(px.end(), c.begin(), c.end());
    }
  Image* img = panel({0, 0}, {400, 400}, Color::white());
  img->texture = Texture::from_rgba(16, 8, std::move(px));
  img->corner_radius = 200;
  img->preserve_aspect = true;
  draw();
  EXPECT_EQ(at({-60, 185}), kRed);
  EXPECT_EQ(at({-60, -185}), kRed);
  EXPECT_EQ(at({-60, 0}), kRed);
  EXPECT_EQ(at({60, 0}), (Rgba{0, 0, 255, 255}));
  EXPECT_EQ(at({185, 185}), kBlack);
}

// Windows draw through the SDL renderer (textures), off-screen frames straight into the
// surface: the same shapes come out either way.
TEST_F(RenderTest, ShapesThroughTheRendererMatchTheDirectPath) {
  panel({-100, 300}, {400, 200}, Color{1, 1, 1, 1})->corner_radius = 80;
  panel({150, -200}, {21, 21}, Color{0.2f, 0.9f, 0.4f, 1})->corner_radius = 10.5f;
  panel({0, -500}, {700, 60}, Color{1, 0.5f, 0, 0.6f})->corner_radius = 30;
  Image* turned = panel({-200, 0}, {300, 180}, Color{0.3f, 0.3f, 1, 1});
  turned->corner_radius = 40;
  turned->node().set_rotation(12);
  draw();
  const TexturePtr direct = target.snapshot();
  target.renderer().set_direct_target(nullptr);
  draw();
  const TexturePtr through = target.snapshot();
  ASSERT_EQ(direct->rgba.size(), through->rgba.size());
  int differing = 0;
  for (std::size_t i = 0; i < direct->rgba.size(); ++i)
    if (std::abs(int(direct->rgba[i]) - int(through->rgba[i])) > 2) ++differing;
  EXPECT_EQ(differing, 0);
}

TEST_F(RenderTest, LetterBoxKeepsTheCanvasProportions) {
  OffscreenTarget wide(960, 960);  // square window: canvas is 540 wide, bars of 210 each side
  panel({0, 0}, {1080, 1920}, Color::white());
  wide.render(engine());
  EXPECT_EQ(wide.pixel(100, 480), kBlack);
  EXPECT_EQ(wide.pixel(860, 480), kBlack);
  EXPECT_EQ(wide.pixel(215, 480), kWhite);
  EXPECT_EQ(wide.pixel(744, 480), kWhite);
  // Nothing spills into the bars, however big.
  panel({0, 0}, {5000, 5000}, Color{1, 0, 0, 1});
  // At half scale the second panel is 2500 pixels across, far wider than the window, so only
  // clipping can keep the bars black. The red centre proves that it was drawn at all.
  wide.render(engine());
  EXPECT_EQ(wide.pixel(100, 480), kBlack);
  EXPECT_EQ(wide.pixel(480, 480), kRed);
}

TEST_F(RenderTest, MaterialGreyscaleAndFullTint) {
  RawImage* raw = node({0, 0}, {400, 400})->add_component<RawImage>();
  raw->texture = solid(4, 4, {200, 40, 10, 255});
  raw->material.saturation = 0;
  draw();
  const Rgba grey = at({0, 0});
  // The three channels have to match exactly, while the grey level itself is allowed a tolerance.
  EXPECT_EQ(grey[0], grey[1]);
  EXPECT_EQ(grey[1], grey[2]);
  EXPECT_TRUE(near(grey, {86, 86, 86, 255}, 3)) << str(grey);  // luma of the colour

  // Saturation goes back to 1 so that only the tint acts. At full power the tint replaces the
  // colour: blue rises from 10 to 255, which multiplying could never do.
  raw->material.saturation = 1;
  raw->material.tint = Color{0, 0.5f, 1, 1};
  raw->material.power = 1;
  draw();
  EXPECT_TRUE(near(at({0, 0}), {0, 128, 255, 255}, 2)) << str(at({0, 0}));

  raw->material = Material{};  // back to the picture itself
  draw();
  // Exact equality, with no tolerance: a default material has to leave the picture's bytes as they
  // are, even after other materials were applied to the same texture.
  EXPECT_EQ(at({0, 0}), (Rgba{200, 40, 10, 255}));
}

TEST(Material, HalfPowerBlendsHalfWayAndKeepsAlpha) {
  // Two RGBA pixels, so the count passed below is 2 and not 8. Index 6 is the second pixel's blue,
  // and 3 and 7 are the alphas. Half way from 200 to a black tint is 100, and alpha 17 survives
  // although the tint's alpha is 1.
  const std::uint8_t in[8] = {200, 0, 0, 255, 0, 0, 200, 17};
  std::uint8_t out[8] = {};
  Material m;
  m.tint = Color{0, 0, 0, 1};
  m.power = 0.5f;
  apply_material(in, 2, m, out);
  EXPECT_NEAR(out[0], 100, 1);
  EXPECT_NEAR(out[6], 100, 1);
  EXPECT_EQ(out[3], 255);
  EXPECT_EQ(out[7], 17);
  EXPECT_TRUE(is_identity(Material{}));
  EXPECT_FALSE(is_identity(m));
}

TEST_F(RenderTest, AnimatedMaterialFollowsEveryChange) {
  RawImage* raw = node({0, 0}, {200, 200})->add_component<RawImage>();
  raw->texture = solid(2, 2, {255, 255, 255, 255});
  raw->material.tint = Color{1, 0, 0, 1};
  // One above the largest channel value, so the first comparison has room. Green then falls by
  // about a quarter at each step, roughly 191, 128, 64 and 0; a stale picture would repeat the
  // last value and fail the strict comparison.
  int previous_green = 256;
  for (float p : {0.25f, 0.5f, 0.75f, 1.0f}) {
    raw->material.power = p;
    draw();
    const int green = at({0, 0})[1];
    EXPECT_LT(green, previous_green) << p;
    previous_green = green;
  }
  EXPECT_LE(previous_green, 1);
}

TEST_F(RenderTest, BrokenPicturesAreSkipped) {
  auto bad = std::make_shared<Texture>();
  bad->width = 10;
  bad->height = 10;
  // The size promises 400 bytes, so an upload that trusted width and height would read past the
  // end of these 7.
  bad->rgba.resize(7);  // not 10 x 10 x 4
  Image* img = panel({0, 0}, {200, 200}, Color::white());
  img->texture = bad;
  RawImage* raw = node({300, 0}, {100, 100})->add_component<RawImage>();
  raw->texture = bad;
  // A changed material makes this image need pixel processing, so the mismatch is tried with and
  // without a material. Black at both points means the whole drawable is dropped, not drawn as a
  // plain white panel.
  raw->material.saturation = 0;
  draw();
  EXPECT_EQ(at({0, 0}), kBlack);
  EXPECT_EQ(at({300, 0}), kBlack);
}

TEST_F(RenderTest, ReplacedPictureIsUploadedAgain) {
  Image* img = panel({0, 0}, {200, 200}, Color::white());
  img->texture = solid(2, 2, {255, 0, 0, 255});
  draw();
  EXPECT_EQ(at({0, 0}), kRed);
  // Same size but a different texture object: the green pixel shows that the earlier upload is not
  // reused for it.
  img->texture = solid(2, 2, {0, 255, 0, 255});
  draw();
  EXPECT_EQ(at({0, 0}), (Rgba{0, 255, 0, 255}));
  draw();
  // The counter covers the latest frame only, since the earlier frames had pictures to upload.
  EXPECT_EQ(target.renderer().stats().uploads, 0);  // cached from the frame before
}

TEST_F(RenderTest, RenderToPngWritesTheFrame) {
  panel({-270, 0}, {540, 1920}, Color{1, 0, 0, 1});
  // The process id keeps test processes running at the same time from writing to one file.
  const auto path = std::filesystem::temp_directory_path() / ("render_to_png_" + std::to_string(::getpid()) + ".png");
  ASSERT_EQ(render_to_png(engine(), path.string()), "");
  auto back = image::load_file(path.string());
  // Removed before the assertion, which would leave the test early on failure; the decoded picture
  // is already in memory.
  std::filesystem::remove(path);
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(back.texture->width, 540);
  EXPECT_EQ(back.texture->height, 960);
  // Returns the red byte only. The panel covers canvas x from -540 to 0, which is pixels 0 to 269,
  // so x = 100 is red and x = 400 is background.
  const auto pixel = [&](int x, int y) { return back.texture->rgba[static_cast<std::size_t>((y * 540 + x) * 4)]; };
  EXPECT_EQ(pixel(100, 480), 255);
  EXPECT_EQ(pixel(400, 480), 0);
  EXPECT_NE(render_to_png(engine(), "/nonexistent-folder/x.png"), "");
}

}  // namespace
}  // namespace test_support
