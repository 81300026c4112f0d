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
         std::isfinite(m.a + m.b + m.c + m.d + m.tx + m.ty) && std::isfinite(shape.ring) &&
         std::isfinite(shape.start + shape.sweep);
}

// Runs of a scanline, in screen x. A ring's row has two, a sector of it at most four.
struct Spans {
  static constexpr int kMax = 4;
  float l[kMax], h[kMax];
  int n = 0;
  void add(float lo, float hi) {
    if (lo < hi && n < kMax) {
      l[n] = lo;
      h[n] = hi;
      ++n;
    }
  }
};

// A ring or a sector: the outer shape, the hole, and the wedge as half-planes through the centre.
struct Cut {
  Prepared outer{}, hole{};
  bool has_hole = false;
  int wedge = 0;  // 0 none; 1 the wedge from u0 to u1 (at most half a turn); 2 all but the wedge from u1 to u0
  Vec2 centre, u0, u1;
};

Cut prepare_cut(const RoundedShape& shape, const Affine& to_pixels) {
  Cut c;
  c.outer = prepare(shape, to_pixels);
  const Rect& rc = shape.rect;
  if (shape.ring > 0) {
    const Rect inner{{rc.min.x + shape.ring, rc.min.y + shape.ring}, {rc.size.x - 2 * shape.ring, rc.size.y - 2 * shape.ring}};
    if (inner.size.x > 0 && inner.size.y > 0) {
      c.has_hole = true;
      c.hole = prepare({inner, std::max(0.0f, c.outer.r - shape.ring)}, to_pixels);
    }
  }
  constexpr float kTurn = 6.28318530717958647692f;
  float start = shape.start, sweep = shape.sweep;
  if (sweep != 0 && std::abs(sweep) < kTurn) {
    if (sweep < 0) {
      start += sweep;
      sweep = -sweep;
    }
    c.centre = rc.center();
    c.u0 = {std::cos(start), std::sin(start)};
    c.u1 = {std::cos(start + sweep), std::sin(start + sweep)};
    c.wedge = sweep <= kTurn / 2 ? 1 : 2;
  }
  return c;
}

// Where the line p + t * d keeps cross(u, q) * sign >= 0, q its point less the centre: [lo, hi].
void half_plane(Vec2 p, Vec2 d, Vec2 centre, Vec2 u, float sign, float& lo, float& hi) {
  const float a = sign * (u.x * (p.y - centre.y) - u.y * (p.x - centre.x));
  const float b = sign * (u.x * d.y - u.y * d.x);
  if (std::abs(b) < 1e-12f) {
    lo = a >= 0 ? -kNone : kNone;
    hi = a >= 0 ? kNone : -kNone;
    return;
  }
  const float t = -a / b;
  lo = b > 0 ? t : -kNone;
  hi = b > 0 ? kNone : t;
}

