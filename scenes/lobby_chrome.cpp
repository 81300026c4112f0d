#include "scenes/lobby_chrome.hpp"

#include <functional>
#include <map>
#include <memory>

#include "core/ui/screen_transitions.hpp"
#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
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
#include "session/universal_constants.hpp"
#include "tools/tool_cooldown_handler.hpp"
#include "tools/tools_indicator_button.hpp"
#include "ui/burger_menu.hpp"
#include "ui/icons.hpp"
#include "ui/overlay_builders.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Scenes {

using engine::Node;
using engine::Vec2;

namespace {

// Where the toggle sits: anchored to a corner of the screen, its lines at a scale.
struct ToggleSpot {
  Vec2 anchor;
  Vec2 position;
  float lineScale;
};
// The top-right corner, level with the screens' top bars.
constexpr ToggleSpot kCorner{{1, 1}, {-100, -110}, 1.6f};
// The lobby screen's navigation bar: its menu tab, sized like the bar's other icons.
constexpr ToggleSpot kNavTab{{0.5f, 0}, {330, 108}, 1.0f};

// The child of `canvas` that holds `n`.
Node* LayerOf(Node* canvas, Node* n) {
  while (n && n->parent() != canvas) n = n->parent();
  return n;
}

// Moves `n` to draw right above its sibling `below`.
void PlaceAbove(Node* n, Node* below) {
  if (!n || !below || n == below || n->parent() != below->parent()) return;
  const int at = below->sibling_index() + (n->sibling_index() < below->sibling_index() ? 0 : 1);
  if (n->sibling_index() != at) n->set_sibling_index(at);
}

// The menu's layer and the toggle's place follow the screen in front. Closed, the menu (only its
// toggle shows) sits right above the screens, so the panels and the expanded leaderboard cover
// it and take the taps there; open, or while it slides, it rises above them, its cross with it.
class BurgerMenuLayer : public engine::Component {
 public:
  Utils::BurgerMenu* menu = nullptr;
  Node* closedAbove = nullptr;
  Node* openAbove = nullptr;
  Node* fadeWith = nullptr;                 // the closed toggle fades in and out with this group
  std::function<const ToggleSpot*()> spot;  // none: the screen in front has no toggle

 protected:
  void late_update() override {
    if (!menu || !menu->_toogleButton) return;
    const bool open = menu->_openBurgerMenu || menu->IsAnimating();
    PlaceAbove(&menu->node(), open ? openAbove : closedAbove);
    const ToggleSpot* where = spot ? spot() : nullptr;
    if (where) _last = where;
    Node* toggle = &menu->_toogleButton->node();
    toggle->set_active(open || where);
    if (_last) {
      toggle->set_anchors(_last->anchor, _last->anchor);
      toggle->set_anchored_position(_last->position);
      if (Node* lines = toggle->find_child("Lines")) lines->set_scale(_last->lineScale);
    }
    toggle->set_group_opacity(open || !fadeWith ? 1.0f : fadeWith->effective_opacity());
  }

 private:
  const ToggleSpot* _last = nullptr;
};

// The lobby controller tells the global state which screen is current; the menu follows it.
class BurgerMenuScreenSync : public engine::Component {
 public:
  Utils::BurgerMenu* menu = nullptr;

 protected:
  void update() override {
    if (menu && menu->CurrentScreen != Utils::UniversalConstants::CurrentScreen) {
      menu->CurrentScreen = Utils::UniversalConstants::CurrentScreen;
      menu->UpdateBurgerMenuNav();
    }
  }
};

// One tools button for the lobby's screens: it moves to the screen in front, so its cooldowns
// show before the game and its hiding rule in the last seconds has a button to act on.
class ToolsButtonPlacement : public engine::Component {
 public:
  static constexpr float kCompactScale = 0.6f;
  static constexpr float kBottomGap = 16;

  Node* button = nullptr;
  Node* lobbyScreen = nullptr;
  Node* lobbyParent = nullptr;  // its place on the lobby screen, as the screen built it
  Vec2 lobbyPosition;
  float lobbyScale = 1;
  Node* categoryScreen = nullptr;
  Node* confirmBar = nullptr;  // the category screen's; the button stands above it when shown
  Node* waitScreen = nullptr;

