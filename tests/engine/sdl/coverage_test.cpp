// The shape rasterizer's coverage, pixel by pixel, against the true areas.
#include "engine/sdl/coverage.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace engine;
using namespace engine::sdl;

// The area of a rounded rectangle (local = pixel units, upright) inside the pixel at (px, py),
// integrated column by column over the exact vertical chord.
double exact_area(const RoundedShape& s, int px, int py) {
  const double x0 = s.rect.min.x, y0 = s.rect.min.y, x1 = s.rect.max().x, y1 = s.rect.max().y;
  const double r = std::min<double>(s.radius, std::min(x1 - x0, y1 - y0) / 2);
  constexpr int kSteps = 2000;
  double area = 0;
  for (int i = 0; i < kSteps; ++i) {
    const double x = px + (i + 0.5) / kSteps;
    if (x < x0 || x > x1) continue;
    // How far the corner arc pulls the top and bottom in at this x.
    double inset = 0;
    const double dx = x < x0 + r ? x0 + r - x : (x > x1 - r ? x - (x1 - r) : 0);
    if (dx > 0) inset = r - std::sqrt(std::max(0.0, r * r - dx * dx));
    const double top = std::max<double>(py, y0 + inset), bottom = std::min<double>(py + 1, y1 - inset);
    if (bottom > top) area += (bottom - top) / kSteps;
  }
  return area;
}

// The share of the pixel inside the shape, by a fine grid of point samples (any transform).
double sampled_area(const RoundedShape& s, const Affine& to_pixels, int px, int py) {
  const Affine inv = to_pixels.inverse();
  const float r = std::min({s.radius, s.rect.size.x / 2, s.rect.size.y / 2});
  constexpr int kGrid = 96;
  int inside = 0;
  for (int j = 0; j < kGrid; ++j)
    for (int i = 0; i < kGrid; ++i) {
      const Vec2 p = inv.apply({px + (i + 0.5f) / kGrid, py + (j + 0.5f) / kGrid});
      const float dx = std::max({s.rect.min.x + r - p.x, p.x - (s.rect.max().x - r), 0.0f});
      const float dy = std::max({s.rect.min.y + r - p.y, p.y - (s.rect.max().y - r), 0.0f});
      const bool in_rect = p.x >= s.rect.min.x && p.x <= s.rect.max().x && p.y >= s.rect.min.y && p.y <= s.rect.max().y;
      if (in_rect && dx * dx + dy * dy <= r * r) ++inside;
    }
  return static_cast<double>(inside) / (kGrid * kGrid);
}

struct ShapeCase {
  const char* name;
  RoundedShape shape;
};

