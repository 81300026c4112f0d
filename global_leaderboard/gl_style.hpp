#pragma once
// The global leaderboard panel's own measures and colours, over the shared palette of UiStyle.
// Read from assets/ui/global_leaderboard.json; anything missing or malformed there keeps its
// built-in value.
#include <string>

#include "engine/math.hpp"

namespace Varnelo::GlobalLeaderboard {

struct GlStyle {
  // The body's y: expanded and collapsed (how far it sits below the screen's bottom edge).
  float expandedSize = 0;
  float smallSize = -1470;
  float bodyHeight = 1730;
  float headerHeight = 250;
  float tabsHeight = 130;
  float filterHeight = 330;
  float rowHeight = 150;
  float rowSpacing = 14;
  float podiumHeight = 560;
  float ownRowHeight = 170;
  engine::Color transColor = engine::Color::hex(0x2B3461);     // list rows
  engine::Color ownRowColor = engine::Color::hex(0x000000);    // the player's own row in the list
  engine::Color filterBackColor = engine::Color::hex(0xA8A8A8);  // tint of the body while filtering
  engine::Color rankUpColor = engine::Color::hex(0x4F9D2B);
  engine::Color rankDownColor = engine::Color::hex(0xCC0000);
  engine::Color gold = engine::Color::hex(0xFFC83D);
  engine::Color silver = engine::Color::hex(0xC9D1E6);
  engine::Color bronze = engine::Color::hex(0xD98A4E);
  // The calendar's first month.
  int startingYear = 2025;
  int startingMonth = 1;

  static GlStyle& Current();
  // Reads a file over the current values; empty on success, else the reason.
  static std::string Load(const std::string& path);
  static GlStyle FromJson(const std::string& text, const GlStyle& base, std::string* error);
};

}  // namespace Varnelo::GlobalLeaderboard
