/*
 * Edits one line of UTF-8 text, with the caret counted in code points and turned into a byte
 * offset just before the string is touched. Each update first settles focus, then applies typed
 * text, then the editing keys, then notifies listeners, and finally redraws through
 * refresh_view(). Text from code and from the keyboard passes the same cleaning and character
 * limit. The caret must stay between 0 and the text's code point count, so each edit moves it
 * along with the text.
 */
#include "engine/widgets/text_input.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_metrics.hpp"

namespace engine {
namespace {

// Keeps printable text on one line: control characters and broken sequences are dropped.
std::string clean(const std::string& in) {
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    const auto c = static_cast<unsigned char>(in[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A stray or cut-off lead byte is skipped alone, so reading resumes at the very next byte and
    // the valid characters after it survive.
    if (len == 0 || i + len > in.size()) { ++i; continue; }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(in[i + k]) & 0xC0) != 0x80) ok = false;
    if (!ok) { ++i; continue; }
    if (!(len == 1 && (c < 0x20 || c == 0x7F))) out.append(in, i, len);
    i += len;
  }
  return out;
}

}  // namespace

// Counts lead bytes until the wanted character starts. In "aéb" the é takes two bytes, so
// character 2 is at byte 3; a count at or past the end gives the string's size.
std::size_t TextInput::byte_offset(std::size_t chars) const {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text_.size(); ++i) {
    if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
      if (seen == chars) return i;
      ++seen;
    }
  }
  return text_.size();
}

void TextInput::set_text_without_notify(std::string value) {
  text_ = clean(value);
  if (character_limit > 0 && TextMetrics::code_points(text_) > character_limit)
    text_.resize(byte_offset(character_limit));
  caret_ = TextMetrics::code_points(text_);
  refresh_view();
}

void TextInput::set_text(std::string value) {
  // Compared after cleaning and cutting, so a value that ends up as the same text raises no event.
  const std::string before = text_;
  set_text_without_notify(std::move(value));
  if (text_ != before) on_value_changed.invoke(text_);
}

void TextInput::activate() {
  if (!interactable || focused_) return;
  focused_ = true;
  focus_time_ = engine().time().unscaled_time;
  caret_ = TextMetrics::code_points(text_);
  refresh_view();
}

void TextInput::deactivate() {
  if (!focused_) return;
  // Cleared before the event, so a listener that calls deactivate() again returns at once.
  focused_ = false;
  refresh_view();
  on_end_edit.invoke(text_);
}

void TextInput::on_pointer_click(const PointerEvent&) { activate(); }

void TextInput::on_disable() {
  if (focused_) deactivate();
}

// Text beyond the limit is cut, not refused: with a limit of 10 and 8 characters present, pasting
// 5 inserts the first 2.
void TextInput::insert(const std::string& utf8) {
  std::string add = clean(utf8);
  if (add.empty()) return;
  if (character_limit > 0) {
    const std::size_t have = TextMetrics::code_points(text_);
    if (have >= character_limit) return;
    const std::size_t room = character_limit - have;
    if (TextMetrics::code_points(add) > room) {
      std::size_t seen = 0, cut = add.size();
      for (std::size_t i = 0; i < add.size(); ++i)
        if ((static_cast<unsigned char>(add[i]) & 0xC0) != 0x80 && seen++ == room) { cut = i; break; }
      add.resize(cut);
    }
  }
  text_.insert(byte_offset(caret_), add);
  caret_ += TextMetrics::code_points(add);
}

// The stored frame is one ahead so that its initial 0 matches no frame, not even frame 0.
bool TextInput::typing_this_frame() const {
  return focused_ || keys_frame_ == engine().time().frame_count + 1;
}

void TextInput::update() {
  Input& in = engine().input();
  // A press anywhere else takes the focus away.
  const bool pressed = in.pointer_pressed();
  // Only the frame in which the press begins counts, so a pointer held down and dragged off the
  // field keeps the focus.
  if (focused_ && pressed && !was_pressed_ && !node().contains_world_point(in.pointer_position())) deactivate();
  was_pressed_ = pressed;
  if (!focused_) return;
  keys_frame_ = engine().time().frame_count + 1;

  const std::string before = text_;
  insert(in.text_this_frame());
  const std::size_t length = TextMetrics::code_points(text_);
  if (in.key_down(Key::Backspace) && caret_ > 0) {
    // Both ends come from byte_offset(), so a multi-byte character is removed whole.
    const std::size_t from = byte_offset(caret_ - 1), to = byte_offset(caret_);
    text_.erase(from, to - from);
    --caret_;
  }
  if (in.key_down(Key::Delete) && caret_ < length) {
    const std::size_t from = byte_offset(caret_), to = byte_offset(caret_ + 1);
    text_.erase(from, to - from);
  }
  if (in.key_down(Key::Left) && caret_ > 0) --caret_;
  if (in.key_down(Key::Right) && caret_ < TextMetrics::code_points(text_)) ++caret_;
  if (in.key_down(Key::Home)) caret_ = 0;
  if (in.key_down(Key::End)) caret_ = TextMetrics::code_points(text_);
  // One event covers all of this frame's edits, and it comes before on_submit so that listeners
  // have the final text first.
  if (text_ != before) on_value_changed.invoke(text_);
  if (in.key_down(Key::Return)) {
    on_submit.invoke(text_);
    deactivate();
    return;
  }
  refresh_view();
}

void TextInput::refresh_view() {
  if (text_component) {
    text_component->text = text_;
    text_component->node().set_active(!text_.empty());
  }
  if (placeholder) placeholder->node().set_active(text_.empty());
  if (!caret) return;
  bool visible = focused_;
  if (visible && caret_blink_period > 0) {
    const double since = engine().time().unscaled_time - focus_time_;
    // Visible for the first half of each period counted from the moment of focus, so the caret
    // shows as soon as the field is activated.
    visible = std::fmod(since, static_cast<double>(caret_blink_period)) < caret_blink_period / 2;
  }
  caret->set_active(visible);
  if (text_component) {
    // The caret sits after the measured prefix, from the text's aligned start, on the text's
    // middle line. The point is taken in the text's own space and carried over to the caret's
    // parent, so neither node's pivot nor anchors move it off the line.
    const float size = text_component->font_size;
    const bool bold = text_component->bold;
    const float prefix = TextMetrics::line_width(std::string_view(text_).substr(0, byte_offset(caret_)), size, bold);
    const float whole = TextMetrics::line_width(text_, size, bold);
    const Rect box = text_component->node().rect();
    float start = box.min.x;
    if (text_component->align == HAlign::Center) start = box.min.x + (box.size.x - whole) / 2;
    else if (text_component->align == HAlign::Right) start = box.min.x + box.size.x - whole;
    const Vec2 local{start + prefix, box.min.y + box.size.y / 2};
    const Vec2 world = text_component->node().local_to_world().apply(local);
    Node* parent = caret->parent();
    const Vec2 target = parent ? parent->world_to_local(world) : world;
    // The caret's own centre goes there, whatever its pivot.
    const Rect own = caret->rect();
    const Vec2 centre_offset = own.min + own.size * 0.5f;
    caret->set_local_position(target - centre_offset.scaled(caret->scale()));
  }
}

}  // namespace engine
