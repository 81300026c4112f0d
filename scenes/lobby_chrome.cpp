/*
 * Puts the burger menu and its panels around the lobby's screens and the game's end screen.
 * AttachLobbyChrome() loads the chrome layout, builds the panels the menu needs, stacks the layers
 * and gives the placement components the nodes to follow; from then on those components act by
 * themselves in their updates. AttachGameChrome() does a smaller version for the end screen and
 * links it, the menu and the back handler through callbacks. The screens to be followed must
 * already stand on the canvas, since their nodes are stored as plain pointers.
 */
#include "scenes/lobby_chrome.hpp"

#include <functional>
#include <memory>

#include "core/ui/screen_transitions.hpp"
#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/widgets/button.hpp"
#include "gameplay/gameplay_back_handler.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_handler.hpp"
#include "lobby/lobby_screen.hpp"
#include "lobby/lobby_wait_screen.hpp"
#include "lobby/rules_wallet_screens.hpp"
#include "localization/language_selection.hpp"
#include "localization/text_binding.hpp"
#include "profile/profile_builders.hpp"
#include "profile/profile_services.hpp"
#include "profile/profile_setting_handler.hpp"
#include "results/game_end_reward_screen.hpp"
#include "scenes/chrome_placement.hpp"
#include "scenes/layout_types.hpp"
#include "tools/tool_cooldown_handler.hpp"
#include "tools/tools_indicator_button.hpp"
#include "ui/burger_menu.hpp"