 protected:
  void late_update() override {
    if (!button) return;
    if (lobbyScreen && lobbyScreen->active_in_hierarchy()) {
      if (button->parent() != lobbyParent) {
        button->set_parent(lobbyParent);
        button->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
        button->set_anchored_position(lobbyPosition);
        button->set_scale(lobbyScale);
      }
      return;
    }
    Node* screen = categoryScreen && categoryScreen->active_in_hierarchy() ? categoryScreen
                   : waitScreen && waitScreen->active_in_hierarchy()       ? waitScreen
                                                                           : nullptr;
    if (!screen) return;
    // At the foot of the screen, on a band of its own that the list scrolls under.
    Node* dock = DockOf(screen);
    if (button->parent() != dock) {
      button->set_parent(dock);
      button->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
      button->set_anchored_position({0, 0});
      button->set_scale(kCompactScale);
    }
    dock->set_active(button->active_self());
    const bool confirmShown = screen == categoryScreen && confirmBar && confirmBar->active_self();
    dock->set_anchored_position({0, confirmShown ? confirmBar->size().y : 0});
  }

 private:
  Node* DockOf(Node* screen) {
    auto& dock = _docks[screen];
    if (dock) return dock;
    dock = screen->add_child("ToolsDock");
    dock->set_anchors({0, 0}, {1, 0});
    dock->set_pivot({0.5f, 0});
    dock->set_size_delta({0, button->size().y * kCompactScale + 2 * kBottomGap});
    Utils::AddFill(dock, Utils::UiStyle::Current().background.with_alpha(0.92f), 0, true);
    return dock;
  }

  std::map<Node*, Node*> _docks;
};

// The official rules over the game scene: the stored texts, as the lobby shows them.
Utils::ScreenTransistions* BuildRulesPanel(Node* canvas, std::function<void()> onClose) {
  const Utils::UiStyle& s = Utils::UiStyle::Current();
  Node* root = canvas->add_child("OfficialRules");
  root->stretch();
  Utils::AddFill(root, s.shade.with_alpha(0.85f), 0, true);
  auto* transition = root->add_component<Utils::ScreenTransistions>();
  transition->_duration = 0.3f;
  BuildOfficialRulesCard(root, std::move(onClose));
  root->set_active(false);
  return transition;
}

Node* ProfilePanels(Node* canvas, const Utils::TextBinder& bind, ProfileSetting::ProfileSettingHandler** profile) {
  Node* panels = canvas->add_child("ProfilePanels");
  panels->stretch();
  *profile = Profile::BuildProfileSettings(panels, bind);
  return panels;
}

void AttachToolsButton(Node* canvas, BattleRoyal::LobbyHandler* handler) {
  auto* tools = handler->_lobbyScreen->node().get_component_in_children<GameToolsEditor::ToolsIndicatorButton>(true);
  if (!tools) return;
  // The controller outlives the lobby screen being in front: it follows the countdown on every
  // lobby screen.
  if (auto* cooldowns =
          handler->_lobbyScreen->node().get_component_in_children<GameToolsEditor::ToolCooldownHandler>(true))
    cooldowns->node().set_parent(canvas);
  auto* placement = canvas->add_child("ToolsButtonPlacement")->add_component<ToolsButtonPlacement>();
  placement->button = &tools->node();
  placement->lobbyScreen = &handler->_lobbyScreen->node();
  placement->lobbyParent = tools->node().parent();
  placement->lobbyPosition = tools->node().anchored_position();
  placement->lobbyScale = tools->node().scale().x;
  if (handler->_categorySelectionScreen) {
    placement->categoryScreen = &handler->_categorySelectionScreen->node();
    placement->confirmBar = handler->_categorySelectionScreen->_btn_Confirm_obj;
  }
  if (handler->_lobbyWaitingScreen) placement->waitScreen = &handler->_lobbyWaitingScreen->node();
}

}  // namespace