Spans cut_crossing(const Cut& c, float y) {
  Spans base, out;
  float lo, hi;
  crossing(c.outer, y, lo, hi);
  if (!(lo < hi)) return out;
  float il = kNone, ih = -kNone;
  if (c.has_hole) crossing(c.hole, y, il, ih);
  if (il < ih) {
    base.add(lo, std::min(hi, il));
    base.add(std::max(lo, ih), hi);
  } else {
    base.add(lo, hi);
  }
  if (c.wedge == 0) return base;
  const Affine& m = c.outer.inverse;
  const Vec2 p{m.c * y + m.tx, m.d * y + m.ty}, d{m.a, m.b};
  float al, ah, bl, bh;
  Spans wedge;
  if (c.wedge == 1) {
    half_plane(p, d, c.centre, c.u0, 1, al, ah);
    half_plane(p, d, c.centre, c.u1, -1, bl, bh);
    wedge.add(std::max(al, bl), std::min(ah, bh));
  } else {
    // The turn less the wedge that is left out.
    half_plane(p, d, c.centre, c.u1, 1, al, ah);
    half_plane(p, d, c.centre, c.u0, -1, bl, bh);
    const float el = std::max(al, bl), eh = std::min(ah, bh);
    if (el < eh) {
      wedge.add(-kNone, el);
      wedge.add(eh, kNone);
    } else {
      wedge.add(-kNone, kNone);
    }
  }
  for (int i = 0; i < base.n; ++i)
    for (int j = 0; j < wedge.n; ++j) out.add(std::max(base.l[i], wedge.l[j]), std::min(base.h[i], wedge.h[j]));
  return out;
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
  if (!shape.plain()) return rasterize_cut(shape, to_pixels, clip, sink);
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

void CoverageRasterizer::rasterize_cut(const RoundedShape& shape, const Affine& to_pixels, PixelBox clip,
                                       const RowSink& sink) {
  const Cut c = prepare_cut(shape, to_pixels);
  float ex0, ey0, ex1, ey1;
  extent(c.outer, to_pixels, ex0, ey0, ex1, ey1);
  const int row0 = std::max(clip.y0, static_cast<int>(std::floor(std::max(ey0, -1e7f))));
  const int row1 = std::min(clip.y1, static_cast<int>(std::ceil(std::min(ey1, 1e7f))));
  const float cx0 = static_cast<float>(clip.x0), cx1 = static_cast<float>(clip.x1);
  // The hole's top and bottom split the rows they cross, so that its rim is sampled as finely as
  // a shape's own.
  float hy0 = kNone, hy1 = kNone, unused0, unused1;
  if (c.has_hole) extent(c.hole, to_pixels, unused0, hy0, unused1, hy1);
  std::vector<Spans> subs;
  std::vector<float> steps;
  for (int y = row0; y < row1; ++y) {
    const float band0 = std::max(static_cast<float>(y), ey0), band1 = std::min(static_cast<float>(y + 1), ey1);
    if (band1 <= band0) continue;
    float cuts[4] = {band0, 0, 0, 0};
    int n_cuts = 1;
    for (float at : {hy0, hy1})
      if (at > cuts[n_cuts - 1] && at < band1) cuts[n_cuts++] = at;
    cuts[n_cuts++] = band1;
    // Every sub-scanline: a hole and a wedge's sides move across the row in ways a single
    // sample cannot tell.
    subs.clear();
    steps.clear();
    float min_l = kNone, max_h = -kNone;
    for (int part = 0; part + 1 < n_cuts; ++part) {
      const float step = (cuts[part + 1] - cuts[part]) / static_cast<float>(kSubScanlines);
      for (int k = 0; k < kSubScanlines; ++k) {
        Spans sp = cut_crossing(c, cuts[part] + (static_cast<float>(k) + 0.5f) * step);
        int kept = 0;
        for (int i = 0; i < sp.n; ++i) {
          const float l = std::max(sp.l[i], cx0), h = std::min(sp.h[i], cx1);
          if (!(l < h)) continue;
          sp.l[kept] = l;
          sp.h[kept] = h;
          ++kept;
          min_l = std::min(min_l, l);
          max_h = std::max(max_h, h);
        }
        sp.n = kept;
        if (kept == 0) continue;
        subs.push_back(sp);
        steps.push_back(step);
      }
    }
    if (!(min_l < max_h)) continue;
    CoverageRow row;
    row.y = y;
    row.x0 = static_cast<int>(std::floor(min_l));
    row.x1 = static_cast<int>(std::ceil(max_h));
    const auto w = static_cast<std::size_t>(row.x1 - row.x0);
    cover_.assign(w, 0.0f);
    runs_.assign(w + 1, 0.0f);
    // Each run adds its exact overlap to the two pixels at its ends and a whole step to those
    // between (kept as differences, summed once per row).
    for (std::size_t k = 0; k < subs.size(); ++k)
      for (int i = 0; i < subs[k].n; ++i) {
        const Spans& sp = subs[k];
        const float step = steps[k];
        const int p0 = static_cast<int>(std::floor(sp.l[i])) - row.x0;
        const int p1 = std::max(p0, static_cast<int>(std::ceil(sp.h[i])) - 1 - row.x0);
        const auto i0 = static_cast<std::size_t>(p0), i1 = static_cast<std::size_t>(p1);
        if (i0 == i1) {
          cover_[i0] += (sp.h[i] - sp.l[i]) * step;
          continue;
        }
        cover_[i0] += (static_cast<float>(p0 + row.x0 + 1) - sp.l[i]) * step;
        cover_[i1] += (sp.h[i] - static_cast<float>(p1 + row.x0)) * step;
        runs_[i0 + 1] += step;
        runs_[i1] -= step;
      }
    float acc = 0;
    std::size_t best0 = 0, best1 = 0, run0 = 0;
    const bool tall = band1 - band0 >= 1.0f;
    for (std::size_t i = 0; i < w; ++i) {
      acc += runs_[i];
      cover_[i] = std::min(1.0f, cover_[i] + acc);
      if (!tall || cover_[i] < 1.0f - 1e-4f) {
        run0 = i + 1;
      } else if (i + 1 - run0 > best1 - best0) {
        best0 = run0;
        best1 = i + 1;
      }
    }
    row.full0 = row.full1 = row.x0;
    if (best1 > best0) {
      row.full0 = row.x0 + static_cast<int>(best0);
      row.full1 = row.x0 + static_cast<int>(best1);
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