class CoverageAgainstArea : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(CoverageAgainstArea, EveryPixelMatchesTheExactArea) {
  const RoundedShape& shape = GetParam().shape;
  CoverageRasterizer raster;
  const PixelBox box = CoverageRasterizer::bounds(shape, Affine{});
  // A pixel of margin: nothing may leak outside the bounds either.
  const PixelBox wide{box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1};
  const auto mask = raster.mask(shape, Affine{}, wide);
  const int w = wide.x1 - wide.x0;
  double total = 0, expected_total = 0;
  for (int y = wide.y0; y < wide.y1; ++y)
    for (int x = wide.x0; x < wide.x1; ++x) {
      const double got = mask[static_cast<std::size_t>((y - wide.y0) * w + (x - wide.x0))];
      const double want = exact_area(shape, x, y);
      total += got;
      expected_total += want;
      ASSERT_NEAR(got, want, 0.02) << GetParam().name << " pixel " << x << "," << y;
    }
  EXPECT_NEAR(total, expected_total, expected_total * 0.002);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CoverageAgainstArea,
    ::testing::Values(ShapeCase{"small dot", {{{3.3f, 4.6f}, {4.2f, 4.2f}}, 2.1f}},
                      ShapeCase{"circle", {{{1.25f, 2.5f}, {31, 31}}, 15.5f}},
                      ShapeCase{"rounded rect", {{{0.4f, 0.7f}, {40.3f, 21.9f}}, 6.3f}},
                      ShapeCase{"pill", {{{2.5f, 1.5f}, {50, 12}}, 100}},
                      ShapeCase{"sharp rect off the grid", {{{0.3f, 0.6f}, {9.5f, 3.2f}}, 0}}),
    [](const auto& param_info) {
      std::string n = param_info.param.name;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

TEST(Coverage, TurnedShapeMatchesFineSampling) {
  const RoundedShape shape{{{-20, -12}, {40, 24}}, 7};
  const Affine m = Affine::translate({30.4f, 25.7f}) * Affine::rotate_degrees(23) * Affine::scale({1, -1});
  CoverageRasterizer raster;
  const PixelBox box = CoverageRasterizer::bounds(shape, m);
  const auto mask = raster.mask(shape, m, box);
  const int w = box.x1 - box.x0;
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x)
      ASSERT_NEAR(mask[static_cast<std::size_t>((y - box.y0) * w + (x - box.x0))], sampled_area(shape, m, x, y), 0.03)
          << x << "," << y;
}

// Two shapes that share an edge off the pixel grid add up to the one they split: no gap and no
// double coverage along the seam, upright or turned.
TEST(Coverage, ShapesSharingAnEdgeAddUpToTheirUnion) {
  for (float degrees : {0.0f, 17.0f, 90.0f}) {
    SCOPED_TRACE(degrees);
    const Affine m = Affine::translate({25.3f, 24.2f}) * Affine::rotate_degrees(degrees);
    const RoundedShape whole{{{-15, -10}, {30, 20}}, 0};
    const RoundedShape left{{{-15, -10}, {13.37f, 20}}, 0}, right{{{-1.63f, -10}, {16.63f, 20}}, 0};
    CoverageRasterizer raster;
    const PixelBox box{0, 0, 50, 50};
    const auto a = raster.mask(left, m, box), b = raster.mask(right, m, box), u = raster.mask(whole, m, box);
    float seam = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
      ASSERT_NEAR(a[i] + b[i], u[i], 0.02) << "pixel " << i % 50 << "," << i / 50;
      ASSERT_LE(a[i] + b[i], 1.0f + 1e-4f);
      seam = std::max(seam, std::min(a[i], b[i]));
    }
    EXPECT_GT(seam, 0.2f);  // the seam does run through shared pixels
  }
}

TEST(Coverage, RowsKeepToTheClipAndReportFullRuns) {
  const RoundedShape shape{{{0, 0}, {100, 40}}, 10};
  CoverageRasterizer raster;
  const PixelBox clip{20, 5, 60, 30};
  int rows = 0;
  raster.rasterize(shape, Affine{}, clip, [&](const CoverageRow& row) {
    ++rows;
    EXPECT_GE(row.x0, clip.x0);
    EXPECT_LE(row.x1, clip.x1);
    EXPECT_GE(row.y, clip.y0);
    EXPECT_LT(row.y, clip.y1);
    // Well inside the shape: one full run across the clip.
    EXPECT_EQ(row.full0, 20);
    EXPECT_EQ(row.full1, 60);
  });
  EXPECT_EQ(rows, 25);
}

// Whether a local point lies in a ring or a sector of a circle, by its distance and its angle.
bool in_cut(const RoundedShape& s, Vec2 p) {
  const Vec2 c = s.rect.center();
  const double dx = p.x - c.x, dy = p.y - c.y, d = std::hypot(dx, dy);
  const double outer = s.rect.size.x / 2;
  if (d > outer || (s.ring > 0 && d < outer - s.ring)) return false;
  if (s.sweep == 0) return true;
  const double lo = std::min<double>(s.start, s.start + s.sweep), span = std::abs(s.sweep);
  const double turn = 2 * M_PI;
  const double rel = std::fmod(std::fmod(std::atan2(dy, dx) - lo, turn) + turn, turn);
  return rel <= span;
}