void AttachLobbyChrome(Node* canvas, BattleRoyal::LobbyHandler* handler) {
  const Utils::TextBinder bind = Localization::BindToKeys();
  Node* chrome = canvas->add_child("LobbyChrome");
  chrome->stretch();
  ProfileSetting::ProfileSettingHandler* profile = nullptr;
  ProfilePanels(canvas, bind, &profile);
  Localization::LanguagePanelParts language = Localization::BuildLanguagePanel(chrome, bind);
  Utils::BurgerMenuOptions options;
  options.bindText = bind;
  options.officialRulesPanel = handler ? handler->_officialRuleScreen : nullptr;
  options.profileSettingPanel = profile->get_component<Utils::ScreenTransistions>();
  // The screen's back button is the category screen's own (the lobby wires what it does).
  if (handler && handler->_categorySelectionScreen)
    options.backButton = handler->_categorySelectionScreen->node().find("TopBar/BackBTN");
  Utils::BurgerMenu* menu = Utils::BuildBurgerMenu(canvas, options);
  chrome->add_component<BurgerMenuScreenSync>()->menu = menu;
  // The lobby screen's top bar carries the flag.
  if (handler && handler->_lobbyScreen) {
    if (Node* bar = handler->_lobbyScreen->node().find_child("TopBar")) {
      Node* flag = &language.languageButton->node();
      flag->set_parent(bar);
      flag->set_anchors({0.5f, 0.5f}, {0.5f, 0.5f});
      flag->set_anchored_position({-440, 0});
    }
  }
  if (!handler) return;

  // Layers, bottom up: the screens, the closed menu's toggle, the global leaderboard, the open
  // menu, the rules and wallet panels, the language panel, the profile settings, the tools panel.
  Node* screens = handler->screensManager ? &handler->screensManager->node() : nullptr;
  auto* board = canvas->get_component_in_children<GlobalLeaderboard::GlobalLeaderboardHandler>(true);
  Node* boardLayer = board ? LayerOf(canvas, &board->node()) : nullptr;
  Node* top = boardLayer ? boardLayer : screens;
  for (Utils::ScreenTransistions* panel : {handler->_officialRuleScreen, handler->_walletScreen}) {
    if (Node* layer = panel ? LayerOf(canvas, &panel->node()) : nullptr) {
      PlaceAbove(layer, top);
      top = layer;
    }
  }
  auto* layer = chrome->add_component<BurgerMenuLayer>();
  layer->menu = menu;
  layer->closedAbove = screens;
  layer->openAbove = boardLayer ? boardLayer : screens;
  if (handler->screensManager)
    layer->fadeWith = handler->screensManager->_screensParent ? handler->screensManager->_screensParent : screens;
  if (Node* icon = handler->navContainer ? handler->navContainer->find_child("navMenuIcon") : nullptr)
    icon->set_active(false);
  Node* lobby = handler->_lobbyScreen ? &handler->_lobbyScreen->node() : nullptr;
  Node* categories = handler->_categorySelectionScreen ? &handler->_categorySelectionScreen->node() : nullptr;
  Node* wait = handler->_lobbyWaitingScreen ? &handler->_lobbyWaitingScreen->node() : nullptr;
  Node* nav = handler->navContainer;
  layer->spot = [lobby, categories, wait, nav]() -> const ToggleSpot* {
    // The screen actually drawn, not the one a switch is heading to.
    if (lobby && lobby->active_in_hierarchy()) return nav && nav->active_in_hierarchy() ? &kNavTab : nullptr;
    if ((categories && categories->active_in_hierarchy()) || (wait && wait->active_in_hierarchy())) return &kCorner;
    return nullptr;
  };
  PlaceAbove(&menu->node(), screens);
  if (handler->_lobbyScreen) AttachToolsButton(canvas, handler);

  ProfileSetting::ProfileServices& services = ProfileSetting::ProfileServices::Current();
  services.GetActiveLobbies = [] { BattleRoyal::LobbyHandler::GetActiveLobbies(); };
  // The services outlive the scene; the controller is reached only while it lives.
  std::weak_ptr<engine::Component> weak = handler->weak();
  services.ShowLobbyScreen = [weak] {
    if (auto live = weak.lock()) static_cast<BattleRoyal::LobbyHandler*>(live.get())->ShowLobbyScreen();
  };
  services.LobbyRemainingSeconds = [] {
    return static_cast<double>(BattleRoyal::LobbyCountdown::AbsoluteTimeRemainingSeconds);
  };
}

