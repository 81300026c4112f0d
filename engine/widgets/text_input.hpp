#pragma once
// A one-line text field: a click focuses it, typed text goes in at the caret, Backspace and
// Delete remove a character, Left / Right / Home / End move the caret, Return submits. The
// placeholder shows while the field is empty; the caret blinks while it has focus.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/widgets/event.hpp"

namespace engine {

class Node;
class Text;

class TextInput : public Component, public IPointerClickHandler {
 public:
  Text* text_component = nullptr;
  Text* placeholder = nullptr;
  // A thin node moved to the caret's place and shown while focused.
  Node* caret = nullptr;
  // In characters; 0 for no limit.
  std::size_t character_limit = 0;
  bool interactable = true;
  float caret_blink_period = 1.06f;

  Event<const std::string&> on_value_changed;
  // Return pressed while focused.
  Event<const std::string&> on_submit;
  // Focus lost, however it was lost.
  Event<const std::string&> on_end_edit;

  const std::string& text() const { return text_; }
  // Sets the text without telling listeners (as code setting up a panel wants).
  void set_text_without_notify(std::string value);
  void set_text(std::string value);
  std::size_t caret_position() const { return caret_; }  // in characters
  bool focused() const { return focused_; }
  // Focused, or took this frame's keys before Return ended the typing: the keys were the field's.
  bool typing_this_frame() const;
  void activate();
  void deactivate();

  void on_pointer_click(const PointerEvent& e) override;

 protected:
  void start() override { refresh_view(); }
  void on_disable() override;
  void update() override;

 private:
  void insert(const std::string& utf8);
  void refresh_view();
  std::size_t byte_offset(std::size_t chars) const;

  std::string text_;
  std::size_t caret_ = 0;
  bool focused_ = false;
  bool was_pressed_ = false;
  double focus_time_ = 0;
  std::uint64_t keys_frame_ = 0;  // the last frame whose keys the field read, plus one
};

}  // namespace engine
