#pragma once
// The client's look in one place: colours, corner radii, type sizes and overlay measures that
// every screen builder reads. Loaded from assets/ui/style.json at start; anything missing or
// malformed there keeps its built-in value.
#include <span>
#include <string>
#include <string_view>

#include "core/event.hpp"
#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {
class Node;
class Text;
}  // namespace engine

namespace Varnelo::Utils {

// The player's access settings from the profile panel.
struct AccessSettings {
  bool colourSafe = false;     // answer and state colours told apart without red and green
  bool largeText = false;      // one step up the type scale
  bool reducedMotion = false;  // fades in place of tilts, shakes and flights
  bool operator==(const AccessSettings&) const = default;
};

// A role of the type scale as a text takes it: the face family, its weight (100-900) and the
// size in design units.
struct TypeRole {
  std::string face;
  int weight = 400;
  float size = 0;
  bool operator==(const TypeRole&) const = default;
};

struct UiStyle {
  // A type role's face family and weight; its size is one of the sizes below.
  struct TypeFace {
    std::string face = "game";
    int weight = 400;
    bool operator==(const TypeFace&) const = default;
  };

  // Palette
  engine::Color background = engine::Color::hex(0x141A33);
  engine::Color panel = engine::Color::hex(0x232B52);
  engine::Color panel_outline = engine::Color::hex(0x3A4680);
  engine::Color primary = engine::Color::hex(0x5B6CFF);
  engine::Color primary_text = engine::Color::hex(0xFFFFFF);
  engine::Color secondary = engine::Color::hex(0x39406B);
  engine::Color secondary_text = engine::Color::hex(0xE4E7FF);
  engine::Color text = engine::Color::hex(0xF4F5FF);
  engine::Color muted_text = engine::Color::hex(0xA9AFD6);
  engine::Color danger = engine::Color::hex(0xE74C3C);
  engine::Color success = engine::Color::hex(0x2ECC71);
  // Ranks 1, 2 and 3: trophies, prize badges and the lobby's prize slots
  engine::Color gold = engine::Color::hex(0xFFC94A);
  engine::Color silver = engine::Color::hex(0xC9D2E3);
  engine::Color bronze = engine::Color::hex(0xE0915A);
  engine::Color shade = engine::Color::hex(0x05070F);
  engine::Color toast_background = engine::Color::hex(0x0E1228, 0.92f);
  engine::Color toast_text = engine::Color::hex(0xFFFFFF);
  // The game: question card, answer tints (the success and danger colours), tool colours
  engine::Color card = engine::Color::hex(0xF7F8FF);
  engine::Color card_text = engine::Color::hex(0x1B2040);
  engine::Color answer_true = engine::Color::hex(0x2ECC71);
  engine::Color answer_false = engine::Color::hex(0xE74C3C);
  engine::Color tool_pass = engine::Color::hex(0xDBC444);
  engine::Color tool_freeze = engine::Color::hex(0x4FC3F7);
  engine::Color tool_show = engine::Color::hex(0xBC4EE4);
  // Button tint multipliers over the button's own colour
  engine::Color button_pressed_tint = engine::Color::hex(0xC9CCE0);
  engine::Color button_disabled_tint = engine::Color::hex(0x8A8FA8, 0.6f);
  // Credits
  engine::Color credit = engine::Color::hex(0xFFC94A);

  // Shapes and type, in design units
  float corner_radius = 40;
  float button_corner_radius = 28;
  float title_size = 64;
  float body_size = 44;
  float button_text_size = 46;
  float small_size = 34;
  float number_size = 56;
  // The type roles: title (title_size), heading (button_text_size), body (body_size), caption
  // (small_size) and number (number_size), each with its face and weight.
  TypeFace title_face{"game", 800};
  TypeFace heading_face{"game", 700};
  TypeFace body_face{"game", 400};
  TypeFace caption_face{"game", 500};
  TypeFace number_face{"game", 700};
  float dialog_width = 900;
  float dialog_min_height = 620;
  float dialog_padding = 56;
  float button_height = 132;
  float button_spacing = 36;
  float toast_width = 860;
  float toast_height = 150;
  float spinner_size = 180;
  // The radius scale: small plates and chips, buttons and rows, panels and dialogs, and a pill
  // (more than half of anything it rounds, so the renderer makes it round).
  float radius_small = 16;
  float radius_medium = 28;
  float radius_large = 40;
  float radius_pill = 1000;
  // Texts of a size of their own grow by this much with larger text.
  float text_scale = 1;

  // Set from the access settings, read by the animations when they start.
  bool reduced_motion = false;

  // The named type role ("title", "heading", "body", "caption", "number"); the body for any other.
  TypeRole Type(std::string_view role) const;

  // The style in use: the loaded style with the access settings' roles over it (built-in values
  // until Load() succeeds).
  static UiStyle& Current();
  static const AccessSettings& Access();
  // Switches the roles at run time; raises Changed with the style as it was when anything differs.
  static void SetAccess(const AccessSettings& settings);
  static Event<const UiStyle&>& Changed();
  // Reads a style file over the current values; empty on success, else the reason. An
  // unreadable or malformed file changes nothing; bad members keep their values, the rest apply.
  // Its "colour_safe" and "large_text" objects hold the roles those settings put over the style.
  static std::string Load(const std::string& path);
  // Reads from JSON text; members not given keep the values of `base`.
  static UiStyle FromJson(const std::string& json_text, const UiStyle& base, std::string* error);
};

// Carries a built subtree from one style to the next: texts at a role's size take the new role's
// size, others grow by the text scale, each only as far as its box takes it whole; drawables in a role's colour take the new role's colour (their own opacity kept).
// A drawable is known by its colour, so the roles a setting changes keep values of their own.
void Restyle(engine::Node& root, const UiStyle& before, const UiStyle& after);

// Keeps every scene root following style changes, so screens built before a change take it.
class StyleFollower : public engine::Component {
 public:
  void on_enable() override;
  void on_disable() override;

 private:
  Subscription _changed;
};

// Gives the text the role's face, weight and size (bold when the weight is 600 or more).
void ApplyType(engine::Text& text, const TypeRole& role);

// "#RRGGBB" or "#RRGGBBAA"; false for anything else.
bool ParseColor(const std::string& text, engine::Color& out);

// The style's roles by the names style.json and the layout files give them.
struct ColourRole {
  const char* name;
  engine::Color UiStyle::*field;
};
struct SizeRole {
  const char* name;
  float UiStyle::*field;
};
std::span<const ColourRole> ColourRoles();
std::span<const SizeRole> SizeRoles();

}  // namespace Varnelo::Utils
