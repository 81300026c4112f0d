/*
 * Reads the look from a JSON file into the one shared UiStyle. FromJson copies a base style and
 * overwrites it member by member; Load passes the current style as that base and stores the result
 * only if the text was a JSON object. Values that fail their check are skipped and named in the
 * message, so a non-empty result from Load can still mean that the other values were applied.
 */
#include "ui/ui_style.hpp"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace Varnelo::Utils {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Each pair of digits becomes a channel from 0 to 1, and alpha stays 1 when not given: #FF8000
// gives 1, about 0.502, 0 and 1. The output is written only after all digits pass, so a failed
// parse leaves the old colour, which FromJson relies on.
bool ParseColor(const std::string& text, engine::Color& out) {
  // Both lengths leave an even number of digits after the #, which keeps text[i + 1] in range
  // below.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  float channels[4] = {1, 1, 1, 1};
  for (std::size_t i = 1, k = 0; i < text.size(); i += 2, ++k) {
    const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    channels[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  out = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

// The style is built on the first call, and callers share it by reference, so what Load assigns is
// seen through references already held.
UiStyle& UiStyle::Current() {
  static UiStyle style;
  return style;
}

UiStyle UiStyle::FromJson(const std::string& json_text, const UiStyle& base, std::string* error) {
  UiStyle s = base;
  std::string problems;
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
  const auto doc = nlohmann::json::parse(json_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = "the style is not a JSON object";
    return s;
  }
  auto color = [&](const char* name, engine::Color& field) {
    auto it = doc.find(name);
    if (it == doc.end()) return;
    if (!it->is_string() || !ParseColor(it->get<std::string>(), field)) problems += std::string(" ") + name;
  };
  auto number = [&](const char* name, float& field) {
    auto it = doc.find(name);
    if (it == doc.end()) return;
    // Zero passes; a negative or non-numeric value leaves the field as the base had it.
    if (!it->is_number() || it->get<double>() < 0) {
      problems += std::string(" ") + name;
      return;
    }
    field = it->get<float>();
  };
  color("background", s.background);
  color("panel", s.panel);
  color("panel_outline", s.panel_outline);
  color("primary", s.primary);
  color("primary_text", s.primary_text);
  color("secondary", s.secondary);
  color("secondary_text", s.secondary_text);
  color("text", s.text);
  color("muted_text", s.muted_text);
  color("danger", s.danger);
  color("success", s.success);
  color("gold", s.gold);
  color("silver", s.silver);
  color("bronze", s.bronze);
  color("card", s.card);
  color("card_text", s.card_text);
  color("answer_true", s.answer_true);
  color("answer_false", s.answer_false);
  color("tool_pass", s.tool_pass);
  color("tool_freeze", s.tool_freeze);
  color("tool_show", s.tool_show);
  color("shade", s.shade);
  color("toast_background", s.toast_background);
  color("toast_text", s.toast_text);
  color("button_pressed_tint", s.button_pressed_tint);
  color("button_disabled_tint", s.button_disabled_tint);
  color("credit", s.credit);
  number("corner_radius", s.corner_radius);
  number("button_corner_radius", s.button_corner_radius);
  number("title_size", s.title_size);
  number("body_size", s.body_size);
  number("button_text_size", s.button_text_size);
  number("small_size", s.small_size);
  number("dialog_width", s.dialog_width);
  number("dialog_min_height", s.dialog_min_height);
  number("dialog_padding", s.dialog_padding);
  number("button_height", s.button_height);
  number("button_spacing", s.button_spacing);
  number("toast_width", s.toast_width);
  number("toast_height", s.toast_height);
  number("spinner_size", s.spinner_size);
  // Each collected name brings its own leading space, so none follows the colon.
  if (error) *error = problems.empty() ? std::string() : "bad values kept as built in:" + problems;
  return s;
}

std::string UiStyle::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read the style file " + path;
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  const UiStyle loaded = FromJson(text.str(), Current(), &error);
  // This must match FromJson's message word for word: the comparison alone tells a rejected
  // document from bad members, whose style is still stored.
  if (error == "the style is not a JSON object") return error + " (" + path + ")";
  Current() = loaded;
  return error;
}

}  // namespace Varnelo::Utils
