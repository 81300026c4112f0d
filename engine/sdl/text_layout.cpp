#include "engine/sdl/text_layout.hpp"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/console.hpp"

namespace engine::sdl {

namespace {

constexpr std::size_t kMaxOpenFonts = 48;

// A line may break before and after each of these characters, as such scripts are written without
// spaces. The ideographic space 0x3000 falls in the first range too, so segment tests for spaces
// first.
bool is_cjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// The no-break space is not in the list, so it stays inside a word and holds its two halves
// together.
bool is_space(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }
// The icon font puts its glyphs in the Basic Multilingual Plane's private-use area.
bool is_private_use(char32_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// Digits take one width each, as tabular figures do, so that a ticking clock or a counting score
// does not shift sideways: the game face's own figures are proportional, and SDL2_ttf cannot
// switch on its tabular ones.
bool is_figure(char32_t c) { return c >= '0' && c <= '9'; }

struct Piece {
  Face face;
  std::u32string text;
  bool figure = false;  // one digit, drawn centred in the figure width
};

struct Segment {
  std::vector<Piece> pieces;
  bool space = false;
  int width = 0;
};

// A missing font or a failed measurement counts as zero width, so layout goes on without it.
int measure(FontSet& fonts, Face face, int size, std::u32string_view text) {
  TTF_Font* f = fonts.font(face, size);
  if (!f || text.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, u32_to_utf8(text).c_str(), &w, &h) != 0) return 0;
  return w;
}

void measure(FontSet& fonts, int size, Segment& s) {
  s.width = 0;
  for (const auto& p : s.pieces)
    s.width += p.figure ? fonts.figure_width(p.face, size) : measure(fonts, p.face, size, p.text);
}

void append(Segment& s, Face face, char32_t c, bool figure = false) {
  if (s.pieces.empty() || s.pieces.back().face != face || figure || s.pieces.back().figure)
    s.pieces.push_back({face, {}, figure});
  s.pieces.back().text.push_back(c);
}

// The faces a layout draws with, picked once for the whole text; the fallbacks only when a
// character needs them, since opening the CJK collection at every new size is costly.
struct Faces {
  Face main = kNoFace;
  Face cjk = kNoFace;
  Face icons = kNoFace;
  bool cjk_picked = false;
  bool icons_picked = false;
  int weight = 400;

