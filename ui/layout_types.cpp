// The ui layer's part of the layouts: the style's roles (its colours and sizes by field name,
// the icon font's glyphs as icon.NAME), the button tint, and the ui components screens carry.
#include <cstdlib>
#include "ui/layout_types.hpp"

#include <array>
#include <optional>
#include <utility>

#include "engine/layout/layout.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "core/ui/screen_transitions.hpp"
#include "ui/icons.hpp"
#include "ui/overlay_builders.hpp"
#include "ui/burger_menu.hpp"
#include "ui/message_dialog.hpp"
#include "ui/room_fit.hpp"
#include "ui/safe_area.hpp"
#include "ui/small_widgets.hpp"
#include "ui/touch_gesture.hpp"
#include "ui/ui_style.hpp"
#include "core/ui/screen_transitions.hpp"
#include "core/ui/loading_indicator.hpp"
#include "core/ui/toast.hpp"

template <>
struct engine::layout::EnumNames<Varnelo::Utils::ScreenTransitionType> {
  static constexpr std::array values{
      std::pair{std::string_view("fade"), Varnelo::Utils::ScreenTransitionType::FADE},
      std::pair{std::string_view("vertical_slide"), Varnelo::Utils::ScreenTransitionType::VERTICAL_SLIDE}};
};