void AttachGameChrome(Node* canvas, BattleRoyal::GameEndRewardScreen* screen) {
  if (!canvas || !screen) return;
  const Utils::TextBinder bind = Localization::BindToKeys();
  Utils::BurgerMenuOptions options;
  options.bindText = bind;
  // The screen's back button is the reward screen's own way back to the lobby.
  if (screen->_backButton) options.backButton = &screen->_backButton->node();
  Utils::BurgerMenu* menu = Utils::BuildBurgerMenu(canvas, options);
  menu->_officialRulesPanel = BuildRulesPanel(canvas, [menu] { menu->CloseOfficialRules(); });
  ProfileSetting::ProfileSettingHandler* profile = nullptr;
  ProfilePanels(canvas, bind, &profile);
  menu->_profileSettingPanel = profile->get_component<Utils::ScreenTransistions>();
  screen->_setBurgerMenuScreen = [menu](int current) {
    menu->CurrentScreen = static_cast<Utils::Screens>(current);
    menu->UpdateBurgerMenuNav();
  };
  if (Node* controller = canvas->engine().find("BattleRoyalHandler"))
    if (auto* back = controller->get_component<GameplayBackHandler>())
      back->_burgerMenuCloseOfficialRules = [menu] { menu->CloseOfficialRules(); };

  auto* layer = menu->node().add_component<BurgerMenuLayer>();
  layer->menu = menu;
  layer->closedAbove = layer->openAbove = LayerOf(canvas, &screen->node());
  Node* panel = screen->_mainPanel ? &screen->_mainPanel->node() : nullptr;
  layer->fadeWith = panel;
  layer->spot = [screen, panel]() -> const ToggleSpot* {
    return screen->IsShown() && panel && panel->active_in_hierarchy() ? &kCorner : nullptr;
  };
}


BattleRoyal::OfficialRulesScreen* BuildOfficialRulesCard(Node* root, std::function<void()> onClose) {
  const Utils::UiStyle& s = Utils::UiStyle::Current();
  const Utils::TextBinder bind = Localization::BindToKeys();
  Node* card = Utils::BuildPanel(root, "Card", {960, 1000});
  auto* rules = card->add_component<BattleRoyal::OfficialRulesScreen>();
  Utils::BuildLabel(card, "Icon", std::string(Utils::Icons::Info), 70, s.primary)->node().place({-380, 400}, {84, 84});
  engine::Text* title = Utils::BuildLabel(card, "Title", "", s.title_size, s.text);
  title->node().place({0, 400}, {600, 90});
  title->bold = true;
  bind(title, "officialRules");
  engine::Button* close = Utils::BuildButton(card, "CloseBTN", "", false, {100, 100});
  close->node().set_anchored_position({380, 400});
  if (auto* img = close->get_component<engine::Image>()) img->corner_radius = 50;
  Utils::BuildLabel(&close->node(), "Icon", std::string(Utils::Icons::Close), 55, s.secondary_text)
      ->node()
      .place({0, 0}, {66, 66});
  close->on_click.add_listener([rules] { rules->OnClickClose(); });
  Node* column = card->add_child("Texts");
  column->place({0, -60}, {860, 760});
  auto* group = column->add_component<engine::VerticalLayoutGroup>();
  group->spacing = 40;
  group->control_child_width = true;
  group->control_child_height = true;
  group->child_force_expand_width = true;
  rules->_txtTop = Utils::BuildLabel(column, "Top", "", s.body_size, s.text);
  rules->_txtTop->align = engine::HAlign::Left;
  rules->_txtTop->valign = engine::VAlign::Top;
  rules->_txtBottom = Utils::BuildLabel(column, "Bottom", "", s.small_size, s.muted_text);
  rules->_txtBottom->align = engine::HAlign::Left;
  rules->_txtBottom->valign = engine::VAlign::Top;
  rules->Close = std::move(onClose);
  return rules;
}

}  // namespace Varnelo::Scenes
