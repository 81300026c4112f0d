#pragma once
// Turns SDL events into the engine's raw input: mouse and touch become pointers in canvas units
// (through the letter-boxed viewport), the wheel scrolls, keys and typed text pass through,
// regaining focus is reported.
#include <SDL_events.h>

#include <vector>

#include "engine/input.hpp"
#include "engine/sdl/viewport.hpp"

namespace engine::sdl {

class EventTranslator {
 public:
  // The viewport in window coordinates (what mouse events use).
  void set_viewport(const Viewport& v) { viewport_ = v; }
  const Viewport& viewport() const { return viewport_; }

  // Appends what the event means; returns false for events that ask the program to end.
  bool translate(const SDL_Event& event, std::vector<RawInput>& out);

  // Fingers are pointers from this id up; the mouse is pointer 0.
  static constexpr int kFirstFingerPointer = 1;

 private:
  int finger_pointer(SDL_FingerID finger);

  Viewport viewport_;
  Vec2 mouse_{0, 0};  // canvas units
  std::vector<SDL_FingerID> fingers_;  // index + kFirstFingerPointer is the pointer id
};

Key map_key(SDL_Keycode key);

}  // namespace engine::sdl
