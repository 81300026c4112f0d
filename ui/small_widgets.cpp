/*
 * Implements the small shared widgets and the line balancer for texts. A click on a ClickableLink
 * is turned into the text's local space, matched to a line and a character by measuring, then
 * looked up in the link spans that parse_links cut from the tagged text. Those spans count code
 * points, not bytes, so the hit test has to count in the same way. Rotator passes its angle on
 * through a static, and BalancedLines searches for a width by running WrapWords repeatedly.
 */
#include "ui/small_widgets.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/platform/url_opener.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/graphic.hpp"
#include "engine/widgets/text_metrics.hpp"
#include "core/logger/my_logger.hpp"

namespace Varnelo::Utils {

using Network::MyLogger;

// ---- MultiImageButton

const std::vector<engine::Component*>& MultiImageButton::Graphics() {
  // A flag rather than a test for an empty list, so a button without graphics is not searched
  // again. Children added after the first call are not picked up.
  if (!m_filled) {
    m_filled = true;
    engine::Node& root = target_graphic ? target_graphic->node() : node();
    m_graphics = engine::graphics_in_children(root);
  }
  return m_graphics;
}

void MultiImageButton::start() {
  m_started = true;
  // Transitions that came before start were dropped by do_state_transition, so the colours are
  // brought up to date here.
  apply_colors_now();
}

std::vector<engine::Component*> MultiImageButton::tint_targets() { return Graphics(); }

void MultiImageButton::do_state_transition(engine::SelectionState state, bool instant) {
  if (transition != engine::Transition::ColorTint) {
    MyLogger::LogError("MultiImageButton supports only the colour-tint transition (" + node().path() + ")");
    return;
  }
  if (!m_started || !node().active_in_hierarchy()) return;
  engine::Button::do_state_transition(state, instant);
}

// ---- ClickableLink

namespace {

struct LinkSpan {
  std::size_t begin = 0, end = 0;  // in visible characters
  std::string id;
};

// Strips the tags and records where each link's words lie, as half-open ranges. `Read
// <link="u">terms</link>` gives the visible text "Read terms" and the span 5 to 10 with id "u". An
// opening tag that is never closed yields no span, though the tag itself is still removed; a stray
// closing tag stays in the text.
std::vector<LinkSpan> parse_links(const std::string& marked, std::string* visible) {
  std::vector<LinkSpan> spans;
  std::string out;
  std::size_t chars = 0, i = 0;
  LinkSpan open;
  bool in_link = false;
  while (i < marked.size()) {
    if (marked.compare(i, 7, "<link=\"") == 0) {
      const std::size_t close = marked.find("\">", i + 7);
      if (close != std::string::npos) {
        open = {chars, chars, marked.substr(i + 7, close - i - 7)};
        in_link = true;
        i = close + 2;
        continue;
      }
    }
    if (in_link && marked.compare(i, 7, "</link>") == 0) {
      open.end = chars;
      spans.push_back(open);
      in_link = false;
      i += 7;
      continue;
    }
    const auto c = static_cast<unsigned char>(marked[i]);
    // Counts a character at its first byte; UTF-8 continuation bytes are copied without being
    // counted.
    if ((c & 0xC0) != 0x80) ++chars;
    out += marked[i];
    ++i;
  }
  if (visible) *visible = out;
  return spans;
}

}  // namespace

std::string ClickableLink::VisibleText(const std::string& marked) {
  std::string visible;
  parse_links(marked, &visible);
  return visible;
}

void ClickableLink::awake() {
  if (!text) text = get_component<engine::Text>();
  if (!OpenUrl) OpenUrl = [](const std::string& address) { return engine::UrlOpener().open(address); };
}

std::string ClickableLink::FindLinkAt(engine::Vec2 local) const {
  if (!text) return {};
  std::string visible;
  const auto spans = parse_links(text->text, &visible);
  if (spans.empty()) return {};
  // Lines as the measure lays them out, each aligned in the node's rectangle.
  const engine::Rect r = text->node().rect();
  const float line_height = engine::TextMetrics::measure("X", text->font_size).y;
  const engine::Vec2 whole = engine::TextMetrics::measure(visible, text->font_size);
  // The y axis points up, so `top` is the upper edge of the text block and lines are counted
  // downwards from it.
  float top = r.max().y;
  if (text->valign == engine::VAlign::Middle) top = r.center().y + whole.y / 2;
  else if (text->valign == engine::VAlign::Bottom) top = r.min.y + whole.y;
  if (line_height <= 0 || local.y > top) return {};
  // The check above keeps this from being negative, which the unsigned cast needs. With top 100,
  // line height 20 and y 65, 35 / 20 is 1.75 and so index 1, the second line.
  const auto line_index = static_cast<std::size_t>((top - local.y) / line_height);
  std::size_t start = 0, chars_before = 0;
  for (std::size_t l = 0; l < line_index; ++l) {
    const std::size_t nl = visible.find('\n', start);
    if (nl == std::string::npos) return {};
    // The added 1 is the line break itself, which parse_links counted as a character.
    chars_before += engine::TextMetrics::code_points(std::string_view(visible).substr(start, nl - start)) + 1;
    start = nl + 1;
  }
  // On the last line find returns npos, and substr cuts the huge length down to what is left.
  const std::string_view line = std::string_view(visible).substr(start, visible.find('\n', start) - start);
  const float line_width = engine::TextMetrics::measure(line, text->font_size).x;
  float left = r.min.x;
  if (text->align == engine::HAlign::Center) left = r.center().x - line_width / 2;
  else if (text->align == engine::HAlign::Right) left = r.max().x - line_width;
  if (local.x < left || local.x > left + line_width) return {};
  // Walk the characters to find the one under the point.
  std::size_t byte = 0, index = 0;
  float x = left;
  while (byte < line.size()) {
    std::size_t len = 1;
    while (byte + len < line.size() && (static_cast<unsigned char>(line[byte + len]) & 0xC0) == 0x80) ++len;
    const float w = engine::TextMetrics::measure(line.substr(byte, len), text->font_size).x;
    // A point exactly on the edge between two characters belongs to the left one.
    if (local.x <= x + w) break;
    x += w;
    byte += len;
    ++index;
  }
  const std::size_t at = chars_before + index;
  for (const auto& s : spans)
    if (at >= s.begin && at < s.end) return s.id;
  return {};
}

void ClickableLink::on_pointer_click(const engine::PointerEvent& e) {
  if (!text) return;
  const std::string id = FindLinkAt(text->node().world_to_local(e.position));
  // An empty id stands for a miss, so a link written with an empty address does nothing either.
  if (id.empty() || !OpenUrl) return;
  if (!OpenUrl(id)) MyLogger::LogWarning("The link could not be opened: " + id);
}

// ---- ShowVersionNumber

void ShowVersionNumber::start() {
  if (!versionNumberText) versionNumberText = get_component<engine::Text>();
  if (versionNumberText) versionNumberText->text = "Version No " + versionNumber;
}

// ---- Rotator

void Rotator::start() { angles_ = CurrentRotation; }

void Rotator::update() {
  const float dt = engine().time().delta_time;
  // Keeps angles from 0 up to 360, since a sum that grew for hours would lose float precision. At
  // speed 360 on axis z = -1, a quarter second takes 0 to -90, which becomes 270.
  auto wrap = [](float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
  };
  angles_ = {wrap(angles_.x + speed * dt * axis.x), wrap(angles_.y + speed * dt * axis.y),
             wrap(angles_.z + speed * dt * axis.z)};
  // The node turns about z alone; x and y are merely carried along in the shared rotation.
  node().set_rotation(angles_.z);
  CurrentRotation = angles_;
}

namespace {

// Greedy lines at `width`, as the renderer wraps them: a word goes to the next line when it
// would pass the width, and a word wider than the width stands on a line of its own.
std::vector<std::string> WrapWords(std::string_view text, float size, bool bold, float width) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The test is <= so that an empty text, or one ending in a line break, still yields its empty
  // last line.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view para = text.substr(start, end - start);
    std::string line;
    std::size_t at = 0;
    while (at <= para.size()) {
      std::size_t space = para.find(' ', at);
      if (space == std::string_view::npos) space = para.size();
      const std::string_view word = para.substr(at, space - at);
      at = space + 1;
      // Leading, trailing and repeated spaces give empty words, which are dropped here.
      if (word.empty()) continue;
      std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
      if (!line.empty() && engine::TextMetrics::line_width(longer, size, bold) > width) {
        lines.push_back(std::move(line));
        line = std::string(word);
      } else {
        line = std::move(longer);
      }
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string BalancedLines(std::string_view text, float font_size, bool bold, float max_width) {
  if (text.find(' ') == std::string_view::npos || font_size <= 0 || max_width <= 0) return std::string(text);
  // Drawn at another scale a line's glyphs come out a few per cent wider or narrower than this
  // measure; a line that all but fills the box would wrap at one size and not at another, so the
  // lines keep that much clear of the edge.
  const float usable = max_width * 0.96f;
  const std::size_t count = WrapWords(text, font_size, bold, usable).size();
  std::size_t paragraphs = 1;
  for (char c : text) paragraphs += c == '\n';
  // No paragraph wraps, so the text goes back untouched, with its repeated spaces kept.
  if (count <= paragraphs) return std::string(text);
  // The narrowest width that keeps the same number of lines evens them out.
  float lo = 0, hi = usable;
  // Halves the range while `hi` stays a width known to keep the line count, which is why the final
  // wrap uses `hi` and not the middle. For max_width 1000 the search starts at 960 and is within
  // half a unit after 11 rounds.
  for (int i = 0; i < 24 && hi - lo > 0.5f; ++i) {
    const float mid = (lo + hi) * 0.5f;
    (WrapWords(text, font_size, bold, mid).size() <= count ? hi : lo) = mid;
  }
  std::string out;
  for (const std::string& line : WrapWords(text, font_size, bold, hi)) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

}  // namespace Varnelo::Utils
