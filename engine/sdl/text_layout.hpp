#pragma once
// Text shaping for SDL2_ttf, which has no font fallback: the text is split into runs by the font
// that has their glyphs (the main face first, then the CJK fallback), wrapped into lines and
// drawn on a shared baseline.
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/system_paths.hpp"
#include "engine/ui/drawables.hpp"

namespace engine::sdl {

std::u32string utf8_to_u32(std::string_view text);
std::string u32_to_utf8(std::u32string_view text);
// Upper case for Latin, Greek and Cyrillic letters; everything else unchanged.
std::u32string to_upper(std::u32string text);

// Icon: the icon font, used for private-use code points (the icon font's own code points).
enum class Face { Regular, Bold, Fallback, Icon };

// The fonts text is drawn with, opened per pixel size on demand.
class FontSet {
 public:
  struct Paths {
    std::string regular = system_paths::kRegularFont.path;
    std::string bold = system_paths::kBoldFont.path;
    std::string fallback = system_paths::kFallbackFont.path;
    std::string icon = system_paths::kIconFont.path;
  };
  FontSet() : FontSet(Paths{}) {}
  explicit FontSet(Paths paths);
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // nullptr when the file cannot be opened (reported once).
  TTF_Font* font(Face face, int pixel_size);
  // When false, fallback is not used: every glyph comes from the main face.
  void set_fallback_enabled(bool enabled) { fallback_enabled_ = enabled; }
  bool fallback_enabled() const { return fallback_enabled_; }

 private:
  Paths paths_;
  std::map<std::pair<Face, int>, TTF_Font*> open_;
  std::vector<std::pair<Face, int>> order_;  // least recently used first, to bound the open fonts
  bool warned_[4] = {false, false, false, false};
  bool fallback_enabled_ = true;
};

struct TextStyle {
  int pixel_size = 16;
  bool bold = false;
  bool uppercase = false;
  bool wrap = true;
  int max_width = 0;  // pixels; 0 = no limit
  HAlign align = HAlign::Left;
};

struct TextRun {
  Face face = Face::Regular;
  std::string utf8;
  int x = 0;  // pixels from the line's left
  int width = 0;
};

struct TextLine {
  std::vector<TextRun> runs;
  int width = 0;
  int ascent = 0;
  int height = 0;
  int y = 0;  // top of the line in the block
  int x = 0;  // the line's offset inside the block, for alignment
};

struct TextBlock {
  std::vector<TextLine> lines;
  int width = 0;
  int height = 0;
};

TextBlock layout_text(FontSet& fonts, std::string_view utf8, const TextStyle& style);

// White text with alpha coverage, ready to be tinted; nullptr for empty text.
SDL_Surface* render_text(FontSet& fonts, const TextBlock& block, const TextStyle& style);

}  // namespace engine::sdl
