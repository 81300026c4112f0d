/*
 * Keeps the one style of the process in two layers: the base read from the file, and the current
 * style, which is the base with the colour-safe and large-text overlays applied. Load and
 * SetAccess both rebuild the current style through Effective, but only SetAccess raises the change
 * event, passing the style as it was before. An enabled StyleFollower answers by restyling the
 * engine's root nodes. Restyle finds a drawable's role by comparing its colour or size with the
 * old style's values, so these must have been taken unchanged from the style. The role tables tie
 * the JSON names to the members for both reading and restyling.
 */
#include "ui/ui_style.hpp"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/platform/system_paths.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_metrics.hpp"

namespace Varnelo::Utils {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A colour member needs a row here to be read from JSON, recoloured on a switch and checked for
// clashes in Load. MapColour takes the first row that matches, so the order counts.
constexpr ColourRole kColourRoles[] = {
    {"background", &UiStyle::background},
    {"panel", &UiStyle::panel},
    {"panel_outline", &UiStyle::panel_outline},
    {"primary", &UiStyle::primary},
    {"primary_text", &UiStyle::primary_text},
    {"secondary", &UiStyle::secondary},
    {"secondary_text", &UiStyle::secondary_text},
    {"text", &UiStyle::text},
    {"muted_text", &UiStyle::muted_text},
    {"danger", &UiStyle::danger},
    {"success", &UiStyle::success},
    {"gold", &UiStyle::gold},
    {"silver", &UiStyle::silver},
    {"bronze", &UiStyle::bronze},
    {"card", &UiStyle::card},
    {"card_text", &UiStyle::card_text},
    {"answer_true", &UiStyle::answer_true},
    {"answer_false", &UiStyle::answer_false},
    {"tool_pass", &UiStyle::tool_pass},
    {"tool_freeze", &UiStyle::tool_freeze},
    {"tool_show", &UiStyle::tool_show},
    {"shade", &UiStyle::shade},
    {"toast_background", &UiStyle::toast_background},
    {"toast_text", &UiStyle::toast_text},
    {"button_pressed_tint", &UiStyle::button_pressed_tint},
    {"button_disabled_tint", &UiStyle::button_disabled_tint},
    {"credit", &UiStyle::credit},
};

constexpr SizeRole kSizeRoles[] = {
    {"corner_radius", &UiStyle::corner_radius},
    {"button_corner_radius", &UiStyle::button_corner_radius},
    {"title_size", &UiStyle::title_size},
    {"body_size", &UiStyle::body_size},
    {"button_text_size", &UiStyle::button_text_size},
    {"small_size", &UiStyle::small_size},
    {"number_size", &UiStyle::number_size},
    {"dialog_width", &UiStyle::dialog_width},
    {"dialog_min_height", &UiStyle::dialog_min_height},
    {"dialog_padding", &UiStyle::dialog_padding},
    {"button_height", &UiStyle::button_height},
    {"button_spacing", &UiStyle::button_spacing},
    {"toast_width", &UiStyle::toast_width},
    {"toast_height", &UiStyle::toast_height},
    {"spinner_size", &UiStyle::spinner_size},
    {"text_scale", &UiStyle::text_scale},
    {"radius_small", &UiStyle::radius_small},
    {"radius_medium", &UiStyle::radius_medium},
    {"radius_large", &UiStyle::radius_large},
    {"radius_pill", &UiStyle::radius_pill},
};

// The type scale's roles, the ones a text's size is matched against.
constexpr float UiStyle::*kTypeRoles[] = {&UiStyle::title_size, &UiStyle::button_text_size, &UiStyle::body_size,
                                          &UiStyle::small_size, &UiStyle::number_size};

// Ties a role's face object to the size member it shares with the plain sizes: "heading" sets
// button_text_size, so its size changes button texts too.
struct FaceRole {
  const char* name;
  UiStyle::TypeFace UiStyle::*face;
  float UiStyle::*size;
};

// UiStyle::Type falls back to index 2, so "body" must stay the third row.
constexpr FaceRole kFaceRoles[] = {
    {"title", &UiStyle::title_face, &UiStyle::title_size},
    {"heading", &UiStyle::heading_face, &UiStyle::button_text_size},
    {"body", &UiStyle::body_face, &UiStyle::body_size},
    {"caption", &UiStyle::caption_face, &UiStyle::small_size},
    {"number", &UiStyle::number_face, &UiStyle::number_size},
};

bool KnownFamily(const std::string& family) {
  for (const auto& f : engine::system_paths::kFaces)
    if (family == f.family) return true;
  return false;
}

// Built in, so the settings work when the style file lacks them; the file's objects replace these.
constexpr const char* kBuiltInColourSafe =
    R"({"answer_true": "#3B8EEA", "answer_false": "#F39C34", "success": "#3B8EEA", "danger": "#F39C34"})";
constexpr const char* kBuiltInLargeText =
    R"({"title_size": 76, "body_size": 52, "button_text_size": 54, "small_size": 40, "number_size": 66, "text_scale": 1.18})";

// The overlays are kept as JSON text, not as finished styles, so they can be laid over whichever
// base is loaded later.
struct StyleState {
  UiStyle base;
  UiStyle current;
  AccessSettings access;
  std::string colourSafe = kBuiltInColourSafe;
  std::string largeText = kBuiltInLargeText;
  Event<const UiStyle&> changed;
};

StyleState& State() {
  // Built on first use, so the style can be asked for during static initialisation elsewhere.
  static StyleState state;
  return state;
}

UiStyle Effective(const StyleState& st) {
  UiStyle s = st.base;
  if (st.access.colourSafe) s = UiStyle::FromJson(st.colourSafe, s, nullptr);
  // Applied over the colour-safe result, so large text wins where both overlays name the same
  // role.
  if (st.access.largeText) s = UiStyle::FromJson(st.largeText, s, nullptr);
  if (!(s.text_scale > 0)) s.text_scale = 1;  // a scale of nothing would leave no text
  s.reduced_motion = st.access.reducedMotion;
  return s;
}

// The layout holds: a text grows only as far as its box still takes it whole.
float FittingSize(const engine::Text& t, float wanted, float was) {
  if (wanted <= was || t.text.empty()) return wanted;
  const engine::Vec2 box = t.node().size();
  // A node without a size gives nothing to fit into, so the wanted size stands.
  if (box.x <= 0 || box.y <= 0) return wanted;
  // Goes down in whole steps and ends at `was` even if that does not fit either: from 44 to a
  // wanted 52 it tries 52, 51 and so on to 45, then returns 44.
  for (float size = wanted; size > was; size -= 1) {
    const engine::Vec2 need = engine::TextMetrics::measure(t.text, size, t.wrap ? box.x : 0);
    if (need.y <= box.y && need.x <= box.x + 0.5f) return size;
  }
  return was;
}

// Compares exactly and leaves out alpha, so a faded copy of a role's colour still matches, while a
// blended colour does not.
bool SameHue(const engine::Color& a, const engine::Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

void MapColour(engine::Color& c, const UiStyle& before, const UiStyle& after) {
  for (const auto& role : kColourRoles) {
    const engine::Color& from = before.*role.field;
    const engine::Color& to = after.*role.field;
    // Roles the switch leaves alone are passed over, so they cannot claim a colour they share with
    // a role that changes.
    if (from != to && SameHue(c, from)) {
      // A role drawn at a lighter opacity keeps its own opacity.
      c = to.with_alpha(c.a == from.a ? to.a : c.a);
      // Stops at the first match; going on, the new colour could equal a later role's old one and
      // be changed a second time.
      return;
    }
  }
}

}  // namespace

std::span<const ColourRole> ColourRoles() { return kColourRoles; }
std::span<const SizeRole> SizeRoles() { return kSizeRoles; }

// Takes "#RRGGBB" or "#RRGGBBAA", with alpha 1 when it is left out. In "#3B8EEA" the red 3B is 59,
// and 59 / 255 is about 0.231. `out` is written after the last digit has passed, so a bad text
// leaves it as it was, which FromJson relies on.
bool ParseColor(const std::string& text, engine::Color& out) {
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

TypeRole UiStyle::Type(std::string_view role) const {
  // An unknown role name gets the body type rather than an error.
  const FaceRole* found = &kFaceRoles[2];
  for (const auto& r : kFaceRoles)
    if (role == r.name) found = &r;
  const TypeFace& face = this->*found->face;
  return {face.face, face.weight, this->*found->size};
}

void ApplyType(engine::Text& text, const TypeRole& role) {
  text.face = role.face == engine::system_paths::kGameFamily ? std::string() : role.face;
  text.weight = role.weight;
  // Bold follows from the weight, so the two cannot disagree after this call.
  text.bold = role.weight >= 600;
  text.font_size = role.size;
}

// The reference stays valid for the whole run, but what is written through it lasts only until
// Load or SetAccess rebuilds the style.
UiStyle& UiStyle::Current() { return State().current; }

const AccessSettings& UiStyle::Access() { return State().access; }

Event<const UiStyle&>& UiStyle::Changed() { return State().changed; }

void UiStyle::SetAccess(const AccessSettings& settings) {
  StyleState& st = State();
  if (settings == st.access) return;
  // A copy, because `current` is overwritten in place below and listeners need the old values to
  // recognise what they restyle.
  const UiStyle before = st.current;
  st.access = settings;
  st.current = Effective(st);
  // Raised after the new style is in place, since StyleFollower reads Current() inside its
  // handler.
  st.changed.Raise(before);
}

namespace {

// What a text was built as, kept on its node so that switching larger text off and on again
// gives back the sizes it was built with, however far the box let it grow.
class TextDesign : public engine::Component {
 public:
  // Entries are matched by the text's address, as one node may carry several; the pointer is
  // compared and not followed.
  struct Entry {
    const engine::Text* text;
    int role;      // index in kTypeRoles, or -1 for a size of its own
    float design;  // a size of its own at the plain scale
    float applied;  // the size last set here; another means the text was sized anew
  };
  std::vector<Entry> entries;
};

// Where two roles have the same size, the one earlier in kTypeRoles is taken.
int RoleOf(float size, const UiStyle& style) {
  for (std::size_t i = 0; i < std::size(kTypeRoles); ++i)
    if (size == style.*kTypeRoles[i]) return static_cast<int>(i);
  return -1;
}

void Resize(engine::Text& t, const UiStyle& before, const UiStyle& after) {
  engine::Node& n = t.node();
  auto* design = n.get_component<TextDesign>();
  if (!design) design = n.add_component<TextDesign>();
  auto it = std::find_if(design->entries.begin(), design->entries.end(),
                         [&](const TextDesign::Entry& e) { return e.text == &t; });
  // A size that FittingSize cut short may match no role, so the remembered role is used as long as
  // nobody else has changed the size since.
  if (it == design->entries.end() || it->applied != t.font_size) {
    // First seen, or sized anew by its screen: a role's size is that role; any other size was
    // given at the plain scale (screens build at it).
    TextDesign::Entry e{&t, RoleOf(t.font_size, before), t.font_size, t.font_size};
    if (it == design->entries.end()) {
      design->entries.push_back(e);
      it = design->entries.end() - 1;
    } else {
      *it = e;
    }
  }
  // A size of its own is scaled from the design value, not from the current size, so switching
  // back and forth does not add up: 30 becomes 35.4 at 1.18 and returns to 30 at 1.
  const float wanted = it->role >= 0 ? after.*kTypeRoles[it->role] : it->design * after.text_scale;
  // The floor for fitting is the smaller of the role's two sizes. If body goes from 44 to 52, the
  // text keeps at least 44; on the way back wanted and floor are both 44, and no measuring is
  // done.
  const float plain = it->role >= 0 ? std::min(before.*kTypeRoles[it->role], after.*kTypeRoles[it->role]) : it->design;
  t.font_size = FittingSize(t, wanted, plain);
  it->applied = t.font_size;
}

// Lets Restyle skip sizes when only colours changed, which spares the measuring and the TextDesign
// component on each text.
bool SameTypeScale(const UiStyle& a, const UiStyle& b) {
  if (a.text_scale != b.text_scale) return false;
  for (auto role : kTypeRoles)
    if (a.*role != b.*role) return false;
  return true;
}

}  // namespace

// `before` must be the style the tree was built or last restyled with; a colour that matches none
// of its changed roles is left as it is.
void Restyle(engine::Node& root, const UiStyle& before, const UiStyle& after) {
  std::vector<engine::Text*> texts;
  root.get_components_in_children(texts, true);
  const bool resize = !SameTypeScale(before, after);
  for (engine::Text* t : texts) {
    if (resize) Resize(*t, before, after);
    MapColour(t->color, before, after);
  }
  std::vector<engine::Image*> images;
  root.get_components_in_children(images, true);
  for (engine::Image* i : images) MapColour(i->color, before, after);
}

void StyleFollower::on_enable() {
  // The handler captures this, so the subscription is kept in _changed and given up in on_disable.
  _changed = UiStyle::Changed().Add([this](const UiStyle& before) {
    for (engine::Node* root : engine().root_nodes()) Restyle(*root, before, UiStyle::Current());
  });
}

void StyleFollower::on_disable() { _changed.Reset(); }

// Lays the members found in the JSON over `base`. A missing member keeps the base value, a bad one
// keeps it too and is named in `error`, and an unknown one is ignored. `error` may be null, and is
// set to an empty string when everything was accepted.
UiStyle UiStyle::FromJson(const std::string& json_text, const UiStyle& base, std::string* error) {
  UiStyle s = base;
  std::string problems;
  // The false turns off exceptions, so broken JSON comes back as a discarded value.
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
    // Zero passes here, which is why Effective checks text_scale again.
    if (!it->is_number() || it->get<double>() < 0) {
      problems += std::string(" ") + name;
      return;
    }
    field = it->get<float>();
  };
  for (const auto& role : kColourRoles) color(role.name, s.*role.field);
  for (const auto& role : kSizeRoles) number(role.name, s.*role.field);
  // A type role's object; what it gives wins over the size's own member.
  for (const auto& role : kFaceRoles) {
    auto it = doc.find(role.name);
    if (it == doc.end()) continue;
    if (!it->is_object()) {
      problems += std::string(" ") + role.name;
      continue;
    }
    UiStyle::TypeFace& face = s.*role.face;
    // The three parts are checked one by one, so a family the engine does not list still lets a
    // good weight or size through.
    if (auto f = it->find("face"); f != it->end()) {
      if (f->is_string() && KnownFamily(f->get<std::string>())) face.face = f->get<std::string>();
      else problems += std::string(" ") + role.name + ".face";
    }
    if (auto w = it->find("weight"); w != it->end()) {
      if (w->is_number_integer() && w->get<std::int64_t>() >= 100 && w->get<std::int64_t>() <= 900)
        face.weight = w->get<int>();
      else problems += std::string(" ") + role.name + ".weight";
    }
    if (auto z = it->find("size"); z != it->end()) {
      if (z->is_number() && z->get<double>() > 0) s.*role.size = z->get<float>();
      else problems += std::string(" ") + role.name + ".size";
    }
  }
  if (error) *error = problems.empty() ? std::string() : "bad values kept as built in:" + problems;
  return s;
}

// Returns an empty string when all went well. An unreadable file or one that is not a JSON object
// leaves the style as it was; other problems are reported while the good values still take effect.
std::string UiStyle::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read the style file " + path;
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  StyleState& st = State();
  // Over the loaded base, so a style loaded while a setting is on keeps the setting's roles.
  const UiStyle loaded = FromJson(text.str(), st.base, &error);
  // Compares against the exact message FromJson sets, so the two strings must be changed together.
  if (error == "the style is not a JSON object") return error + " (" + path + ")";
  st.base = loaded;
  const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
  for (auto [name, slot] : {std::pair{"colour_safe", &st.colourSafe}, std::pair{"large_text", &st.largeText}}) {
    auto it = doc.find(name);
    // An overlay the file does not mention keeps the text already in its slot.
    if (it == doc.end()) continue;
    if (!it->is_object()) {
      error += (error.empty() ? "bad values kept as built in: " : " ") + std::string(name);
      continue;
    }
    std::string problem;
    // A trial run to collect the overlay's bad values. The text is stored even if there are some,
    // as FromJson skips them again when the overlay is applied.
    FromJson(it->dump(), UiStyle{}, &problem);
    if (!problem.empty()) error += (error.empty() ? "" : "; ") + std::string(name) + ": " + problem;
    *slot = it->dump();
  }
  // Screens built before a switch are carried over by colour: two roles the setting changes
  // must not share one, or a drawable could come back in the other role's colour.
  const UiStyle safe = FromJson(st.colourSafe, st.base, nullptr);
  for (std::size_t i = 0; i < std::size(kColourRoles); ++i)
    for (std::size_t j = i + 1; j < std::size(kColourRoles); ++j) {
      const auto a = kColourRoles[i].field, b = kColourRoles[j].field;
      // Reports a pair when the setting changes at least one of the two and makes them equal
      // though the base tells them apart. The built-in overlay gives answer_true and success the
      // same blue, so they are reported if the base has them different. The style is still
      // applied.
      if ((st.base.*a != safe.*a || st.base.*b != safe.*b) && safe.*a == safe.*b && st.base.*a != st.base.*b)
        error += (error.empty() ? "" : "; ") + std::string("colour_safe gives ") + kColourRoles[i].name + " and " +
                 kColourRoles[j].name + " one colour";
    }
  // No event is raised here, so screens that already exist keep their look; load the file before
  // building them.
  st.current = Effective(st);
  return error;
}

}  // namespace Varnelo::Utils
