/*
 * Turns an image that has no picture into a filled panel or circle with a text mark on it, and
 * back again. The two public Show calls choose the glyph or initials, the fill, the ink and the
 * mark's share of the picture, then hand over to one Show in the unnamed namespace. That one adds
 * a component and a child text to the image's node once and reuses them afterwards. Whether the
 * placeholder is showing is held in the active flag of the mark's node, which hiding, querying and
 * the saving of the image's own look go by.
 */
#include "ui/picture_placeholder.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "ui/icons.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Utils {
namespace {

constexpr const char* kMarkName = "PicturePlaceholderMark";

// One colour per name, from the style's own accents, so a player keeps theirs on every screen.
engine::Color AvatarColour(std::string_view name, const UiStyle& s) {
  // The order and number of these entries decide which colour a name gets, so a change here
  // recolours existing players.
  const engine::Color choices[] = {s.primary, s.tool_show, s.tool_freeze, s.bronze, s.success, s.gold};
  // FNV-1a over the name's bytes; the 32-bit product wraps, which unsigned arithmetic allows. An
  // empty name gets a colour too: 2166136261 % 6 is 1, tool_show.
  std::uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return choices[h % std::size(choices)];
}

bool Light(const engine::Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b > 0.6f; }

// Needs `at` inside the string, on the first byte of a character; the bytes skipped after it are
// UTF-8 continuation bytes.
std::size_t CodePointEnd(std::string_view s, std::size_t at) {
  std::size_t i = at + 1;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Any byte from 0x80 up passes, so a character outside ASCII counts as a letter. An ASCII
// apostrophe does not, so "O'Neil" splits into two words and gives "ON".
bool IsLetterStart(unsigned char c) { return c >= 0x80 || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

PicturePlaceholder* Show(engine::Image& image, PicturePlaceholder::Kind kind, bool round, const std::string& mark,
                         engine::Color fill, engine::Color ink, float share, const char* role) {
  engine::Node& node = image.node();
  auto* p = node.get_component<PicturePlaceholder>();
  if (!p) {
    p = node.add_component<PicturePlaceholder>();
    p->image = &image;
    engine::Node* n = node.engine().create_node(kMarkName, &node);
    n->stretch(0, 0, 0, 0);
    p->mark = n->add_component<engine::Text>();
    p->mark->wrap = false;
    p->mark->align = engine::HAlign::Center;
    p->mark->valign = engine::VAlign::Middle;
    p->mark->uppercase = true;  // initials in any script
    p->savedRadius = image.corner_radius;
    p->savedColor = image.color;
  } else if (!p->mark->node().active_self()) {
    // Saved again only when coming back from hidden; while the placeholder shows, the image holds
    // the placeholder's own fill and radius, which must not be saved as the picture's.
    p->savedRadius = image.corner_radius;
    p->savedColor = image.color;
  }
  p->kind = kind;
  const engine::Vec2 size = node.size();
  // Measured at the time of the call, so the node needs its final size by now. A 200 x 120 picture
  // with a share of 0.4 gets a mark of size 48.
  const float side = std::min(size.x, size.y);
  p->mark->node().set_active(true);
  p->mark->text = mark;
  p->mark->color = ink;
  // Initials are type, in a role's face and weight; an icon glyph is not. Either way the mark's
  // size follows the picture's, not the type scale.
  if (role) {
    ApplyType(*p->mark, UiStyle::Current().Type(role));
  } else {
    // The same text may have shown initials before, so the heading's face and weight have to be
    // cleared for the glyph.
    p->mark->face.clear();
    p->mark->weight = 400;
    p->mark->bold = false;
  }
  // Set after ApplyType, which writes the role's own font size.
  p->mark->font_size = std::max(1.0f, side * share);
  image.texture.reset();
  image.color = fill;
  // The screen's own silhouette, where it drew one, gives way.
  if (engine::Node* silhouette = node.find_child("Placeholder")) silhouette->set_active(false);
  if (round) image.corner_radius = side * 0.5f;
  node.set_active(true);
  return p;
}

}  // namespace

std::string PlayerInitials(std::string_view name) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < name.size()) {
    while (i < name.size() && !IsLetterStart(static_cast<unsigned char>(name[i]))) ++i;
    const std::size_t start = i;
    while (i < name.size() && IsLetterStart(static_cast<unsigned char>(name[i]))) i = CodePointEnd(name, i);
    if (i > start) words.push_back(name.substr(start, i - start));
  }
  std::string out;
  if (words.empty()) return out;
  if (words.size() == 1) {
    const std::size_t first = CodePointEnd(words[0], 0);
    // One word gives its first two characters ("Anna" gives "AN"), or its single one.
    out = std::string(words[0].substr(0, first < words[0].size() ? CodePointEnd(words[0], first) : first));
  } else {
    out = std::string(words[0].substr(0, CodePointEnd(words[0], 0))) + std::string(words[1].substr(0, CodePointEnd(words[1], 0)));
  }
  // Raises ASCII letters alone; other scripts are left to the mark's uppercase flag.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

PicturePlaceholder* ShowPicturePlaceholder(engine::Image& image, bool round) {
  const UiStyle& s = UiStyle::Current();
  return Show(image, PicturePlaceholder::Kind::Picture, round, std::string(Icons::Picture), s.panel,
              s.muted_text.with_alpha(0.8f), 0.42f, nullptr);
}

PicturePlaceholder* ShowAvatarPlaceholder(engine::Image& image, std::string_view playerName) {
  const UiStyle& s = UiStyle::Current();
  const std::string initials = PlayerInitials(playerName);
  // Hashes the whole name rather than the initials, so players who share initials can still differ
  // in colour.
  const engine::Color fill = AvatarColour(playerName, s);
  const engine::Color ink = Light(fill) ? s.card_text : s.primary_text;
  if (initials.empty()) return Show(image, PicturePlaceholder::Kind::Avatar, true, std::string(Icons::Person), fill, ink, 0.6f, nullptr);
  return Show(image, PicturePlaceholder::Kind::Avatar, true, initials, fill, ink, initials.size() > 1 ? 0.4f : 0.48f, "heading");
}

void HidePicturePlaceholder(engine::Image& image) {
  auto* p = image.node().get_component<PicturePlaceholder>();
  // Without this return, a hide with nothing showing would put an old saved colour over whatever
  // the image has been given since.
  if (!p || !p->mark->node().active_self()) return;
  p->mark->node().set_active(false);
  image.corner_radius = p->savedRadius;
  // Overwrites the image's colour, so a caller sets its own after this call.
  image.color = p->savedColor;
}

PicturePlaceholder* PlaceholderOf(const engine::Image& image) {
  auto* p = image.node().get_component<PicturePlaceholder>();
  return p && p->mark->node().active_self() ? p : nullptr;
}

}  // namespace Varnelo::Utils
