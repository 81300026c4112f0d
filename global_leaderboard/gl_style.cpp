/*
 * Keeps one shared style and lays JSON values over it. Load passes the current style to FromJson
 * as the base and stores the result, so a key absent from a second file keeps what the first one
 * set. A bad value costs only its own field, while text that is not an object changes nothing.
 */
#include "global_leaderboard/gl_style.hpp"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ui/ui_style.hpp"

namespace Varnelo::GlobalLeaderboard {

GlStyle& GlStyle::Current() {
  static GlStyle style;
  return style;
}

GlStyle GlStyle::FromJson(const std::string& text, const GlStyle& base, std::string* error) {
  GlStyle s = base;
  // With exceptions switched off, broken text comes back as a discarded value.
  const auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (error) *error = "the leaderboard style is not a JSON object";
    return s;
  }
  // Collects the names of refused keys, for example "bad values: row_height gold".
  std::string problems;
  auto color = [&](const char* name, engine::Color& field) {
    auto it = doc.find(name);
    if (it == doc.end()) return;
    if (!it->is_string() || !Utils::ParseColor(it->get<std::string>(), field)) problems += std::string(" ") + name;
  };
  auto number = [&](const char* name, float& field) {
    auto it = doc.find(name);
    if (it == doc.end()) return;
    if (!it->is_number()) problems += std::string(" ") + name;
    else field = it->get<float>();
  };
  auto whole = [&](const char* name, int& field, int low, int high) {
    auto it = doc.find(name);
    if (it == doc.end()) return;
    // The range is checked as long long before the value is narrowed to int. A month of 13 is
    // refused, and so is 12.0, which is not an integer in JSON terms here.
    if (!it->is_number_integer() || it->get<long long>() < low || it->get<long long>() > high)
      problems += std::string(" ") + name;
    else field = it->get<int>();
  };
  number("expanded_y", s.expandedSize);
  number("collapsed_y", s.smallSize);
  number("body_height", s.bodyHeight);
  number("header_height", s.headerHeight);
  number("tabs_height", s.tabsHeight);
  number("filter_height", s.filterHeight);
  number("row_height", s.rowHeight);
  number("row_spacing", s.rowSpacing);
  number("podium_height", s.podiumHeight);
  number("own_row_height", s.ownRowHeight);
  color("row_color", s.transColor);
  color("own_row_color", s.ownRowColor);
  color("filter_back_color", s.filterBackColor);
  color("rank_up_color", s.rankUpColor);
  color("rank_down_color", s.rankDownColor);
  color("gold", s.gold);
  color("silver", s.silver);
  color("bronze", s.bronze);
  whole("calendar_starting_year", s.startingYear, 1970, 9999);
  whole("calendar_starting_month", s.startingMonth, 1, 12);
  if (!problems.empty() && error) *error = "bad values:" + problems;
  return s;
}

std::string GlStyle::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read the leaderboard style " + path;
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  const GlStyle loaded = FromJson(text.str(), Current(), &error);
  // This compares the exact text set in FromJson, so the two strings must change together. Any
  // other error still lets the style be stored, so a non-empty result can mean partly applied.
  if (error == "the leaderboard style is not a JSON object") return error + " (" + path + ")";
  Current() = loaded;
  return error;
}

}  // namespace Varnelo::GlobalLeaderboard
