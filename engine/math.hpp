/*
 * Supplies the value types for 2D drawing maths, as plain floats with no shared state. Vec2 is the
 * base: Rect keeps its corner and size as two of them, and Affine takes them as points,
 * directions, offsets and scales. Transforms are composed with operator*, where the right-hand
 * operand acts on a point first, then used through apply or undone through inverse. Angles go in
 * and come out in degrees.
 */
#pragma once
// Small value types of the 2D canvas: vectors, colours, rectangles and affine transforms.
#include <algorithm>
#include <cmath>

namespace engine {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
  constexpr Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
  constexpr bool operator==(const Vec2&) const = default;
  // Component-wise product, as rectangle maths needs it.
  constexpr Vec2 scaled(Vec2 o) const { return {x * o.x, y * o.y}; }
  float length() const { return std::sqrt(x * x + y * y); }
  // t is not clamped: from 2 to 4, a t of 1.5 gives 5.
  static constexpr Vec2 lerp(Vec2 a, Vec2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
  static constexpr Vec2 lerp(Vec2 a, Vec2 b, Vec2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr bool operator==(const Color&) const = default;
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  constexpr Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
  static constexpr Color lerp(Color x, Color y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
  // 0xRRGGBB or 0xRRGGBBAA written as in a style sheet.
  static constexpr Color hex(unsigned rgb, float alpha = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
  }
};

struct Rect {
  Vec2 min, size;
  constexpr Vec2 max() const { return min + size; }
  constexpr Vec2 center() const { return min + size * 0.5f; }
  // Both edges count as inside, so two rectangles that share an edge both contain a point on it.
  constexpr bool contains(Vec2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
  }
  constexpr bool operator==(const Rect&) const = default;
};

// Canvas units kept clear at the screen's edges (a notch, a home indicator, rounded corners).
struct SafeInsets {
  float top = 0, bottom = 0, left = 0, right = 0;
  constexpr bool operator==(const SafeInsets&) const = default;
};

// Column-major 2D affine transform: p' = (a c; b d) p + (tx, ty).
struct Affine {
  // The defaults form the identity, which leaves points unchanged.
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
  static Affine scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
  static Affine rotate_degrees(float deg) {
    const float r = deg * 3.14159265358979323846f / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }
  // TRS: scale first, then rotation, then translation.
  static Affine trs(Vec2 t, float deg, Vec2 s) {
    // The rightmost factor acts first: (1, 0) scaled by 2, turned 90 degrees and moved by (5, 0)
    // ends at (5, 2), up to rounding.
    return translate(t) * rotate_degrees(deg) * scale(s);
  }
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // Leaves out tx and ty, since a direction or an extent has no position to move.
  Vec2 apply_vector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
  float determinant() const { return a * d - b * c; }
  Affine inverse() const {
    const float det = determinant();
    // A transform that flattens the plane has no inverse; the all-zero result sends every point to
    // the origin instead of dividing by zero.
    if (det == 0) return {0, 0, 0, 0, 0, 0};
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The offset is undone after the linear part: for scale 2 and tx 6 the inverse has scale 0.5
    // and tx -3, so 1 goes to 8 and back to 1.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  // Measures where the x axis points, within -180 to 180, so a turn of 270 reads back as -90.
  float rotation_degrees() const { return std::atan2(b, a) * 180.0f / 3.14159265358979323846f; }
};

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace engine
