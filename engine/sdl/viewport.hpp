#pragma once
// The design canvas fitted into a window: scaled to fit, centred, letter-boxed. Canvas units
// have the origin at the centre and y up; window pixels have it at the top left and y down.
#include <SDL_rect.h>

#include "engine/math.hpp"

namespace engine::sdl {

struct Viewport {
  Vec2 canvas{1080, 1920};
  Vec2 window{1080, 1920};  // pixels
  float scale = 1;           // pixels per canvas unit

  static Viewport fit(Vec2 canvas, Vec2 window) {
    Viewport v;
    v.canvas = canvas;
    v.window = window;
    if (canvas.x > 0 && canvas.y > 0 && window.x > 0 && window.y > 0)
      v.scale = std::min(window.x / canvas.x, window.y / canvas.y);
    else
      v.scale = 0;
    return v;
  }

  Vec2 to_canvas(Vec2 pixel) const {
    if (scale <= 0) return {};
    return {(pixel.x - window.x * 0.5f) / scale, (window.y * 0.5f - pixel.y) / scale};
  }
  Vec2 to_pixels(Vec2 canvas_point) const {
    return {window.x * 0.5f + canvas_point.x * scale, window.y * 0.5f - canvas_point.y * scale};
  }
  // Canvas units to pixels as a transform (flips y).
  Affine canvas_to_pixels() const { return {scale, 0, 0, -scale, window.x * 0.5f, window.y * 0.5f}; }
  // The drawn area; the rest of the window is the letter-box.
  SDL_Rect content() const {
    const float w = canvas.x * scale, h = canvas.y * scale;
    const int x0 = static_cast<int>(std::lround((window.x - w) * 0.5f));
    const int y0 = static_cast<int>(std::lround((window.y - h) * 0.5f));
    return {x0, y0, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
  }
  bool inside_content(Vec2 pixel) const {
    const Vec2 c = to_canvas(pixel);
    return std::abs(c.x) <= canvas.x * 0.5f && std::abs(c.y) <= canvas.y * 0.5f;
  }
};

}  // namespace engine::sdl