  Face fallback(FontSet& fonts, int pixel_size) {
    if (!cjk_picked && fonts.fallback_enabled()) cjk = fonts.pick(system_paths::kCjkFamily, weight, pixel_size);
    cjk_picked = true;
    return cjk;
  }
  Face icon(FontSet& fonts, int pixel_size) {
    if (!icons_picked) icons = fonts.pick(system_paths::kIconFamily, 400, pixel_size);
    icons_picked = true;
    return icons;
  }
};

Faces pick_faces(FontSet& fonts, const TextStyle& style) {
  Faces f;
  f.weight = weight_of(style);
  f.main = fonts.pick(style.face.empty() ? system_paths::kGameFamily : std::string_view(style.face), f.weight,
                      style.pixel_size);
  // Without the game face the CJK face, which has Latin too, draws everything.
  if (f.main == kNoFace) f.main = f.fallback(fonts, style.pixel_size);
  return f;
}

// A paragraph as segments between which a line may break.
std::vector<Segment> segment(FontSet& fonts, Faces& faces, std::u32string_view text, const TextStyle& style) {
  const Face main = faces.main;
  TTF_Font* main_font = fonts.font(main, style.pixel_size);
  std::vector<Segment> out;
  Segment current;
  auto close = [&] {
    if (!current.pieces.empty()) out.push_back(std::move(current));
    current = Segment{};
  };
  for (char32_t c : text) {
    Face face = main;
    if (is_private_use(c)) {
      const Face icons = faces.icon(fonts, style.pixel_size);
      TTF_Font* icon_font = fonts.font(icons, style.pixel_size);
      if (icon_font && TTF_GlyphIsProvided32(icon_font, c)) face = icons;
    } else if (main_font && !is_space(c) && !TTF_GlyphIsProvided32(main_font, c)) {
      const Face cjk = faces.fallback(fonts, style.pixel_size);
      TTF_Font* fallback = cjk != main ? fonts.font(cjk, style.pixel_size) : nullptr;
      if (fallback && TTF_GlyphIsProvided32(fallback, c)) face = cjk;
    }
    if (is_space(c)) {
      if (!current.space) close();
      current.space = true;
      append(current, main, c);
    } else if (is_cjk(c)) {
      close();
      append(current, face, c);
      close();
    } else {
      if (current.space) close();
      append(current, face, c, face == main && is_figure(c));
    }
  }
  close();
  for (auto& s : out) measure(fonts, style.pixel_size, s);
  if (!style.wrap || style.max_width <= 0) return out;
  // A word wider than the line breaks between its letters.
  std::vector<Segment> split;
  for (auto& s : out) {
    if (s.space || s.width <= style.max_width) {
      split.push_back(std::move(s));
      continue;
    }
    for (const auto& p : s.pieces)
      for (char32_t c : p.text) {
        Segment one;
        append(one, p.face, c, p.figure);
        measure(fonts, style.pixel_size, one);
        split.push_back(std::move(one));
      }
  }
  return split;
}

void finish_line(FontSet& fonts, Face main, const TextStyle& style, const std::vector<const Segment*>& segs,
                 TextLine& line) {
  // Trailing spaces take no room at a line's end.
  std::size_t end = segs.size();
  while (end > 0 && segs[end - 1]->space) --end;
  for (std::size_t i = 0; i < end; ++i)
    for (const auto& p : segs[i]->pieces) {
      if (line.runs.empty() || line.runs.back().face != p.face || p.figure || line.runs.back().figure)
        line.runs.push_back({p.face, {}, 0, 0, p.figure});
      line.runs.back().utf8 += u32_to_utf8(p.text);
    }
  int x = 0, ascent = 0, descent = 0, skip = 0;
  auto metrics = [&](Face face) {
    if (TTF_Font* f = fonts.font(face, style.pixel_size)) {
      ascent = std::max(ascent, TTF_FontAscent(f));
      descent = std::max(descent, -TTF_FontDescent(f));
      skip = std::max(skip, TTF_FontLineSkip(f));
    }
  };
  metrics(main);
  for (auto& run : line.runs) {
    run.x = x;
    TTF_Font* f = fonts.font(run.face, style.pixel_size);
    int w = 0, h = 0;
    if (run.figure) run.width = fonts.figure_width(run.face, style.pixel_size);
    else if (f && TTF_SizeUTF8(f, run.utf8.c_str(), &w, &h) == 0) run.width = w;
    x += run.width;
    if (run.face != main) metrics(run.face);
  }
  line.width = x;
  line.ascent = ascent;
  line.height = std::max(skip, ascent + descent);
}

}  // namespace

// Bad input is not refused: each byte that cannot start or complete a character becomes U+FFFD.
std::u32string utf8_to_u32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t c = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);  // a stray byte
      ++i;
      continue;
    }
    // The whole sequence must fit in the string. The bytes E2 82 AC give 0x02, then 0x82, then
    // 0x20AC.
    bool ok = i + static_cast<std::size_t>(extra) < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto nb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((nb & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (nb & 0x3F);
    }
    if (!ok || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // Moves on by one byte, not by the whole sequence, so a valid character right after a broken
      // one is not lost. E2 82 at the end of the text gives two replacement characters.
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

std::string u32_to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // The top bits of the first byte tell the length, and each following byte carries six bits:
      // 0x20AC splits into E2 82 AC.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Maps one character to one character, so the length stays the same; the German sharp s is left as
// it is.
std::u32string to_upper(std::u32string text) {
  for (char32_t& c : text) {
    if (c >= 'a' && c <= 'z') c -= 0x20;
    else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 0x20;           // Latin-1
    else if (c == 0xFF) c = 0x178;
    else if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
      // Latin Extended-A pairs: even upper, odd lower, except the stretch 0x139..0x148 and 0x179..0x17E.
      const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
      // The lower-case letter sits one above its capital in both layouts: 0x101 becomes 0x100, and
      // 0x13A becomes 0x139.
      if (odd_upper ? (c % 2 == 0) : (c % 2 == 1)) c -= 1;
    }
    else if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) c -= 0x20;         // Greek
    else if (c == 0x3C2) c = 0x3A3;
    else if (c >= 0x430 && c <= 0x44F) c -= 0x20;                       // Cyrillic
    else if (c >= 0x450 && c <= 0x45F) c -= 0x50;
    else if (c >= 0x460 && c <= 0x4FF && c % 2 == 1 && !(c >= 0x482 && c <= 0x489)) c -= 1;
  }
  return text;
}