namespace Varnelo::Scenes {

using engine::Node;
using Spot = BurgerMenuLayer::Spot;

namespace {

// Registration comes along with the options, so the layouts loaded with them find their component
// types.
engine::layout::Options Bound() {
  RegisterAllLayoutTypes();
  engine::layout::Options options;
  options.bind_text = Localization::BindToKeys();
  return options;
}

// The child of `canvas` that holds `n`.
Node* LayerOf(Node* canvas, Node* n) {
  while (n && n->parent() != canvas) n = n->parent();
  // A direct child of the canvas gives itself. A node outside the canvas climbs past its root and
  // gives null.
  return n;
}

// The official rules over the game scene: the stored texts, as the lobby shows them.
Utils::ScreenTransistions* BuildRulesPanel(Node* canvas, std::function<void()> onClose) {
  auto ui = engine::layout::Instantiate(canvas, "rules", Bound());
  if (auto* rules = ui.get<BattleRoyal::OfficialRulesScreen>("Card")) {
    rules->Close = std::move(onClose);
    if (auto* close = ui.get<engine::Button>("Card/CloseBTN")) close->on_click.add_listener([rules] { rules->OnClickClose(); });
  }
  // The transition sits on the layout's root, the rules on its "Card" child. If the card is
  // missing, the panel is still returned and onClose goes unused.
  return ui.get<Utils::ScreenTransistions>("/");
}

// The panels share one child of the canvas, so they stack as a single layer.
ProfileSetting::ProfileSettingHandler* ProfilePanels(Node* canvas) {
  Node* panels = canvas->add_child("ProfilePanels");
  panels->stretch();
  return Profile::BuildProfileSettings(panels, Localization::BindToKeys());
}

Utils::ScreenTransistions* TransitionOf(ProfileSetting::ProfileSettingHandler* profile) {
  return profile ? profile->get_component<Utils::ScreenTransistions>() : nullptr;
}

// The caller must have checked that the handler has a lobby screen. It has to run while the button
// still stands where that screen put it, because that place is what gets recorded.
void AttachToolsButton(Node* canvas, ToolsButtonPlacement* placement, BattleRoyal::LobbyHandler* handler) {
  auto* tools = handler->_lobbyScreen->node().get_component_in_children<GameToolsEditor::ToolsIndicatorButton>(true);
  if (!tools || !placement) return;
  // The controller outlives the lobby screen being in front: it follows the countdown on every
  // lobby screen.
  if (auto* cooldowns =
          handler->_lobbyScreen->node().get_component_in_children<GameToolsEditor::ToolCooldownHandler>(true))
    cooldowns->node().set_parent(canvas);
  // ToolsButtonPlacement puts these values back when the lobby screen comes to the front again;
  // after the button has moved to another screen they could no longer be read from it.
  placement->button = &tools->node();
  placement->lobbyScreen = &handler->_lobbyScreen->node();
  placement->lobbyParent = tools->node().parent();
  placement->lobbyAnchorMin = tools->node().anchor_min();
  placement->lobbyAnchorMax = tools->node().anchor_max();
  placement->lobbyPosition = tools->node().anchored_position();
  // One number holds the scale, so x stands for both axes.
  placement->lobbyScale = tools->node().scale().x;
  if (handler->_categorySelectionScreen) {
    placement->categoryScreen = &handler->_categorySelectionScreen->node();
    placement->confirmBar = handler->_categorySelectionScreen->_btn_Confirm_obj;
  }
  // A screen left null here is treated by the placement as not in front.
  if (handler->_lobbyWaitingScreen) placement->waitScreen = &handler->_lobbyWaitingScreen->node();
}

}  // namespace

// The handler may be null: the menu, the profile and language panels and the screen sync are still
// set up, and what depends on the lobby's own screens is left out.
void AttachLobbyChrome(Node* canvas, BattleRoyal::LobbyHandler* handler) {
  const Utils::TextBinder bind = Localization::BindToKeys();
  auto ui = engine::layout::Instantiate(canvas, "chrome", Bound());
  Node* chrome = ui.root();
  ProfileSetting::ProfileSettingHandler* profile = ProfilePanels(canvas);
  Localization::LanguagePanelParts language = Localization::BuildLanguagePanel(chrome, bind);
  Utils::BurgerMenuOptions options;
  options.bindText = bind;
  options.officialRulesPanel = handler ? handler->_officialRuleScreen : nullptr;
  options.profileSettingPanel = TransitionOf(profile);
  // The screen's back button is the category screen's own (the lobby wires what it does).
  if (handler && handler->_categorySelectionScreen)
    options.backButton = handler->_categorySelectionScreen->node().find("TopBar/BackBTN");
  // Built after the panels, because the options carry pointers to them.
  Utils::BurgerMenu* menu = Utils::BuildBurgerMenu(canvas, options);
  if (auto* sync = ui.get<BurgerMenuScreenSync>("/")) sync->menu = menu;
  // The lobby screen's top bar carries the flag.
  if (handler && handler->_lobbyScreen && language.languageButton)
    if (auto* flag = ui.get<TopBarFlag>("/"))
      flag->Attach(&language.languageButton->node(), handler->_lobbyScreen->node().find_child("TopBar"));
  if (!handler) return;

  // Layers, bottom up: the screens, the closed menu's toggle, the global leaderboard, the open
  // menu, the rules and wallet panels, the language panel, the profile settings, the tools panel.
  Node* screens = handler->screensManager ? &handler->screensManager->node() : nullptr;
  auto* board = canvas->get_component_in_children<GlobalLeaderboard::GlobalLeaderboardHandler>(true);
  Node* boardLayer = board ? LayerOf(canvas, &board->node()) : nullptr;
  // This is the highest layer placed so far. Each panel goes above the one before it, so the
  // board, the rules and the wallet end up in that order; placing both right above the board would
  // turn the two panels round. If both share a layer, PlaceAbove() ignores the second call.
  Node* top = boardLayer ? boardLayer : screens;
  for (Utils::ScreenTransistions* panel : {handler->_officialRuleScreen, handler->_walletScreen}) {
    if (Node* layer = panel ? LayerOf(canvas, &panel->node()) : nullptr) {
      PlaceAbove(layer, top);
      top = layer;
    }
  }
  if (auto* layer = ui.get<BurgerMenuLayer>("MenuLayer")) {
    layer->menu = menu;
    layer->closedAbove = screens;
    // Without a leaderboard this equals closedAbove, and opening the menu leaves the order as it
    // is.
    layer->openAbove = boardLayer ? boardLayer : screens;
    // The closed toggle takes its opacity from the group that holds the screens, or from the
    // manager's own node if there is no such group.
    if (handler->screensManager)
      layer->fadeWith = handler->screensManager->_screensParent ? handler->screensManager->_screensParent : screens;
    Node* lobby = handler->_lobbyScreen ? &handler->_lobbyScreen->node() : nullptr;
    Node* categories = handler->_categorySelectionScreen ? &handler->_categorySelectionScreen->node() : nullptr;
    Node* wait = handler->_lobbyWaitingScreen ? &handler->_lobbyWaitingScreen->node() : nullptr;
    Node* nav = handler->navContainer;
    // The lobby screen is asked first and settles the matter: if its navigation bar is hidden the
    // answer is None, without a look at the other screens. The nodes are captured as pointers, so
    // they must live as long as the layer asks.
    layer->spot = [lobby, categories, wait, nav] {
      // The screen actually drawn, not the one a switch is heading to.
      if (lobby && lobby->active_in_hierarchy()) return nav && nav->active_in_hierarchy() ? Spot::NavTab : Spot::None;
      if ((categories && categories->active_in_hierarchy()) || (wait && wait->active_in_hierarchy())) return Spot::Corner;
      return Spot::None;
    };
  }
  // On the lobby screen the toggle itself stands in for this tab, so the bar's icon would be a
  // second one.
  if (Node* icon = handler->navContainer ? handler->navContainer->find_child("navMenuIcon") : nullptr)
    icon->set_active(false);
  // Sets the closed order now instead of waiting for the layer's first late_update(). With the
  // screens at 0, the leaderboard at 1 and the menu at 4, the menu moves to 1 and the leaderboard
  // to 2.
  PlaceAbove(&menu->node(), screens);
  if (handler->_lobbyScreen) AttachToolsButton(canvas, ui.get<ToolsButtonPlacement>("/"), handler);

  ProfileSetting::ProfileServices& services = ProfileSetting::ProfileServices::Current();
  services.GetActiveLobbies = [] { BattleRoyal::LobbyHandler::GetActiveLobbies(); };
  // The services outlive the scene; the controller is reached only while it lives.
  std::weak_ptr<engine::Component> weak = handler->weak();
  services.ShowLobbyScreen = [weak] {
    // The weak pointer is to the base class; the cast down holds because it was taken from a
    // LobbyHandler.
    if (auto live = weak.lock()) static_cast<BattleRoyal::LobbyHandler*>(live.get())->ShowLobbyScreen();
  };
  services.LobbyRemainingSeconds = [] {
    return static_cast<double>(BattleRoyal::LobbyCountdown::AbsoluteTimeRemainingSeconds);
  };
}

// With no end screen there is nothing for the menu to follow, so none is built.
void AttachGameChrome(Node* canvas, BattleRoyal::GameEndRewardScreen* screen) {
  if (!canvas || !screen) return;
  Utils::BurgerMenuOptions options;
  options.bindText = Localization::BindToKeys();
  // The screen's back button is the reward screen's own way back to the lobby.
  if (screen->_backButton) options.backButton = &screen->_backButton->node();
  Utils::BurgerMenu* menu = Utils::BuildBurgerMenu(canvas, options);
  // The close callback needs the menu, so here the menu comes first and its panels are assigned
  // afterwards, the reverse of the lobby's order.
  menu->_officialRulesPanel = BuildRulesPanel(canvas, [menu] { menu->CloseOfficialRules(); });
  menu->_profileSettingPanel = TransitionOf(ProfilePanels(canvas));
  // No BurgerMenuScreenSync is spawned for the game, so the end screen reports its changes through
  // this callback. The number it passes must be a value of Utils::Screens.
  screen->_setBurgerMenuScreen = [menu](int current) {
    menu->CurrentScreen = static_cast<Utils::Screens>(current);
    menu->UpdateBurgerMenuNav();
  };
  if (Node* controller = canvas->engine().find("BattleRoyalHandler"))
    if (auto* back = controller->get_component<GameplayBackHandler>())
      back->_burgerMenuCloseOfficialRules = [menu] { menu->CloseOfficialRules(); };

  // Just this part of the chrome layout is spawned; the flag and tools button placements belong to
  // the lobby.
  auto* layer = engine::layout::Spawn(canvas, "chrome", "MenuLayer").get<BurgerMenuLayer>("/");
  if (!layer) return;
  layer->menu = menu;
  // Open or closed, the menu stays right above the end screen's layer.
  layer->closedAbove = layer->openAbove = LayerOf(canvas, &screen->node());
  Node* panel = screen->_mainPanel ? &screen->_mainPanel->node() : nullptr;
  layer->fadeWith = panel;
  // While the game is played the end screen is not shown, so this gives None and the closed menu's
  // toggle stays inactive.
  layer->spot = [screen, panel] {
    return screen->IsShown() && panel && panel->active_in_hierarchy() ? Spot::Corner : Spot::None;
  };
}

// Spawns the card alone, without the panel around it. The card is the root here, so the paths lack
// the "Card/" that BuildRulesPanel() needs. The result is null if the card has no rules component.
BattleRoyal::OfficialRulesScreen* BuildOfficialRulesCard(Node* root, std::function<void()> onClose) {
  auto card = engine::layout::Spawn(root, "rules", "RulesCard", Bound());
  auto* rules = card.get<BattleRoyal::OfficialRulesScreen>("/");
  if (!rules) return nullptr;
  rules->Close = std::move(onClose);
  if (auto* close = card.get<engine::Button>("CloseBTN")) close->on_click.add_listener([rules] { rules->OnClickClose(); });
  return rules;
}

}  // namespace Varnelo::Scenes
