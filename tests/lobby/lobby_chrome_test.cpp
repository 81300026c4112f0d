// The chrome over the real lobby scene: the menu's toggle on each lobby screen and under the
// panels that cover it, the menu's "while waiting in a lobby" branches, the wallet in front of
// the results panel, the tools button on the joining screens and the display kept on while
// joined. Lobby data comes in as socket events, REST calls go to a small fake server, taps and
// drags go to the widgets, and the countdown runs on the manual clock with the server clock moved.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "engine/platform/device.hpp"
#include "engine/widgets/button.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/lobby_handler.hpp"
#include "lobby/lobby_screen.hpp"
#include "lobby/lobby_wait_screen.hpp"
#include "network/api/api_handler.hpp"
#include "profile/profile_services.hpp"
#include "scenes/lobby_scene.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/preferences.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "support/fake_host.hpp"
#include "support/fake_http.hpp"
#include "support/server_process.hpp"
#include "tools/tools_indicator_button.hpp"
#include "ui/burger_menu.hpp"
#include "ui/message_dialog.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/loading_indicator.hpp"
#include "lobby/lobby_screens_fixture.hpp"

namespace {

using namespace Varnelo::BattleRoyal;
using namespace Varnelo::Utils;
using test_support::FakeReply;
using test_support::FakeRequest;
using namespace lobby_screens;

class LobbyChromeTest : public LobbyScreensFixture {};

TEST_F(LobbyChromeTest, TheToggleOpensTheMenuOnEveryLobbyScreenWithTheBackButtonWhereItBelongs) {
  struct Case {
    const char* screen;
    std::function<void()> reach;
    bool backButton;
  };
  const Case cases[] = {
      {"lobby screen", [] {}, false},
      {"category selection", [&] { ToCategories(); }, true},
      {"wait screen", [&] { Joined(); }, false},
  };
  engine::Node* back = Find("Screens/CategorySelectionScreen/TopBar/BackBTN");
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(c.reach());
    ASSERT_TRUE(menu->_toogleButton->node().active_in_hierarchy()) << c.screen;
    TapToggle();
    EXPECT_TRUE(menu->_openBurgerMenu) << c.screen;
    EXPECT_TRUE(UniversalConstants::IsBurgerActive) << c.screen;
    EXPECT_EQ(back->active_self(), c.backButton) << c.screen;
    TapToggle();  // the cross closes it again
    EXPECT_FALSE(menu->_openBurgerMenu) << c.screen;
  }
}

// The open menu's close cross sits in the sheet's corner on a phone and on a tablet, where the
// sheet reaches past the screens' column to the screen's edge.
TEST_F(LobbyChromeTest, TheOpenMenusCrossKeepsToTheSheetsCornerOnATablet) {
  ToCategories();
  std::vector<float> gaps;
  for (const engine::Vec2 canvas : {engine::Vec2{1080, 1920}, engine::Vec2{1440, 1920}}) {
    h.engine().set_canvas_size(canvas);
    h.step();
    TapToggle();
    ASSERT_TRUE(menu->_openBurgerMenu) << canvas.x;
    h.advance(0.6);
    gaps.push_back(canvas.x * 0.5f - menu->_toogleButton->node().world_position().x);
    TapToggle();
    EXPECT_FALSE(menu->_openBurgerMenu) << canvas.x << ": the cross still closes it";
    h.advance(0.6);
  }
  h.engine().set_canvas_size({1080, 1920});
  EXPECT_FLOAT_EQ(gaps[1], gaps[0]) << "as far from the screen's edge as on a phone";
}

