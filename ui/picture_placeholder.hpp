#pragma once
// What a picture that cannot be had shows in its place, drawn in the style: a soft panel fill
// with a picture glyph from the icon font, or for a player the initials on a coloured circle.
// Every loader of a picture from the server or the disk ends on one or the other when the
// picture fails (an error status, broken bytes, no address), never on an empty square.
#include <string>
#include <string_view>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace Varnelo::Utils {

// Kept on the image's node while the placeholder shows.
class PicturePlaceholder : public engine::Component {
 public:
  enum class Kind { Picture, Avatar };
  Kind kind = Kind::Picture;
  engine::Image* image = nullptr;
  engine::Text* mark = nullptr;  // the glyph, or the initials
  // The image's own corners and colour, given back with the picture.
  float savedRadius = 0;
  engine::Color savedColor;
};

// The image drops its texture and shows the picture placeholder; `round` for a picture drawn as
// a circle (its texture cut round), else the image keeps its own corners.
PicturePlaceholder* ShowPicturePlaceholder(engine::Image& image, bool round = false);
// The image drops its texture and shows the player's initials on a circle in a colour of the
// name's own; a person glyph when the name has no letter to show.
PicturePlaceholder* ShowAvatarPlaceholder(engine::Image& image, std::string_view playerName);
// The picture arrived after all: the placeholder goes (the caller sets the texture and colour).
void HidePicturePlaceholder(engine::Image& image);
// The placeholder the image shows, or nullptr.
PicturePlaceholder* PlaceholderOf(const engine::Image& image);

// Up to two letters, upper case: the first of the first two words, or the first two of one word.
std::string PlayerInitials(std::string_view name);

}  // namespace Varnelo::Utils
