#pragma once
// Text shaping for SDL2_ttf, which has no font fallback: the text is split into runs by the font
// that has their glyphs (the style's face at its weight, then the CJK face of the same weight,
// then the icon font), wrapped into lines and drawn on a shared baseline.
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

// A face of a FontSet: an index into its table, -1 for none.
using Face = int;
inline constexpr Face kNoFace = -1;

// The faces text is drawn with, opened per pixel size on demand. No one opens a font by path:
// the faces come from the table of system paths, or from a table of the caller's own (tests).
class FontSet {
 public:
  FontSet();
  explicit FontSet(std::vector<SystemFace> faces);
  ~FontSet();
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;

  // The face of `family` nearest to `weight` that opens: heavier weights look further up first,
  // lighter ones further down, 400 and 500 take each other first. A face whose file is missing is
  // reported once with its package and passed over for the next. kNoFace when none opens.
  Face pick(std::string_view family, int weight, int pixel_size);
  const SystemFace& face(Face face) const { return faces_[static_cast<std::size_t>(face)]; }
  // nullptr when the face's file cannot be opened (reported once).
  TTF_Font* font(Face face, int pixel_size);
  // The widest digit's advance: every digit is set in it (tabular figures).
  int figure_width(Face face, int pixel_size);
  // When false, fallback is not used: every glyph comes from the main face.
  void set_fallback_enabled(bool enabled) { fallback_enabled_ = enabled; }
  bool fallback_enabled() const { return fallback_enabled_; }

 private:
  std::vector<SystemFace> faces_;
  std::vector<bool> broken_;  // a file that did not open once is not tried again
  struct MappedFile {
    void* data = nullptr;
    std::size_t size = 0;
  };
  std::vector<MappedFile> files_;  // each face's file, mapped once for all its sizes
  SDL_RWops* open_file(Face face);
  std::map<std::pair<Face, int>, TTF_Font*> open_;
  std::vector<std::pair<Face, int>> order_;  // least recently used first, to bound the open fonts
  std::map<std::pair<Face, int>, int> figure_widths_;
  bool fallback_enabled_ = true;
};

struct TextStyle {
  int pixel_size = 16;
  bool bold = false;
  int weight = 0;    // 100-900; 0 takes it from `bold` (700, else 400)
  std::string face;  // a family of the font set; empty for the game face
  bool uppercase = false;
  bool wrap = true;
  int max_width = 0;  // pixels; 0 = no limit
  HAlign align = HAlign::Left;
};

int weight_of(const TextStyle& style);

struct TextRun {
  Face face = kNoFace;
  std::string utf8;
  int x = 0;  // pixels from the line's left
  int width = 0;
  bool figure = false;  // one digit, centred in the figure width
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