// Rings and sectors of a circle, per pixel against fine point sampling (any transform), and in
// all against the analytic area: sweep / 2 * (R^2 - r^2).
TEST(Coverage, RingsAndSectorsMatchTheirArea) {
  constexpr float kPi = 3.14159265f;
  const Rect disc{{-20, -20}, {40, 40}};
  struct Case {
    const char* name;
    RoundedShape shape;
    Affine m;
  };
  const Affine upright = Affine::translate({25.3f, 24.6f});
  const Affine turned = Affine::translate({25.3f, 24.6f}) * Affine::rotate_degrees(31) * Affine::scale({1, -1});
  const std::vector<Case> cases{
      {"ring", {disc, 20, 5.5f}, upright},
      {"thin ring", {disc, 20, 0.7f}, upright},
      {"quarter sector", {disc, 20, 0, 0, kPi / 2}, upright},
      {"sector under half a turn, clockwise", {disc, 20, 0, 0.3f, -2.9f}, turned},
      {"sector over half a turn", {disc, 20, 0, -kPi / 2, 4.4f}, upright},
      {"sector of a ring", {disc, 20, 6, kPi / 2, 3.9f}, turned},
      {"sliver", {disc, 20, 0, 1, 0.02f}, upright},
  };
  CoverageRasterizer raster;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PixelBox box{0, 0, 52, 52};
    const auto mask = raster.mask(c.shape, c.m, box);
    const Affine inv = c.m.inverse();
    double total = 0;
    for (int y = box.y0; y < box.y1; ++y)
      for (int x = box.x0; x < box.x1; ++x) {
        constexpr int kGrid = 64;
        int inside = 0;
        for (int j = 0; j < kGrid; ++j)
          for (int i = 0; i < kGrid; ++i)
            inside += in_cut(c.shape, inv.apply({x + (i + 0.5f) / kGrid, y + (j + 0.5f) / kGrid})) ? 1 : 0;
        const double got = mask[static_cast<std::size_t>(y * 52 + x)];
        total += got;
        ASSERT_NEAR(got, static_cast<double>(inside) / (kGrid * kGrid), 0.04) << "pixel " << x << "," << y;
      }
    const double outer = 20, inner = c.shape.ring > 0 ? 20 - c.shape.ring : 0;
    const double sweep = c.shape.sweep == 0 ? 2 * M_PI : std::abs(c.shape.sweep);
    const double area = sweep / 2 * (outer * outer - inner * inner);
    EXPECT_NEAR(total, area, std::max(0.3, area * 0.004));
  }
}

// A ring and the disc of its hole add up to the whole disc: no gap and no double coverage.
TEST(Coverage, ARingAndItsHoleAddUpToTheDisc) {
  const Affine m = Affine::translate({20.4f, 19.7f});
  const RoundedShape disc{{{-16, -16}, {32, 32}}, 16}, ring{{{-16, -16}, {32, 32}}, 16, 4.3f},
      hole{{{-11.7f, -11.7f}, {23.4f, 23.4f}}, 11.7f};
  CoverageRasterizer raster;
  const PixelBox box{0, 0, 40, 40};
  const auto a = raster.mask(ring, m, box), b = raster.mask(hole, m, box), u = raster.mask(disc, m, box);
  for (std::size_t i = 0; i < u.size(); ++i) ASSERT_NEAR(a[i] + b[i], u[i], 0.02) << "pixel " << i % 40 << "," << i / 40;
}

TEST(Coverage, DegenerateShapesDrawNothing) {
  CoverageRasterizer raster;
  int rows = 0;
  auto count = [&](const CoverageRow&) { ++rows; };
  raster.rasterize({{{0, 0}, {0, 10}}, 2}, Affine{}, {0, 0, 20, 20}, count);
  raster.rasterize({{{0, 0}, {10, 10}}, 2}, Affine::scale({0, 1}), {0, 0, 20, 20}, count);
  raster.rasterize({{{0, 0}, {10, 10}}, 2}, Affine::translate({NAN, 0}), {0, 0, 20, 20}, count);
  raster.rasterize({{{0, 0}, {10, 10}}, 2}, Affine{}, {5, 5, 5, 20}, count);
  raster.rasterize({{{0, 0}, {10, 10}}, 5, 2, NAN, 1}, Affine{}, {0, 0, 20, 20}, count);
  EXPECT_EQ(rows, 0);
}

}  // namespace