int weight_of(const TextStyle& style) {
  if (style.weight > 0) return std::clamp(style.weight, 1, 1000);
  return style.bold ? 700 : 400;
}

FontSet::FontSet() : FontSet(std::vector<SystemFace>(std::begin(system_paths::kFaces), std::end(system_paths::kFaces))) {}

FontSet::FontSet(std::vector<SystemFace> faces)
    : faces_(std::move(faces)), broken_(faces_.size(), false), files_(faces_.size()) {
  if (!TTF_WasInit() && TTF_Init() != 0) Console::error(std::string("Text rendering unavailable: ") + TTF_GetError());
}

FontSet::~FontSet() {
  for (auto& [key, f] : open_)
    if (f) TTF_CloseFont(f);
  for (auto& m : files_)
    if (m.data) munmap(m.data, m.size);
}

SDL_RWops* FontSet::open_file(Face face) {
  // The faces are read through a map of the file: FreeType reads a CFF face, the CJK collection
  // above all, in many small pieces, each a seek and a read when it goes through a file handle.
  MappedFile& m = files_[static_cast<std::size_t>(face)];
  if (!m.data) {
    const int fd = ::open(faces_[static_cast<std::size_t>(face)].file.path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
      void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (p != MAP_FAILED) m = {p, static_cast<std::size_t>(st.st_size)};
    }
    ::close(fd);
    if (!m.data) return nullptr;
  }
  return SDL_RWFromConstMem(m.data, static_cast<int>(std::min<std::size_t>(m.size, 0x7FFFFFFF)));
}

Face FontSet::pick(std::string_view family, int weight, int pixel_size) {
  // The usual weight matching: 400 looks at 500 first and 500 at 400, then lighter weights
  // downwards and heavier ones upwards; below 400 lighter first, above 500 heavier first.
  auto rank = [weight](int w) {
    const int d = std::abs(w - weight);
    const bool lighter = w < weight;
    if (weight >= 400 && weight <= 500) {
      if (w >= weight && w <= 500) return d;
      return lighter ? 1000 + d : 2000 + d;
    }
    if (weight < 400) return lighter || w == weight ? d : 1000 + d;
    return !lighter ? d : 1000 + d;
  };
  std::vector<Face> candidates;
  for (std::size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i].family == family) candidates.push_back(static_cast<Face>(i));
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](Face a, Face b) { return rank(face(a).weight) < rank(face(b).weight); });
  for (Face f : candidates)
    if (font(f, pixel_size)) return f;
  return kNoFace;
}

TTF_Font* FontSet::font(Face face, int pixel_size) {
  if (face < 0 || static_cast<std::size_t>(face) >= faces_.size() || broken_[static_cast<std::size_t>(face)])
    return nullptr;
  pixel_size = std::clamp(pixel_size, 1, 1024);
  const auto key = std::make_pair(face, pixel_size);
  if (auto it = open_.find(key); it != open_.end()) {
    // Least recently used goes first: a font in use by the text being laid out is never the one
    // closed when that text opens another.
    const auto at = std::find(order_.begin(), order_.end(), key);
    if (at != order_.end()) std::rotate(at, at + 1, order_.end());
    return it->second;
  }
  const SystemResource& file = faces_[static_cast<std::size_t>(face)].file;
  if (!TTF_WasInit()) return nullptr;
  SDL_RWops* rw = open_file(face);
  TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixel_size) : nullptr;
  if (!f) {
    broken_[static_cast<std::size_t>(face)] = true;
    // A face that is not there is named with the package that brings it.
    if (check_system_resource(file))
      Console::warning(std::string("Font could not be opened: ") + file.path + " (" + TTF_GetError() + ")");
    return nullptr;
  }
  // Sizes that animate would open a font per frame: keep only the most recent ones.
  if (order_.size() >= kMaxOpenFonts) {
    const auto oldest = order_.front();
    order_.erase(order_.begin());
    TTF_CloseFont(open_[oldest]);
    open_.erase(oldest);
  }
  open_[key] = f;
  order_.push_back(key);
  return f;
}

