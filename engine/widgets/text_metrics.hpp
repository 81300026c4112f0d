#pragma once
// How big a text is when drawn. Layouts and fitters need a size before anything is rendered, so
// the measure is a replaceable function: the rough default works headless, a backend with real
// fonts installs its own.
#include <functional>
#include <string_view>

#include "engine/math.hpp"

namespace engine {

class Text;

class TextMetrics {
 public:
  // max_width <= 0 means no wrapping.
  using MeasureFn = std::function<Vec2(std::string_view utf8, float font_size, float max_width)>;

  static Vec2 measure(std::string_view utf8, float font_size, float max_width = 0);
  // An empty function restores the default.
  static void set_measure(MeasureFn fn);

  // The width of one line as it is drawn, for what must meet the drawn glyphs (a text field's
  // caret, an icon beside its text, a row of texts side by side). A backend that draws text
  // installs it; the measure above by default, so headless layouts stay as they were.
  struct LineFont {
    float font_size = 40;
    bool bold = false;
    int weight = 0;          // 0 takes it from `bold`
    std::string_view face;   // empty for the game face
    bool uppercase = false;
  };
  using LineWidthFn = std::function<float(std::string_view utf8, const LineFont& font)>;
  static float line_width(std::string_view utf8, const LineFont& font);
  static float line_width(std::string_view utf8, float font_size, bool bold = false) {
    return line_width(utf8, LineFont{.font_size = font_size, .bold = bold});
  }
  // A text's lines as shown: in its own face, weight and case (the widest line).
  static float line_width(const Text& text);
  static void set_line_width(LineWidthFn fn);
  // Width of 0.55 em per character, 1.2 em per line; long lines wrap at max_width.
  static Vec2 rough_measure(std::string_view utf8, float font_size, float max_width);
  // Code points in a UTF-8 text (stray continuation bytes are not counted).
  static std::size_t code_points(std::string_view utf8);
};

}  // namespace engine
