#pragma once
// Where the first window goes: the game's own size when the display has room for it, otherwise
// scaled down to the display's usable area (the desktop less its panels) with the same shape,
// and centred there, so the header and the navigation bar are never off the screen.
#include <SDL_rect.h>

#include <algorithm>

namespace engine::sdl {

// The frame the window manager draws around the window's content, in pixels.
struct WindowFrame {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// The content rectangle (position and size, in screen pixels) for a window that wants
// `width` x `height`. An empty usable area leaves the wanted size at the area's origin.
inline SDL_Rect first_window_rect(SDL_Rect usable, int width, int height, WindowFrame frame = {}) {
  if (width <= 0 || height <= 0) return {usable.x, usable.y, width, height};
  const int room_w = usable.w - frame.left - frame.right;
  const int room_h = usable.h - frame.top - frame.bottom;
  if (room_w <= 0 || room_h <= 0) return {usable.x + frame.left, usable.y + frame.top, width, height};
  int w = width, h = height;
  if (w > room_w || h > room_h) {
    // Whole pixels, rounded down, so the scaled window never passes the room.
    if (static_cast<long long>(room_w) * height >= static_cast<long long>(room_h) * width) {
      h = room_h;
      w = static_cast<int>(static_cast<long long>(room_h) * width / height);
    } else {
      w = room_w;
      h = static_cast<int>(static_cast<long long>(room_w) * height / width);
    }
    w = std::max(1, w);
    h = std::max(1, h);
  }
  return {usable.x + frame.left + (room_w - w) / 2, usable.y + frame.top + (room_h - h) / 2, w, h};
}

}  // namespace engine::sdl
