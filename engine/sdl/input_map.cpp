/*
 * Turns one SDL event at a time into at most one RawInput, appended to the caller's list; a false
 * return stands for quitting or closing the window. Mouse and finger positions go through the
 * viewport into canvas units, so set_viewport has to be up to date before events are translated.
 * Two pieces of state outlive a call: the last mouse position, which wheel events borrow, and the
 * finger table, which gives a touch the same pointer id from press to release. Events with no
 * counterpart are dropped and still return true.
 */
#include "engine/sdl/input_map.hpp"

#include <algorithm>

namespace engine::sdl {

// Several SDL codes may share one engine key, as the back button and Escape do; translate drops
// whatever comes out as Unknown.
Key map_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_DELETE: return Key::Delete;
    case SDLK_TAB: return Key::Tab;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_HOME: return Key::Home;
    case SDLK_END: return Key::End;
    case SDLK_SPACE: return Key::Space;
    case SDLK_a: return Key::A;
    case SDLK_d: return Key::D;
    case SDLK_s: return Key::S;
    case SDLK_w: return Key::W;
    case SDLK_F3: return Key::F3;
    case SDLK_F5: return Key::F5;
    default: return Key::Unknown;
  }
}

// Looks the finger up before taking a slot, so a touch keeps its id while it is down. With fingers
// 7 and 9 down the ids are 1 and 2; after 7 lifts, a new finger takes slot 0 and id 1 while 9
// keeps id 2.
int EventTranslator::finger_pointer(SDL_FingerID finger) {
  auto it = std::find(fingers_.begin(), fingers_.end(), finger);
  if (it != fingers_.end()) return static_cast<int>(it - fingers_.begin()) + kFirstFingerPointer;
  // Reuse a slot freed by a lifted finger, so ids stay small.
  auto free_slot = std::find(fingers_.begin(), fingers_.end(), SDL_FingerID{-1});
  if (free_slot != fingers_.end()) {
    *free_slot = finger;
    return static_cast<int>(free_slot - fingers_.begin()) + kFirstFingerPointer;
  }
  fingers_.push_back(finger);
  return static_cast<int>(fingers_.size()) - 1 + kFirstFingerPointer;
}

bool EventTranslator::translate(const SDL_Event& e, std::vector<RawInput>& out) {
  using K = RawInput::Kind;
  RawInput r;
  switch (e.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) return false;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        r.kind = K::Focus;
        r.focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        out.push_back(r);
      }
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Touches come as finger events; SDL's mouse copies of them would press twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
      // Stored as well as sent, because a later wheel event reports the position kept here.
      mouse_ = viewport_.to_canvas({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      r.kind = e.type == SDL_MOUSEBUTTONDOWN ? K::PointerDown : K::PointerUp;
      r.position = mouse_;
      out.push_back(r);
      return true;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      mouse_ = viewport_.to_canvas({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      r.kind = K::PointerMove;
      r.position = mouse_;
      out.push_back(r);
      return true;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      // A flipped wheel reports opposite signs; multiplying by -1 turns them back.
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      r.kind = K::Wheel;
      r.position = mouse_;
      r.wheel = {e.wheel.preciseX * flip, e.wheel.preciseY * flip};
      if (r.wheel.x == 0 && r.wheel.y == 0) return true;
      out.push_back(r);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger positions are 0..1 over the window.
      const Vec2 pixel{e.tfinger.x * viewport_.window.x, e.tfinger.y * viewport_.window.y};
      r.pointer_id = finger_pointer(e.tfinger.fingerId);
      r.position = viewport_.to_canvas(pixel);
      r.kind = e.type == SDL_FINGERDOWN ? K::PointerDown : e.type == SDL_FINGERUP ? K::PointerUp : K::PointerMove;
      // The slot is freed only after the id was read for this release. It is marked rather than
      // erased, since erasing would shift the ids of the fingers behind it.
      if (e.type == SDL_FINGERUP) fingers_[static_cast<std::size_t>(r.pointer_id - kFirstFingerPointer)] = -1;
      out.push_back(r);
      return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      r.key = map_key(e.key.keysym.sym);
      if (r.key == Key::Unknown) return true;
      // Held keys repeat for editing; the back key acts once per press.
      if (e.key.repeat && r.key == Key::Escape) return true;
      r.kind = e.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
      out.push_back(r);
      return true;
    }
    case SDL_TEXTINPUT:
      r.kind = K::Text;
      r.text = e.text.text;
      if (!r.text.empty()) out.push_back(r);
      return true;
    default: return true;
  }
}

}  // namespace engine::sdl
