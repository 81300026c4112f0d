// Writes a PNG of every screen and panel of the lobby scene, the global leaderboard panel (over
// the menu's toggle) and the menu open on the joining screens too, played against a real
// reference server: lobby_screenshots FOLDER. Each shot is drawn at 540 x 960 (FOLDER/Name.png) and at
// the 1080 x 1920 design size (FOLDER/1080/Name.png).
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/sdl/offscreen.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/focus.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "global_leaderboard/global_leaderboard_category.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/joined_players.hpp"
#include "lobby/lobby_client.hpp"
#include "lobby/lobby_countdown.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "results/previous_leaderboards.hpp"
#include "session/game_status_so.hpp"
#include "session/universal_constants.hpp"
#include "session/user_prefs.hpp"
#include "support/shots.hpp"
#include "tools/tool_cooldown_ui_handler.hpp"
#include "tools/tools_indicator_button.hpp"
#include "engine/widgets/button.hpp"
#include "ui/burger_menu.hpp"
#include "ui/ui_style.hpp"

namespace {

using namespace Varnelo::BattleRoyal;

bool Shot(test_support::LobbyClient& c, const std::filesystem::path& folder, const std::string& name) {
  return test_support::WriteShots(c.h.engine(), folder, name);
}

// Opens the burger menu with a tap on its toggle, takes the shot, and closes it again.
bool MenuShot(test_support::LobbyClient& c, const std::filesystem::path& folder, const std::string& name) {
  auto* menu = c.h.engine().find_object_of_type<Varnelo::Utils::BurgerMenu>();
  if (!menu || !menu->_toogleButton) return false;
  c.Tap(&menu->_toogleButton->node());
  c.Run(0.8);
  const bool ok = Shot(c, folder, name);
  c.Tap(&menu->_toogleButton->node());
  c.Run(0.8);
  return ok;
}

// Tab until the named control has the keyboard focus (at most one round of the screen).
bool TabTo(test_support::LobbyClient& c, const std::string& name) {
  auto* nav = c.h.engine().find_object_of_type<engine::FocusNavigator>();
  if (!nav) return false;
  for (std::size_t i = 0; i <= nav->focus_order().size(); ++i) {
    if (nav->focused() && nav->focused()->name() == name) return true;
    c.h.key(engine::Key::Tab);
    c.Run(0.05);
  }
  return false;
}

void Step(const char* what, bool ok) {
  if (!ok) std::fprintf(stderr, "lobby_screenshots: %s did not happen in time; the shot shows what there is\n", what);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  // A renderer from the start, as in the window build: texts are measured as drawn from the
  // first frame, so the first shot's rows (an icon beside its count) are placed as in play.
  const engine::sdl::OffscreenTarget measure(1, 1);
  test_support::LobbyClient c(18, 8);
  if (!c.server) {
    std::fprintf(stderr, "lobby_screenshots: this build has no reference server\n");
    return 1;
  }
  // A store of earlier games for the global leaderboard to rank.
  try {
    c.server->seed(200, 150);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "lobby_screenshots: %s\n", e.what());
  }
  // Let a few games finish first, so the results list has something in it.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  if (!c.Start("Screenshots")) {
    std::fprintf(stderr, "lobby_screenshots: the client did not reach the lobby\n");
    return 1;
  }
  auto* handler = c.Handler();
  auto* api = Varnelo::Network::APIHandler::Instance();
  Step("category pictures", c.RunUntil([&] { return api && api->CategoryImages().size() >= 6; }, 20));
  c.Run(1.5);
  bool ok = Shot(c, folder, "LobbyScreen");
  // The keyboard's ring on the join button, put away again for the shots that follow.
  Step("focus on the join button", TabTo(c, "JoinBTN"));
  c.Run(0.3);
  ok = Shot(c, folder, "FocusRingLobby") && ok;
  if (auto* nav = c.h.engine().find_object_of_type<engine::FocusNavigator>()) nav->focus(nullptr);
  c.Run(0.1);

  // Larger text switched on over the built lobby, as the profile's switch does, then off again.
  auto largeText = [](bool on) {
    Varnelo::Utils::UserPrefs::StoreLargeText(on);
    Varnelo::Utils::UiStyle::SetAccess({false, on, false});
  };
  largeText(true);
  c.Run(0.5);
  ok = Shot(c, folder, "LobbyLargeText") && ok;
  largeText(false);
  c.Run(0.2);

  // F3 shows the connection overlay over the lobby, F3 again hides it.
  c.h.key(engine::Key::F3);
  c.Run(0.5);
  ok = Shot(c, folder, "LobbyConnectionOverlay") && ok;
  c.h.key(engine::Key::F3);
  c.Run(0.2);

  // The tools button opens the tools panel over the lobby.
  if (auto* tools = c.h.engine().find_object_of_type<GameToolsEditor::ToolsIndicatorButton>()) {
    c.Tap(&tools->node());
    Step("tools panel", c.RunUntil([] { return GameToolsEditor::ToolCooldownUIHandler::IsActive; }, 5));
    c.Run(0.5);
    ok = Shot(c, folder, "LobbyToolsPanel") && ok;
    if (auto* panel = c.h.engine().find_object_of_type<GameToolsEditor::ToolCooldownUIHandler>()) panel->HideUi();
    c.Run(1);
  }

  // The fast server's bots finish games while we wait; ask again until some are listed.
  handler->OpenResultsPanel();
  Step("lobby histories", c.RunUntil([&] {
    handler->GetLeaderboard();
    c.Run(0.5);
    return handler->_leaderboard && handler->_leaderboard->GamesShown() > 0;
  }, 60));
  c.Run(1.5);
  ok = Shot(c, folder, "LobbyResults") && ok;
  handler->CloseResultsPanel();
  c.Run(1);

  // The global leaderboard, from the ranks tab: its podium, then the list with the own row.
  c.Tap(c.Find("LobbySceneCanvas/Screens/LobbyResults/NavBar/RanksBTN"));
  auto* board = c.h.engine().find_object_of_type<Varnelo::GlobalLeaderboard::GlobalLeaderboardHandler>();
  Step("global leaderboard", c.RunUntil([&] { return board && !board->CurrentList().empty() && !board->inflatingLeaderboard; }, 20));
  c.Run(1.5);
  ok = Shot(c, folder, "GlobalLeaderboardPodium") && ok;
  if (board && board->scrollView) board->scrollView->set_vertical_normalized_position(0);
  c.Run(1.5);
  ok = Shot(c, folder, "GlobalLeaderboardList") && ok;
  // Narrowed to the chooser's first topic: the pinned own row over the filtered list.
  if (board && board->category) {
    board->OpenSubCatChangeScreen();
    c.Run(0.8);
    auto* chooser = board->category;
    if (!chooser->inflatedSubCatItems.empty()) chooser->inflatedSubCatItems.begin()->second->Click();
    c.Run(1.0);
    if (!chooser->inflatedParentItems.empty()) chooser->inflatedParentItems.begin()->second->Click();
    c.Run(0.2);
    engine::Node* apply = board->buttons.closeSubCatScrBt2;
    if (auto* button = apply ? apply->get_component<engine::Button>() : nullptr) button->press();
    Step("filtered global leaderboard",
         c.RunUntil([&] { return !board->CurrentList().empty() && !board->inflatingLeaderboard; }, 20));
    c.Run(1.5);
    ok = Shot(c, folder, "GlobalLeaderboardFiltered") && ok;
  }
  // Back closes the panel and stays in the lobby.
  c.h.key(engine::Key::Escape);
  c.Run(1);
  Step("back to the lobby", c.Scene() == "Lobby" && Varnelo::GlobalLeaderboard::PanelPosition::currentUiPos ==
                                                        Varnelo::GlobalLeaderboard::UiPos::BOTTOM);

  handler->ShowWalletScreen();
  c.Run(1);
  ok = Shot(c, folder, "WalletScreen") && ok;
  handler->HideWalletScreen();
  c.Run(1);

  handler->OnClickOfficialRules(false);
  Step("rules", c.RunUntil([&] { return handler->IsRulesOpen; }, 10));
  c.Run(1.5);
  ok = Shot(c, folder, "OfficialRules") && ok;
  handler->OnClickCloseOfficialRules();
  c.Run(1);

  // The lobby in the server's German and Japanese tables, then back to English.
  if (auto* texts = Varnelo::Localization::LocalizationSystem::Instance()) {
    for (const auto& [language, name] : {std::pair{"de_DE", "LobbyScreenGerman"}, std::pair{"ja_JP", "LobbyScreenJapanese"},
                                         std::pair{"en", ""}}) {
      const std::string wanted = language;  // clang 14 cannot capture a structured binding
      texts->UpdateLocalizationData(language);
      Step(language, c.RunUntil([&] { return texts->CurrentLanguage() == wanted; }, 15));
      c.Run(1);
      if (*name) ok = Shot(c, folder, name) && ok;
    }
  }

  // A fresh lobby, so there is time to pick and join.
  Step("a fresh lobby", c.RunUntil([&] { return LobbyCountdown::AbsoluteTimeRemainingSeconds > 14; }, 60));
  c.Tap(c.Find("LobbySceneCanvas/Screens/LobbyScreen/Body/JoinBTN"));
  c.Run(1.5);
  auto* categories = c.h.engine().find_object_of_type<CategorySelectionScreen>();
  Step("cards", c.RunUntil([&] { return categories && !categories->Cards().empty() && categories->Cards()[0]->HasPicture(); }, 10));
  c.Run(1);
  ok = Shot(c, folder, "CategorySelectionScreen") && ok;
  if (categories && !categories->Cards().empty()) c.Tap(&categories->Cards()[0]->node());
  c.Run(0.5);
  ok = Shot(c, folder, "CategorySelected") && ok;
  ok = MenuShot(c, folder, "MenuOnCategorySelection") && ok;
  // The list swiped up over the whole screen, and back.
  if (categories) categories->switchBody(CategorySelectionScreen::Gesture::SWIPE_UP);
  c.Run(0.8);
  ok = Shot(c, folder, "CategoryListUp") && ok;
  if (categories) categories->switchBody(CategorySelectionScreen::Gesture::SWIPE_DOWN);
  c.Run(0.8);

  c.Tap(c.Find("LobbySceneCanvas/Screens/CategorySelectionScreen/ConfirmBar/ConfirmBTN"));
  Step("joining", c.RunUntil([&] { return Varnelo::Utils::UniversalConstants::CurrentScreen == Varnelo::Utils::Screens::LobbyWaitScreen; }, 15));
  // Bots keep joining; the row catches up every 5 s.
  Step("joined players", c.RunUntil([&] {
    auto* players = c.Scene() == "Lobby" ? LobbyJoinedPlayerHandler::Instance() : nullptr;
    return players && players->OnScreen().size() >= 4;
  }, 12));
  c.Run(0.8);
  ok = Shot(c, folder, "LobbyWaitScreen") && ok;
  ok = MenuShot(c, folder, "MenuOnWaitScreen") && ok;

  c.Tap(c.Find("LobbySceneCanvas/Screens/LobbyWaitScreen/LeaveBTN"));
  c.Run(1);
  ok = Shot(c, folder, "LeaveLobbyDialog") && ok;
  Step("focus on the dialog's no", TabTo(c, "NoBTN"));
  c.Run(0.3);
  ok = Shot(c, folder, "FocusRingDialog") && ok;
  return ok ? 0 : 1;
}