int FontSet::figure_width(Face face, int pixel_size) {
  const auto key = std::make_pair(face, pixel_size);
  if (auto it = figure_widths_.find(key); it != figure_widths_.end()) return it->second;
  int widest = 0;
  if (TTF_Font* f = font(face, pixel_size))
    for (char digit = '0'; digit <= '9'; ++digit) {
      const char text[2] = {digit, 0};
      int w = 0, h = 0;
      if (TTF_SizeUTF8(f, text, &w, &h) == 0) widest = std::max(widest, w);
    }
  if (figure_widths_.size() > 4 * kMaxOpenFonts) figure_widths_.clear();
  figure_widths_[key] = widest;
  return widest;
}

TextBlock layout_text(FontSet& fonts, std::string_view utf8, const TextStyle& style) {
  std::u32string text = utf8_to_u32(utf8);
  if (style.uppercase) text = to_upper(std::move(text));
  TextBlock block;
  Faces faces = pick_faces(fonts, style);
  std::size_t start = 0;
  int y = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(U'\n', start);
    if (end == std::u32string::npos) end = text.size();
    std::u32string_view para(text.data() + start, end - start);
    if (!para.empty() && para.back() == U'\r') para.remove_suffix(1);
    const auto segs = segment(fonts, faces, para, style);
    std::vector<std::vector<const Segment*>> lines(1);
    int width = 0;
    for (const auto& s : segs) {
      auto& line = lines.back();
      const bool has_ink = std::any_of(line.begin(), line.end(), [](const Segment* p) { return !p->space; });
      if (style.wrap && style.max_width > 0 && !s.space && has_ink && width + s.width > style.max_width) {
        lines.emplace_back();
        width = 0;
      }
      // A wrapped line starts with its first word, not with the spaces before it.
      if (s.space && lines.size() > 1 && lines.back().empty()) continue;
      lines.back().push_back(&s);
      width += s.width;
    }
    for (const auto& segs_of_line : lines) {
      TextLine line;
      finish_line(fonts, faces.main, style, segs_of_line, line);
      line.y = y;
      y += line.height;
      block.width = std::max(block.width, line.width);
      block.lines.push_back(std::move(line));
    }
    start = end + 1;
  }
  block.height = y;
  for (auto& line : block.lines) {
    if (style.align == HAlign::Center) line.x = (block.width - line.width) / 2;
    else if (style.align == HAlign::Right) line.x = block.width - line.width;
  }
  return block;
}

SDL_Surface* render_text(FontSet& fonts, const TextBlock& block, const TextStyle& style) {
  if (block.width <= 0 || block.height <= 0) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, block.width, block.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  SDL_FillRect(out, nullptr, 0);
  const SDL_Color white{255, 255, 255, 255};
  for (const auto& line : block.lines)
    for (const auto& run : line.runs) {
      TTF_Font* f = fonts.font(run.face, style.pixel_size);
      if (!f || run.utf8.empty()) continue;
      SDL_Surface* glyphs = TTF_RenderUTF8_Blended(f, run.utf8.c_str(), white);
      if (!glyphs) continue;
      // Every run sits on the line's baseline, whatever its font's ascent.
      SDL_Rect dst{line.x + run.x, line.y + line.ascent - TTF_FontAscent(f), glyphs->w, glyphs->h};
      if (run.figure) dst.x += (run.width - glyphs->w) / 2;
      SDL_SetSurfaceBlendMode(glyphs, SDL_BLENDMODE_BLEND);
      SDL_BlitSurface(glyphs, nullptr, out, &dst);
      SDL_FreeSurface(glyphs);
    }
  // Blending onto a clear surface darkens the edges; the text is tinted later, so keep it white.
  SDL_LockSurface(out);
  for (int y = 0; y < out->h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(out->pixels) + static_cast<std::ptrdiff_t>(out->pitch) * y);
    for (int x = 0; x < out->w; ++x) row[x] |= 0x00FFFFFFu;
  }
  SDL_UnlockSurface(out);
  return out;
}

}  // namespace engine::sdl
