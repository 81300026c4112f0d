#include "engine/sdl/coverage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::sdl {
namespace {

constexpr int kSubScanlines = 16;  // where an edge crosses a row; straight runs need one
constexpr float kNone = std::numeric_limits<float>::infinity();

// The part of a line p + t * d that lies in an axis-aligned box, as [lo, hi]; lo > hi if none.
void clip_box(Vec2 p, Vec2 d, float x0, float y0, float x1, float y1, float& lo, float& hi) {
  lo = -kNone;
  hi = kNone;
  const float ps[2] = {p.x, p.y}, ds[2] = {d.x, d.y}, mins[2] = {x0, y0}, maxs[2] = {x1, y1};
  for (int k = 0; k < 2; ++k) {
    if (std::abs(ds[k]) < 1e-12f) {
      if (ps[k] < mins[k] || ps[k] > maxs[k]) {
        lo = kNone;
        hi = -kNone;
        return;
      }
      continue;
    }
    float t1 = (mins[k] - ps[k]) / ds[k], t2 = (maxs[k] - ps[k]) / ds[k];
    if (t1 > t2) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
  }
}

// The part of the line inside a circle.
void clip_circle(Vec2 p, Vec2 d, Vec2 centre, float r, float& lo, float& hi) {
  const Vec2 q = p - centre;
  const float a = d.x * d.x + d.y * d.y;
  const float b = d.x * q.x + d.y * q.y;
  const float c = q.x * q.x + q.y * q.y - r * r;
  const float disc = b * b - a * c;
  if (a <= 0 || disc < 0) {
    lo = kNone;
    hi = -kNone;
    return;
  }
  const float s = std::sqrt(disc);
  lo = (-b - s) / a;
  hi = (-b + s) / a;
}

struct Prepared {
  float x0, y0, x1, y1, r;
  Affine inverse;
};

Prepared prepare(const RoundedShape& shape, const Affine& to_pixels) {
  const Rect& rc = shape.rect;
  const float r = std::clamp(shape.radius, 0.0f, std::min(rc.size.x, rc.size.y) * 0.5f);
  return {rc.min.x, rc.min.y, rc.max().x, rc.max().y, r, to_pixels.inverse()};
}

// Where the scanline at screen height y crosses the shape, in screen x: [lo, hi], lo > hi if
// it misses. A rounded rectangle is the union of two bars and four corner discs; being convex,
// its crossing is the hull of theirs.
void crossing(const Prepared& s, float y, float& lo, float& hi) {
  const Affine& m = s.inverse;
  const Vec2 p{m.c * y + m.tx, m.d * y + m.ty};  // the local point at screen x = 0
  const Vec2 d{m.a, m.b};                           // its step per screen pixel
  lo = kNone;
  hi = -kNone;
  auto take = [&](float l, float h) {
    if (l > h) return;
    lo = std::min(lo, l);
    hi = std::max(hi, h);
  };
  float l, h;
  clip_box(p, d, s.x0, s.y0 + s.r, s.x1, s.y1 - s.r, l, h);
  take(l, h);
  clip_box(p, d, s.x0 + s.r, s.y0, s.x1 - s.r, s.y1, l, h);
  take(l, h);
  if (s.r > 0) {
    const Vec2 centres[4] = {{s.x0 + s.r, s.y0 + s.r}, {s.x1 - s.r, s.y0 + s.r}, {s.x0 + s.r, s.y1 - s.r},
                             {s.x1 - s.r, s.y1 - s.r}};
    for (const Vec2& c : centres) {
      clip_circle(p, d, c, s.r, l, h);
      take(l, h);
    }
  }
}

// The screen extent of the shape: the inner corners' images widened by the radius' ellipse.
void extent(const Prepared& s, const Affine& m, float& x0, float& y0, float& x1, float& y1) {
  const Vec2 corners[4] = {{s.x0 + s.r, s.y0 + s.r}, {s.x1 - s.r, s.y0 + s.r}, {s.x0 + s.r, s.y1 - s.r},
                           {s.x1 - s.r, s.y1 - s.r}};
  x0 = y0 = kNone;
  x1 = y1 = -kNone;
  for (const Vec2& c : corners) {
    const Vec2 q = m.apply(c);
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  const float rx = s.r * std::hypot(m.a, m.c), ry = s.r * std::hypot(m.b, m.d);
  x0 -= rx;
  x1 += rx;
  y0 -= ry;
  y1 += ry;
}

bool usable(const RoundedShape& shape, const Affine& m) {
  return shape.rect.size.x > 0 && shape.rect.size.y > 0 && std::abs(m.determinant()) > 1e-12f &&
         std::isfinite(m.a + m.b + m.c + m.d + m.tx + m.ty);
}

}  // namespace

PixelBox CoverageRasterizer::bounds(const RoundedShape& shape, const Affine& to_pixels) {
  if (!usable(shape, to_pixels)) return {};
  const Prepared s = prepare(shape, to_pixels);
  float x0, y0, x1, y1;
  extent(s, to_pixels, x0, y0, x1, y1);
  constexpr float kFar = 1 << 24;
  return {static_cast<int>(std::floor(std::max(x0, -kFar))), static_cast<int>(std::floor(std::max(y0, -kFar))),
          static_cast<int>(std::ceil(std::min(x1, kFar))), static_cast<int>(std::ceil(std::min(y1, kFar)))};
}

void CoverageRasterizer::rasterize(const RoundedShape& shape, const Affine& to_pixels, PixelBox clip,
                                   const RowSink& sink) {
  if (clip.empty() || !usable(shape, to_pixels)) return;
  const Prepared s = prepare(shape, to_pixels);
  float ex0, ey0, ex1, ey1;
  extent(s, to_pixels, ex0, ey0, ex1, ey1);
  const int row0 = std::max(clip.y0, static_cast<int>(std::floor(std::max(ey0, -1e7f))));
  const int row1 = std::min(clip.y1, static_cast<int>(std::ceil(std::min(ey1, 1e7f))));
  const float cx0 = static_cast<float>(clip.x0), cx1 = static_cast<float>(clip.x1);

  for (int y = row0; y < row1; ++y) {
    // Only the part of the row the shape spans vertically counts, so flat tops and bottoms
    // are exact.
    const float band0 = std::max(static_cast<float>(y), ey0), band1 = std::min(static_cast<float>(y + 1), ey1);
    if (band1 <= band0) continue;
    float l0, h0, lm, hm, l1, h1;
    crossing(s, band0 + (band1 - band0) * 0.001f, l0, h0);
    crossing(s, (band0 + band1) * 0.5f, lm, hm);
    crossing(s, band1 - (band1 - band0) * 0.001f, l1, h1);
    // Edges that do not move across the row (the straight sides of an upright shape) need a
    // single sample.
    const bool steady = std::abs(l0 - l1) < 1e-4f && std::abs(h0 - h1) < 1e-4f && std::abs(l0 - lm) < 1e-4f &&
                        std::abs(h0 - hm) < 1e-4f;
    const int n = steady ? 1 : kSubScanlines;
    const float step = (band1 - band0) / static_cast<float>(n);
    // Straight edges (a turned rectangle's sides) move linearly down the row: their crossings
    // are interpolated rather than solved again.
    const bool linear = !steady && l0 <= h0 && l1 <= h1 && lm <= hm && std::abs(lm - (l0 + l1) * 0.5f) < 1e-3f &&
                        std::abs(hm - (h0 + h1) * 0.5f) < 1e-3f;
    const float at0 = band0 + (band1 - band0) * 0.001f, span = (band1 - band0) * 0.998f;
    lefts_.clear();
    rights_.clear();
    float min_l = kNone, max_l = -kNone, min_r = kNone, max_r = -kNone;
    int hits = 0;
    for (int k = 0; k < n; ++k) {
      float l = lm, h = hm;
      if (n > 1) {
        const float y = band0 + (static_cast<float>(k) + 0.5f) * step;
        if (linear) {
          const float f = (y - at0) / span;
          l = l0 + (l1 - l0) * f;
          h = h0 + (h1 - h0) * f;
        } else {
          crossing(s, y, l, h);
        }
      }
      l = std::max(l, cx0);
      h = std::min(h, cx1);
      if (!(l < h)) continue;
      ++hits;
      lefts_.push_back(l);
      rights_.push_back(h);
      min_l = std::min(min_l, l);
      max_l = std::max(max_l, l);
      min_r = std::min(min_r, h);
      max_r = std::max(max_r, h);
    }
    if (hits == 0) continue;
    CoverageRow row;
    row.y = y;
    row.x0 = static_cast<int>(std::floor(min_l));
    row.x1 = static_cast<int>(std::ceil(max_r));
    row.full0 = row.full1 = row.x0;
    if (hits == n && band1 - band0 >= 1.0f) {
      const int f0 = static_cast<int>(std::ceil(max_l)), f1 = static_cast<int>(std::floor(min_r));
      if (f1 > f0) {
        row.full0 = f0;
        row.full1 = f1;
      }
    }
    cover_.assign(static_cast<std::size_t>(row.x1 - row.x0), 0.0f);
    auto edge = [&](int from, int to) {
      for (int x = from; x < to; ++x) {
        const float px0 = static_cast<float>(x), px1 = px0 + 1;
        float sum = 0;
        for (std::size_t k = 0; k < lefts_.size(); ++k)
          sum += std::max(0.0f, std::min(px1, rights_[k]) - std::max(px0, lefts_[k]));
        cover_[static_cast<std::size_t>(x - row.x0)] = std::min(1.0f, sum * step);
      }
    };
    if (row.full1 > row.full0) {
      edge(row.x0, row.full0);
      edge(row.full1, row.x1);
    } else {
      edge(row.x0, row.x1);
    }
    row.cover = cover_.data();
    sink(row);
  }
}

std::vector<float> CoverageRasterizer::mask(const RoundedShape& shape, const Affine& to_pixels, PixelBox box) {
  const int w = std::max(0, box.x1 - box.x0), h = std::max(0, box.y1 - box.y0);
  std::vector<float> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0f);
  rasterize(shape, to_pixels, box, [&](const CoverageRow& row) {
    float* line = out.data() + static_cast<std::size_t>(row.y - box.y0) * static_cast<std::size_t>(w);
    for (int x = row.x0; x < row.x1; ++x)
      line[x - box.x0] = (x >= row.full0 && x < row.full1) ? 1.0f : row.cover[x - row.x0];
  });
  return out;
}

}  // namespace engine::sdl