TEST_F(LobbyChromeTest, PanelsAndTheExpandedLeaderboardCoverTheToggleAndTakeItsTaps) {
  auto* board = h.engine().find_object_of_type<Varnelo::GlobalLeaderboard::GlobalLeaderboardHandler>();
  ASSERT_NE(board, nullptr);
  struct Case {
    const char* what;
    std::function<void()> open, close;
  };
  const Case cases[] = {
      {"expanded global leaderboard", [&] { board->expandShrinkBody(Varnelo::GlobalLeaderboard::Gesture::SWIPE_UP); },
       [&] { board->expandShrinkBody(Varnelo::GlobalLeaderboard::Gesture::SWIPE_DOWN); }},
      {"wallet", [&] { handler->ShowWalletScreen(); }, [&] { handler->HideWalletScreen(); }},
      {"official rules", [&] { menu->OpenOfficialRules(); }, [&] { menu->CloseOfficialRules(); }},
  };
  for (const auto& c : cases) {
    c.open();
    h.advance(1.2);
    // Where the toggle was: on the leaderboard that is a row's value.
    TapToggle();
    EXPECT_FALSE(menu->_openBurgerMenu) << c.what << ": a tap there is not the menu's";
    c.close();
    h.advance(1.2);
  }
  TapToggle();
  EXPECT_TRUE(menu->_openBurgerMenu) << "uncovered, the toggle works again";
}

TEST_F(LobbyChromeTest, WaitingInALobbyLogOutLeavesTheLobbyFirst) {
  ASSERT_NO_FATAL_FAILURE(Joined());
  TapToggle();
  Tap(&menu->_profileButton->node(), 1.2);
  ASSERT_TRUE(UniversalConstants::IsProfileSettingActive);
  Tap(Find("ProfilePanels/ProfileSettings/LogOutBTN"));
  ASSERT_NO_FATAL_FAILURE(Yes());
  ASSERT_TRUE(Pump([&] { return host->Last() == "LOGOUT"; }));
  EXPECT_EQ(Count("api/lobby/exit"), 1) << "the lobby is left before the host takes over";
  EXPECT_EQ(Count("/logout"), 1);
}

TEST_F(LobbyChromeTest, WaitingInALobbyTheWebAppButtonOfTheSettingsLeavesTheLobbyThenOpensThePage) {
  std::vector<std::string> opened;
  Varnelo::ProfileSetting::ProfileServices::Current().OpenUrl = [&](const std::string& address) {
    opened.push_back(address);
    return true;
  };
  ASSERT_NO_FATAL_FAILURE(Joined());
  TapToggle();
  Tap(&menu->_profileButton->node(), 1.2);
  Tap(Find("ProfilePanels/ProfileSettings/WebAppBTN"));
  EXPECT_TRUE(opened.empty()) << "it asks first";
  ASSERT_NO_FATAL_FAILURE(Yes());
  ASSERT_TRUE(Pump([&] { return !opened.empty(); }));
  EXPECT_EQ(Count("api/lobby/exit"), 1);
  EXPECT_EQ(GameStatusSO::Shared().CurrentGameState, GameState::NONE);
  EXPECT_EQ(UniversalConstants::CurrentScreen, Screens::LobbyScreen) << "the lobby controller took the player back";
}

TEST_F(LobbyChromeTest, TheSettingsPanelClosesItselfInTheLastSixSecondsOnTheWaitScreen) {
  ASSERT_NO_FATAL_FAILURE(Joined());
  TapToggle();
  Tap(&menu->_profileButton->node(), 1.2);
  ASSERT_TRUE(UniversalConstants::IsProfileSettingActive);
  SecondsLeft(7.5);
  EXPECT_TRUE(UniversalConstants::IsProfileSettingActive) << "more than six seconds left";
  SecondsLeft(5.5);
  EXPECT_FALSE(UniversalConstants::IsProfileSettingActive) << "the player is back on the wait screen";
  h.advance(0.6);
  EXPECT_FALSE(Find("ProfilePanels/ProfileSettings")->active_self());
}

TEST_F(LobbyChromeTest, TheWalletInFrontKeepsSwipesFromTheResultsPanel) {
  auto swipeUp = [&] {
    h.drag({0, -150}, {0, 450}, 8);
    h.advance(1.1);  // gestures are heard a second apart
  };
  Tap(Find("Screens/LobbyScreen/TopBar/WalletBTN"), 1);
  swipeUp();
  EXPECT_FALSE(handler->IsResultOpen) << "the swipe was on the wallet";
  Tap(Find("WalletScreen/Card/CloseBTN"), 1);
  swipeUp();
  EXPECT_TRUE(handler->IsResultOpen) << "on the lobby screen the same swipe opens the results";
}

