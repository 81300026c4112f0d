#include "scenes/lobby_chrome.hpp"

#include <memory>

#include "engine/engine.hpp"
#include "engine/widgets/button.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/lobby_handler.hpp"
#include "lobby/lobby_screen.hpp"
#include "localization/language_selection.hpp"
#include "localization/text_binding.hpp"
#include "profile/profile_builders.hpp"
#include "profile/profile_services.hpp"
#include "profile/profile_setting_handler.hpp"
#include "session/universal_constants.hpp"
#include "ui/burger_menu.hpp"
#include "core/ui/screen_transitions.hpp"

namespace Varnelo::Scenes {

namespace {

// The lobby controller tells the global state which screen is current; the menu follows it. The
// toggle takes the navigation bar's menu tab, so it shows while that bar does (or the menu is open).
class BurgerMenuScreenSync : public engine::Component {
 public:
  Utils::BurgerMenu* menu = nullptr;
  engine::Node* navBar = nullptr;

 protected:
  void update() override {
    if (!menu) return;
    if (menu->CurrentScreen != Utils::UniversalConstants::CurrentScreen) {
      menu->CurrentScreen = Utils::UniversalConstants::CurrentScreen;
      menu->UpdateBurgerMenuNav();
    }
    if (navBar && menu->_toogleButton)
      menu->_toogleButton->node().set_active(menu->_openBurgerMenu || navBar->active_in_hierarchy());
  }
};

}  // namespace

void AttachLobbyChrome(engine::Node* canvas, BattleRoyal::LobbyHandler* handler) {
  const Utils::TextBinder bind = Localization::BindToKeys();
  engine::Node* chrome = canvas->add_child("LobbyChrome");
  chrome->stretch();
  chrome->set_sort_order(60);
  engine::Node* panels = canvas->add_child("ProfilePanels");
  panels->stretch();
  panels->set_sort_order(70);
  auto* profile = Profile::BuildProfileSettings(panels, bind);
  Localization::LanguagePanelParts language = Localization::BuildLanguagePanel(chrome, bind);
  Utils::BurgerMenuOptions options;
  options.bindText = bind;
  options.officialRulesPanel = handler ? handler->_officialRuleScreen : nullptr;
  options.profileSettingPanel = profile->get_component<Utils::ScreenTransistions>();
  // The screen's back button is the category screen's own (the lobby wires what it does).
  if (handler && handler->_categorySelectionScreen)
    options.backButton = handler->_categorySelectionScreen->node().find("TopBar/BackBTN");
  Utils::BurgerMenu* menu = Utils::BuildBurgerMenu(chrome, options);
  language.handler->_languageListPanelRect->set_as_last_sibling();
  auto* sync = chrome->add_component<BurgerMenuScreenSync>();
  sync->menu = menu;
  // The lobby screen's top bar carries the flag; its navigation bar's menu tab opens the menu.
  if (handler && handler->_lobbyScreen) {
    if (engine::Node* bar = handler->_lobbyScreen->node().find_child("TopBar")) {
      engine::Node* flag = &language.languageButton->node();
      flag->set_parent(bar);
      flag->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
      flag->set_anchored_position({-440, 0});
    }
  }
  if (handler && handler->navContainer) {
    sync->navBar = handler->navContainer;
    if (engine::Node* icon = handler->navContainer->find_child("navMenuIcon")) icon->set_active(false);
    engine::Node* toggle = &menu->_toogleButton->node();
    toggle->set_anchors({0.5f, 0}, {0.5f, 0});
    toggle->set_anchored_position({330, 108});
    // Sized like the bar's other tab icons.
    if (engine::Node* lines = toggle->find_child("Lines")) lines->set_scale(1.0f);
  }

  ProfileSetting::ProfileServices& services = ProfileSetting::ProfileServices::Current();
  services.GetActiveLobbies = [] { BattleRoyal::LobbyHandler::GetActiveLobbies(); };
  // The services outlive the scene; the controller is reached only while it lives.
  std::weak_ptr<engine::Component> weak = handler ? handler->weak() : std::weak_ptr<engine::Component>{};
  services.ShowLobbyScreen = [weak] {
    if (auto live = weak.lock()) static_cast<BattleRoyal::LobbyHandler*>(live.get())->ShowLobbyScreen();
  };
  services.LobbyRemainingSeconds = [] {
    return static_cast<double>(BattleRoyal::LobbyCountdown::AbsoluteTimeRemainingSeconds);
  };
}

}  // namespace Varnelo::Scenes
