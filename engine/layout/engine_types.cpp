// The engine's component types as layout files name them, with the properties a screen sets.
// Textures, animator controllers and events are given by C++, not by files.
#include <cctype>

#include "engine/layout/layout.hpp"
#include "engine/singleton.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/animator.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/focus.hpp"
#include "engine/widgets/layout.hpp"
#include "engine/widgets/safe_area.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "engine/widgets/text_input.hpp"

namespace engine::layout {

using std::pair;
using std::string_view;

// The words that stand for each enum value in a layout file. C++ requires these specialisations to
// be declared before the code that first uses them, so they stay above the readers and the
// Register calls.
template <>
struct EnumNames<HAlign> {
  // string_view is spelled out because a bare literal would make the pairs hold const char*, which
  // compares by address and not by text. The array takes its length from the list, so a new word
  // needs only its pair.
  static constexpr std::array values{pair{string_view("left"), HAlign::Left}, pair{string_view("center"), HAlign::Center},
                                     pair{string_view("right"), HAlign::Right}};
};
template <>
struct EnumNames<VAlign> {
  // The central value is "middle" here but "center" in the horizontal table; neither table lists
  // the other's word.
  static constexpr std::array values{pair{string_view("top"), VAlign::Top}, pair{string_view("middle"), VAlign::Middle},
                                     pair{string_view("bottom"), VAlign::Bottom}};
};
template <>
struct EnumNames<FillMethod> {
  static constexpr std::array values{
      pair{string_view("none"), FillMethod::None}, pair{string_view("horizontal"), FillMethod::Horizontal},
      pair{string_view("vertical"), FillMethod::Vertical}, pair{string_view("radial360"), FillMethod::Radial360}};
};
template <>
struct EnumNames<Transition> {
  static constexpr std::array values{
      pair{string_view("none"), Transition::None}, pair{string_view("color_tint"), Transition::ColorTint},
      pair{string_view("sprite_swap"), Transition::SpriteSwap}, pair{string_view("animation"), Transition::Animation}};
};
template <>
struct EnumNames<ScrollView::Movement> {
  static constexpr std::array values{pair{string_view("unrestricted"), ScrollView::Movement::Unrestricted},
                                     pair{string_view("elastic"), ScrollView::Movement::Elastic},
                                     pair{string_view("clamped"), ScrollView::Movement::Clamped}};
};
template <>
struct EnumNames<Alignment> {
  // The vertical word comes first, and it is upper, middle or lower, where VAlign's table has top,
  // middle and bottom.
  static constexpr std::array values{
      pair{string_view("upper_left"), Alignment::UpperLeft},     pair{string_view("upper_center"), Alignment::UpperCenter},
      pair{string_view("upper_right"), Alignment::UpperRight},   pair{string_view("middle_left"), Alignment::MiddleLeft},
      pair{string_view("middle_center"), Alignment::MiddleCenter}, pair{string_view("middle_right"), Alignment::MiddleRight},
      pair{string_view("lower_left"), Alignment::LowerLeft},     pair{string_view("lower_center"), Alignment::LowerCenter},
      pair{string_view("lower_right"), Alignment::LowerRight}};
};
template <>
struct EnumNames<ContentSizeFitter::Fit> {
  static constexpr std::array values{pair{string_view("unconstrained"), ContentSizeFitter::Fit::Unconstrained},
                                     pair{string_view("preferred_size"), ContentSizeFitter::Fit::PreferredSize}};
};

namespace {

// An object of some of a struct's members; the rest keep their values.
template <class S, class... F>
bool read_members(const Json& v, S& out, Context& ctx, const F&... fields) {
  // Members are written straight into out as they are read, so after a failure the ones that were
  // read well keep their new values.
  if (!v.is_object()) {
    ctx.error("expected an object, got " + v.dump());
    return false;
  }
  // Stays true for an empty object, which is accepted and changes nothing.
  bool ok = true;
  // Named, not a structured binding: clang 14 cannot capture those in the lambda below.
  for (const auto& item : v.items()) {
    const std::string& key = item.key();
    const Json& value = item.value();
    bool known = false;
    (
        [&] {
          // The fold runs this lambda once for each field, in order. After a match, known turns
          // the remaining runs into no-ops.
          if (known || key != fields.name) return;
          known = true;
          // The member's own type, stripped of its reference, selects the ValueReader. The read
          // stands before "&& ok" so that it still runs after an earlier failure, and one pass can
          // report several mistakes.
          ok = ValueReader<std::remove_cvref_t<decltype(out.*(fields.member))>>::read(value, out.*(fields.member), ctx) && ok;
        }(),
        ...);
    // A misspelt member such as "lefft" fails the whole read instead of being passed over, though
    // the loop still goes on to the other members.
    if (!known) {
      ctx.error("unknown member \"" + key + "\"");
      ok = false;
    }
  }
  return ok;
}

}  // namespace

// [left, right, top, bottom] or an object of them.
template <>
struct ValueReader<Padding> {
  static bool read(const Json& v, Padding& out, Context& ctx) {
    if (v.is_array()) {
      // The array form must give all four sides, while the object form may give only some.
      if (v.size() != 4) {
        ctx.error("padding takes [left, right, top, bottom], got " + v.dump());
        return false;
      }
      // Filled in a local first, so that an element that fails leaves out untouched. The order is
      // not clockwise: [10, 20, 5, 0] is left 10, right 20, top 5, bottom 0.
      Padding p;
      if (!ctx.number(v[0], p.left) || !ctx.number(v[1], p.right) || !ctx.number(v[2], p.top) || !ctx.number(v[3], p.bottom))
        return false;
      out = p;
      return true;
    }
    // {"top": 12} sets top alone and keeps the other three sides.
    return read_members(v, out, ctx, field("left", &Padding::left), field("right", &Padding::right),
                        field("top", &Padding::top), field("bottom", &Padding::bottom));
  }
};

template <>
struct ValueReader<ColorBlock> {
  // Takes an object only. Naming "pressed" alone replaces that colour and leaves the rest as the
  // block already held them, so a file need state only its differences.
  static bool read(const Json& v, ColorBlock& out, Context& ctx) {
    return read_members(v, out, ctx, field("normal", &ColorBlock::normal), field("highlighted", &ColorBlock::highlighted),
                        field("pressed", &ColorBlock::pressed), field("selected", &ColorBlock::selected),
                        field("disabled", &ColorBlock::disabled), field("color_multiplier", &ColorBlock::color_multiplier),
                        field("fade_duration", &ColorBlock::fade_duration));
  }
};

template <>
struct ValueReader<Material> {
  // Partial in the same way: an object with only "saturation" leaves tint and power as they were.
  static bool read(const Json& v, Material& out, Context& ctx) {
    return read_members(v, out, ctx, field("saturation", &Material::saturation), field("tint", &Material::tint),
                        field("power", &Material::power));
  }
};

// Converts a snake_case name to the form that ease_from_name looks up. A value that is not a
// string and a name the lookup does not know share one error, which quotes the value as given.
bool ReadEase(const Json& v, Ease& out, Context& ctx) {
  std::string name;
  if (v.is_string()) {
    // "out_back" -> "OutBack"
    bool upper = true;
    for (char c : v.get<std::string>()) {
      // An underscore is dropped and raises the next letter, so "in_out_sine" becomes "InOutSine";
      // upper starts true to raise the first letter too. Other characters pass unchanged, so
      // "OutSine" comes through as itself.
      if (c == '_') {
        upper = true;
        continue;
      }
      // toupper is undefined for negative values other than EOF, and a plain char can be negative
      // for bytes above 127, hence the cast to unsigned char.
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    }
    if (ease_from_name(name, out)) return true;
  }
  ctx.error("unknown easing " + v.dump() + " (a Penner name such as \"out_sine\")");
  return false;
}

namespace {

// One list for both layout groups, so that they take the same seven properties; a field added here
// appears on both. G must have members of these names or the code does not compile.
template <class G>
auto layout_group_fields() {
  return std::tuple{field("padding", &G::padding),
                    field("spacing", &G::spacing),
                    field("child_alignment", &G::child_alignment),
                    field("control_child_width", &G::control_child_width),
                    field("control_child_height", &G::control_child_height),
                    field("child_force_expand_width", &G::child_force_expand_width),
                    field("child_force_expand_height", &G::child_force_expand_height)};
}

}  // namespace

void RegisterEngineTypes() {
  static bool done = false;
  if (done) return;
  // Set before the work starts, so a later call, or one made during registration, returns at once
  // and registers nothing twice.
  done = true;
  // The string is the name files use and the pointer is the C++ member behind it. A member can be
  // renamed without touching layout files as long as its string stays the same.
  Register<Image>("Image", std::tuple{field("color", &Image::color), field("fill_method", &Image::fill_method),
                                      field("fill_amount", &Image::fill_amount), field("fill_origin", &Image::fill_origin),
                                      field("fill_clockwise", &Image::fill_clockwise),
                                      field("preserve_aspect", &Image::preserve_aspect),
                                      field("corner_radius", &Image::corner_radius), field("ring_width", &Image::ring_width),
                                      field("raycast", &Image::raycast)});
  Register<RawImage>("RawImage", std::tuple{field("color", &RawImage::color), field("material", &RawImage::material),
                                            field("raycast", &RawImage::raycast)});
  Register<Text>("Text", std::tuple{field("text", &Text::text), field("font_size", &Text::font_size),
                                    field("color", &Text::color), field("align", &Text::align),
                                    field("valign", &Text::valign), field("wrap", &Text::wrap),
                                    field("uppercase", &Text::uppercase), field("bold", &Text::bold),
                                    field("weight", &Text::weight), field("face", &Text::face),
                                    field("raycast", &Text::raycast)});
  // A translation key: the instantiation's binder shows its text (and the checks see the key).
  Registry::Global().add_property<Text>("Text", "key", [](Text& t, const Json& v, Context& ctx) {
    if (v.is_null()) return true;  // a template's label with no key
    std::string key;
    if (!ctx.string(v, key)) return false;
    // Hands the key over together with this Text and leaves its text member alone, unlike the
    // plain "text" property, which is tied to that member.
    ctx.bind_text(&t, key);
    return true;
  });
  // A root that stays when the next scene loads (the overlays).
  Register<PersistAcrossScenes>("PersistAcrossScenes");
  Register<Mask>("Mask", std::tuple{field("show_graphic", &Mask::show_graphic)});
  Register<Button>("Button", std::tuple{field("colors", &Button::colors), field("transition", &Button::transition),
                                        field("target_graphic", &Button::target_graphic)});
  // Goes through the setter, where the Button properties above are tied to members directly. With
  // bool as the second template argument the lambda gets a converted value, while Text's "key"
  // gets the raw Json.
  Registry::Global().add_property<Button, bool>("Button", "interactable",
                                                [](Button& b, bool on) { b.set_interactable(on); });
  Register<ScrollView>("ScrollView",
                       std::tuple{field("content", &ScrollView::content), field("horizontal", &ScrollView::horizontal),
                                  field("vertical", &ScrollView::vertical), field("movement", &ScrollView::movement),
                                  field("elasticity", &ScrollView::elasticity), field("inertia", &ScrollView::inertia),
                                  field("deceleration_rate", &ScrollView::deceleration_rate),
                                  field("scroll_sensitivity", &ScrollView::scroll_sensitivity)});
  // Here interactable is an ordinary member, so unlike Button's it is registered as a field with
  // no setter.
  Register<TextInput>("TextInput",
                      std::tuple{field("text_component", &TextInput::text_component),
                                 field("placeholder", &TextInput::placeholder), field("caret", &TextInput::caret),
                                 field("character_limit", &TextInput::character_limit),
                                 field("interactable", &TextInput::interactable),
                                 field("caret_blink_period", &TextInput::caret_blink_period)});
  Register<LayoutElement>("LayoutElement", std::tuple{field("preferred_width", &LayoutElement::preferred_width),
                                                      field("preferred_height", &LayoutElement::preferred_height),
                                                      field("ignore_layout", &LayoutElement::ignore_layout)});
  // The list is instantiated separately for each group, because a pointer to member is formed
  // through its class.
  Register<HorizontalLayoutGroup>("HorizontalLayoutGroup", layout_group_fields<HorizontalLayoutGroup>());
  Register<VerticalLayoutGroup>("VerticalLayoutGroup", layout_group_fields<VerticalLayoutGroup>());
  Register<ContentSizeFitter>("ContentSizeFitter",
                              std::tuple{field("horizontal_fit", &ContentSizeFitter::horizontal_fit),
                                         field("vertical_fit", &ContentSizeFitter::vertical_fit)});
  Register<Animator>("Animator",
                     std::tuple{field("target", &Animator::target), field("ignore_time_scale", &Animator::ignore_time_scale)});
  // Property names belong to their type, so ring_width here and ring_width on Image are separate
  // settings.
  Register<FocusNavigator>("FocusNavigator",
                           std::tuple{field("arrow_keys", &FocusNavigator::arrow_keys),
                                      field("ring_color", &FocusNavigator::ring_color),
                                      field("ring_width", &FocusNavigator::ring_width),
                                      field("ring_margin", &FocusNavigator::ring_margin)});
  // Registered without a field list: a file can name the type, but this call gives it no
  // properties to set.
  Register<SafeArea>("SafeArea");
}

}  // namespace engine::layout