TEST_F(LobbyChromeTest, TheToolsButtonIsOnTheJoiningScreensAndLeavesThemInTheLastSeconds) {
  auto* tools = h.engine().find_object_of_type<GameToolsEditor::ToolsIndicatorButton>(true);
  ASSERT_NE(tools, nullptr);
  ASSERT_TRUE(Pump([&] { return tools->node().active_in_hierarchy(); }));
  ASSERT_NO_FATAL_FAILURE(ToCategories());
  EXPECT_TRUE(tools->node().is_descendant_of(&handler->_categorySelectionScreen->node()));
  EXPECT_TRUE(tools->node().active_in_hierarchy()) << "the cooldowns show before the game";
  ASSERT_NO_FATAL_FAILURE(Joined());
  EXPECT_TRUE(tools->node().is_descendant_of(&handler->_lobbyWaitingScreen->node()));
  EXPECT_TRUE(tools->node().active_in_hierarchy());
  SecondsLeft(4.5);
  EXPECT_FALSE(tools->node().active_self()) << "hidden in the last five seconds while joining";
}

TEST_F(LobbyChromeTest, TheDisplayStaysOnWhileJoinedAndIsGivenBackOnLeaving) {
  EXPECT_FALSE(engine::Device::screen_kept_on());
  ASSERT_NO_FATAL_FAILURE(Joined());
  EXPECT_TRUE(engine::Device::screen_kept_on());
  Tap(Find("Screens/LobbyWaitScreen/LeaveBTN"));
  ASSERT_NO_FATAL_FAILURE(Yes());
  ASSERT_TRUE(Pump([&] { return GameStatusSO::Shared().CurrentGameState == GameState::NONE; }));
  h.step();
  EXPECT_FALSE(engine::Device::screen_kept_on());
}

// With a card chosen, the tools stand just over CONFIRM, one bar with it: not floating over the
// list, not covering the button's top, on a phone with a home indicator as on one without.
class ToolsOverConfirmTest : public LobbyScreensFixture, public ::testing::WithParamInterface<engine::SafeInsets> {
 protected:
  void BeforeScreens() override {
    h.engine().set_canvas_size({1080, 2340});
    h.engine().set_safe_insets(GetParam());
  }
  // The node's top or bottom edge, in canvas units.
  static float EdgeY(const engine::Node& n, bool top) {
    const engine::Rect r = n.rect();
    return n.local_to_world().apply({0, top ? r.min.y + r.size.y : r.min.y}).y;
  }
};

TEST_P(ToolsOverConfirmTest, TheToolsStandJustOverConfirm) {
  auto* tools = h.engine().find_object_of_type<GameToolsEditor::ToolsIndicatorButton>(true);
  ASSERT_NE(tools, nullptr);
  ASSERT_NO_FATAL_FAILURE(ToCategories());
  auto* categories = handler->_categorySelectionScreen;
  ASSERT_TRUE(Pump([&] { return !categories->Cards().empty(); }));
  h.advance(0.6);
  ASSERT_NO_FATAL_FAILURE(Tap(&categories->Cards()[0]->node()));
  engine::Node* confirm = Find("Screens/CategorySelectionScreen/ConfirmBar/ConfirmBTN");
  ASSERT_TRUE(confirm && confirm->active_in_hierarchy());
  ASSERT_TRUE(tools->node().active_in_hierarchy());
  const float gap = EdgeY(tools->node(), false) - EdgeY(*confirm, true);
  EXPECT_GE(gap, 8) << "clear of the button's top";
  EXPECT_LE(gap, 40) << "with the button, not floating above it";
}

INSTANTIATE_TEST_SUITE_P(Insets, ToolsOverConfirmTest,
                         ::testing::Values(engine::SafeInsets{}, engine::SafeInsets{110, 60, 0, 0}));

}  // namespace
