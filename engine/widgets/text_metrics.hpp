#pragma once
// How big a text is when drawn. Layouts and fitters need a size before anything is rendered, so
// the measure is a replaceable function: the rough default works headless, a backend with real
// fonts installs its own.
#include <functional>
#include <string_view>

#include "engine/math.hpp"

namespace engine {

class TextMetrics {
 public:
  // max_width <= 0 means no wrapping.
  using MeasureFn = std::function<Vec2(std::string_view utf8, float font_size, float max_width)>;

  static Vec2 measure(std::string_view utf8, float font_size, float max_width = 0);
  // An empty function restores the default.
  static void set_measure(MeasureFn fn);

  // The width of one line as it is drawn, for what must meet the drawn glyphs (a text field's
  // caret). Layouts keep the measure above, so they come out the same with and without a
  // backend; a backend that draws text installs this one. The rough width by default.
  using LineWidthFn = std::function<float(std::string_view utf8, float font_size, bool bold)>;
  static float line_width(std::string_view utf8, float font_size, bool bold = false);
  static void set_line_width(LineWidthFn fn);
  // Width of 0.55 em per character, 1.2 em per line; long lines wrap at max_width.
  static Vec2 rough_measure(std::string_view utf8, float font_size, float max_width);
  // Code points in a UTF-8 text (stray continuation bytes are not counted).
  static std::size_t code_points(std::string_view utf8);
};

}  // namespace engine
