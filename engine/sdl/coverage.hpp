#pragma once
// Anti-aliased coverage of the filled shapes the renderer draws: rounded rectangles with any
// radius (a circle or a pill once the radius reaches half a side), rings of them (an annulus for
// a circle) and sectors of either about the centre, under any affine transform.
// Row by row: each pixel row gets the run of pixels the shape covers completely (filled as a
// span) and the share of every pixel along its edges, integrated over sub-scanlines with the
// exact horizontal overlap, so two shapes that share an edge add up to one.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math.hpp"

namespace engine::sdl {

// Pixels [x0, x1) x [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

struct RoundedShape {
  Rect rect;        // local units
  float radius = 0;  // local units; at most half the shorter side
  // Above 0: only the band this wide inside the edge, a ring (the hole is the shape inset by
  // it, its radius shrunk by as much).
  float ring = 0;
  // Not 0: only the sector from `start` turning by `sweep` about the rectangle's centre, in
  // radians (0 along +x, counter-clockwise positive with y up); a whole turn or more is all.
  float start = 0, sweep = 0;

  bool plain() const { return ring <= 0 && sweep == 0; }
};

// One pixel row. Pixels in [full0, full1) are covered completely; every other pixel of
// [x0, x1) has its share in cover[x - x0].
struct CoverageRow {
  int y = 0;
  int x0 = 0, x1 = 0;
  int full0 = 0, full1 = 0;
  const float* cover = nullptr;
};

class CoverageRasterizer {
 public:
  using RowSink = std::function<void(const CoverageRow&)>;

  // The shape's pixels on screen (the rectangle around it), or an empty box.
  static PixelBox bounds(const RoundedShape& shape, const Affine& to_pixels);

  // Calls `sink` for every pixel row inside `clip` that the shape touches, top to bottom.
  void rasterize(const RoundedShape& shape, const Affine& to_pixels, PixelBox clip, const RowSink& sink);

  // Coverage of every pixel of `box`, row-major, 0..1.
  std::vector<float> mask(const RoundedShape& shape, const Affine& to_pixels, PixelBox box);

 private:
  void rasterize_cut(const RoundedShape& shape, const Affine& to_pixels, PixelBox clip, const RowSink& sink);

  std::vector<float> cover_, runs_;
  std::vector<float> lefts_, rights_, weights_;
};

}  // namespace engine::sdl
