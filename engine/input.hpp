#pragma once
// Input routing. Backends (SDL2, headless) push raw pointer, wheel, key and text events; each
// frame the router turns them into press, click, begin drag, drag and end drag, and delivers
// them to the top-most node under the pointer that handles them (bubbling up to its ancestors).
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/math.hpp"

namespace engine {

class Engine;
class Node;

struct PointerEvent {
  Vec2 position;        // canvas units, origin at the centre, y up
  Vec2 delta;           // since the previous event of this pointer
  Vec2 press_position;  // where the pointer went down
  int pointer_id = 0;
  Node* target = nullptr;  // the node whose handler receives the event
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void on_pointer_down(const PointerEvent& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void on_pointer_up(const PointerEvent& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void on_pointer_click(const PointerEvent& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void on_begin_drag(const PointerEvent& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void on_drag(const PointerEvent& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void on_end_drag(const PointerEvent& e) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void on_scroll(const PointerEvent& e, Vec2 wheel) = 0;
};
// A drawn element that catches the pointer even without handlers (a panel blocks what is below).
class IRaycastTarget {
 public:
  virtual ~IRaycastTarget() = default;
  virtual bool raycast_target() const = 0;
};

enum class Key : std::int32_t {
  Unknown = 0, Escape, Return, Backspace, Delete, Tab, Left, Right, Up, Down, Home, End, Space,
  // Letters that games bind (the game's WASD).
  A, D, S, W,
  F3,  // the connection overlay
  F5,  // layouts read again (a build tree)
};

struct RawInput {
  enum class Kind : std::uint8_t { PointerDown, PointerMove, PointerUp, Wheel, KeyDown, KeyUp, Text, Focus };
  Kind kind = Kind::PointerMove;
  int pointer_id = 0;
  Vec2 position;
  Vec2 wheel;
  Key key = Key::Unknown;
  std::string text;
  bool focused = false;
};

class Input {
 public:
  explicit Input(Engine& engine) : engine_(engine) {}

  // Thread: main. Backends call these while polling; events are routed in the input phase.
  void push(RawInput event) { queue_.push_back(std::move(event)); }

  // The top-most hit node under a canvas point, or nullptr.
  Node* raycast(Vec2 position) const;

  bool key_down(Key key) const { return keys_down_.count(key) != 0; }  // this frame
  bool key_held(Key key) const { return keys_held_.count(key) != 0; }
  const std::string& text_this_frame() const { return text_; }
  bool pointer_pressed(int id = 0) const;
  Vec2 pointer_position() const { return last_position_; }
  // Canvas distance a pointer must travel before a press becomes a drag.
  float drag_threshold = 12.0f;

  void process();    // the input phase
  void end_frame();  // clears this frame's key and text state

 private:
  struct Pointer {
    Vec2 press_position, last_position;
    std::weak_ptr<Node> hit, press_target, drag_target, click_target;
    bool dragging = false;
  };
  void route(const RawInput& e);

  Engine& engine_;
  std::vector<RawInput> queue_;
  std::unordered_map<int, Pointer> pointers_;
  std::unordered_set<Key> keys_down_, keys_held_;
  std::string text_;
  Vec2 last_position_;
};

}  // namespace engine
