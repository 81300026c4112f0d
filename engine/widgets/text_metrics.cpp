/*
 * Measures text through functions a backend may install, with a rough estimate by character count
 * when none is set. A line width without its own function falls back to the general measure, so
 * installing only that one still affects both.
 */
#include "engine/widgets/text_metrics.hpp"

#include <cmath>

#include "engine/ui/drawables.hpp"

namespace engine {
namespace {

// A static inside a function is built on first use, so a backend may install its function during
// static initialisation.
TextMetrics::MeasureFn& installed() {
  static TextMetrics::MeasureFn fn;
  return fn;
}

TextMetrics::LineWidthFn& installed_line_width() {
  static TextMetrics::LineWidthFn fn;
  return fn;
}

}  // namespace

std::size_t TextMetrics::code_points(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

Vec2 TextMetrics::rough_measure(std::string_view utf8, float font_size, float max_width) {
  const float char_width = 0.55f * font_size;
  const float line_height = 1.2f * font_size;
  float widest = 0;
  int lines = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = utf8.find('\n', start);
    const auto line = utf8.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const float w = static_cast<float>(code_points(line)) * char_width;
    if (max_width > 0 && w > max_width) {
      lines += static_cast<int>(std::ceil(w / max_width));
      widest = max_width;
    } else {
      lines += 1;
      widest = std::max(widest, w);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {widest, static_cast<float>(lines) * line_height};
}

Vec2 TextMetrics::measure(std::string_view utf8, float font_size, float max_width) {
  if (const auto& fn = installed()) return fn(utf8, font_size, max_width);
  return rough_measure(utf8, font_size, max_width);
}

void TextMetrics::set_measure(MeasureFn fn) { installed() = std::move(fn); }

float TextMetrics::line_width(std::string_view utf8, const LineFont& font) {
  if (const auto& fn = installed_line_width()) return fn(utf8, font);
  // A max_width of 0 turns wrapping off; only the font's size reaches this fallback.
  return measure(utf8, font.font_size, 0).x;
}

float TextMetrics::line_width(const Text& text) {
  return line_width(text.text, LineFont{.font_size = text.font_size, .bold = text.bold, .weight = text.weight,
                                        .face = text.face, .uppercase = text.uppercase});
}

void TextMetrics::set_line_width(LineWidthFn fn) { installed_line_width() = std::move(fn); }

}  // namespace engine