namespace Varnelo::Utils {

namespace {

using engine::layout::Json;

constexpr std::array<std::pair<std::string_view, std::string_view>, 51> kIconRoles{{
      {"back", Icons::Back},
      {"close", Icons::Close},
      {"menu", Icons::Menu},
      {"trophy", Icons::Trophy},
      {"players", Icons::Players},
      {"person", Icons::Person},
      {"clock", Icons::Clock},
      {"timer", Icons::Timer},
      {"heart", Icons::Heart},
      {"heart_outline", Icons::HeartOutline},
      {"pass", Icons::Pass},
      {"freeze", Icons::Freeze},
      {"show", Icons::Show},
      {"refresh", Icons::Refresh},
      {"check", Icons::Check},
      {"check_circle", Icons::CheckCircle},
      {"cancel", Icons::Cancel},
      {"language", Icons::Language},
      {"settings", Icons::Settings},
      {"star", Icons::Star},
      {"wallet", Icons::Wallet},
      {"info", Icons::Info},
      {"search", Icons::Search},
      {"sound_on", Icons::SoundOn},
      {"sound_off", Icons::SoundOff},
      {"logout", Icons::Logout},
      {"delete", Icons::Delete},
      {"edit", Icons::Edit},
      {"tap", Icons::Tap},
      {"coin", Icons::Coin},
      {"bolt", Icons::Bolt},
      {"arrow_up", Icons::ArrowUp},
      {"arrow_forward", Icons::ArrowForward},
      {"arrow_down", Icons::ArrowDown},
      {"expand_less", Icons::ExpandLess},
      {"expand_more", Icons::ExpandMore},
      {"filter", Icons::Filter},
      {"calendar", Icons::Calendar},
      {"category", Icons::Category},
      {"medal", Icons::Medal},
      {"streak", Icons::Streak},
      {"error", Icons::Error},
      {"hourglass", Icons::Hourglass},
      {"game", Icons::Game},
      {"quiz", Icons::Quiz},
      {"premium", Icons::Premium},
      {"thumb_up", Icons::ThumbUp},
      {"help", Icons::Help},
      {"palette", Icons::Palette},
      {"text_size", Icons::TextSize},
      {"slow_motion", Icons::SlowMotion}}};

// Read at each instantiation, so a screen built after a style change takes the new roles.
std::optional<Json> StyleRole(std::string_view name) {
  const UiStyle& s = UiStyle::Current();
  for (const ColourRole& role : ColourRoles())
    if (role.name == name) {
      const engine::Color c = s.*role.field;
      return Json::array({c.r, c.g, c.b, c.a});
    }
  for (const SizeRole& role : SizeRoles())
    if (role.name == name) return Json(s.*role.field);
  if (name.starts_with("icon."))
    for (const auto& [icon, glyph] : kIconRoles)
      if (icon == name.substr(5)) return Json(std::string(glyph));
  return std::nullopt;
}

}  // namespace

void RegisterLayoutTypes() {
  // The layers below first, so that a builder of this layer may call this alone.
  engine::layout::RegisterEngineTypes();
  static bool done = false;
  if (done) return;
  done = true;
  engine::layout::SetRoleResolver(StyleRole);
  // The button's state colours from one base colour, as SetButtonColors tints them.
  engine::layout::Registry::Global().add_property<engine::Button, engine::Color>(
      "Button", "tint", [](engine::Button& b, engine::Color base) { SetButtonColors(&b, base); });
  // A text in one of the style's type roles takes its face, weight and size; being a role's
  // size, it follows the large-text setting like any text at that size (Restyle). "heading*0.8"
  // keeps the role's face and weight at a share of its size; null (a template's default) sets
  // nothing, so the text keeps its own size and weight.
  engine::layout::Registry::Global().add_property<engine::Text>(
      "Text", "type_role", [](engine::Text& t, const Json& v, engine::layout::Context& ctx) {
        if (v.is_null()) return true;
        std::string given;
        if (!ctx.string(v, given)) return false;
        std::string role = given;
        float scale = 1;
        if (auto star = given.find('*'); star != std::string::npos) {
          role = given.substr(0, star);
          const std::string factor = given.substr(star + 1);
          char* end = nullptr;
          scale = std::strtof(factor.c_str(), &end);
          if (factor.empty() || end != factor.c_str() + factor.size() || !(scale > 0) || scale > 10) {
            ctx.error("bad scale in type role \"" + given + "\" (a number after '*', such as heading*0.8)");
            return false;
          }
        }
        for (const char* known : {"title", "heading", "body", "caption", "number"})
          if (role == known) {
            TypeRole type = UiStyle::Current().Type(role);
            type.size *= scale;
            ApplyType(t, type);
            return true;
          }
        ctx.error("unknown type role \"" + role + "\" (title, heading, body, caption or number)");
        return false;
      });
  engine::layout::Register<Varnelo::Utils::BurgerMenu>("BurgerMenu");
  engine::layout::Register<Varnelo::Utils::MessageDialogBox>("MessageDialogBox");
  engine::layout::Register<Varnelo::Utils::DialogTone>("DialogTone");
  engine::layout::Register<Varnelo::Utils::MessageDialogHandler>("MessageDialogHandler");
  engine::layout::Register<Varnelo::Utils::SafeAreaHelper>("SafeAreaHelper");
  engine::layout::Register<Varnelo::RoomFit>("RoomFit");
  engine::layout::Register<Varnelo::Utils::MyCamera>("MyCamera");
  engine::layout::Register<Varnelo::Utils::AutoStretchSprite>("AutoStretchSprite");
  engine::layout::Register<Varnelo::Utils::MultiImageButton>("MultiImageButton");
  engine::layout::Registry::Global().add_property<MultiImageButton, engine::Color>(
      "MultiImageButton", "tint", [](MultiImageButton& b, engine::Color base) { SetButtonColors(&b, base); });
  engine::layout::Registry::Global().inherit("MultiImageButton", "Button");
  engine::layout::Register<Varnelo::Utils::ClickableLink>("ClickableLink");
  engine::layout::Register<Varnelo::Utils::ShowVersionNumber>("ShowVersionNumber");
  engine::layout::Register<Varnelo::Utils::Rotator>("Rotator");
  engine::layout::Register<Varnelo::Utils::ScrollRectEx>("ScrollRectEx");
  engine::layout::Registry::Global().inherit("ScrollRectEx", "ScrollView");
  engine::layout::Register<Varnelo::Utils::StyleFollower>("StyleFollower");
  // The screen switching of core/ui, which has no layout types of its own.
  namespace layout = engine::layout;
  engine::layout::Register<ScreensManager>(
      "ScreensManager", std::tuple{layout::field("_screens", &ScreensManager::_screens), layout::field("_screensParent", &ScreensManager::_screensParent),
                                   layout::field("_animDuration", &ScreensManager::_animDuration),
                                   layout::field("hideEase", &ScreensManager::hideEase),
                                   layout::field("showEase", &ScreensManager::showEase)});
  engine::layout::Register<ScreenTransistions>(
      "ScreenTransistions",
      std::tuple{layout::field("transitionType", &ScreenTransistions::transitionType), layout::field("_duration", &ScreenTransistions::_duration),
                 layout::field("rectTransform", &ScreenTransistions::rectTransform),
                 layout::field("screenHeight", &ScreenTransistions::screenHeight)});
  engine::layout::Register<Fader>("Fader", std::tuple{layout::field("_panel", &Fader::_panel), layout::field("_duration", &Fader::_duration)});
  engine::layout::Register<LoadingIndicatorLogo>(
      "LoadingIndicatorLogo", std::tuple{layout::field("_panel", &LoadingIndicatorLogo::_panel),
                                         layout::field("_txt_message", &LoadingIndicatorLogo::_txt_message)});
  engine::layout::Register<LoadingIndicator>("LoadingIndicator");
  // The toast the overlays carry.
  engine::layout::Register<Varnelo::Utils::Toast>("Toast");
}

}  // namespace Varnelo::Utils
