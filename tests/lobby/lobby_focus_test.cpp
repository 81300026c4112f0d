// Keyboard focus over the real lobby scene: each screen's controls in the order Tab reaches
// them, and Enter on a focused control doing what a tap does, with key events going through the
// engine's input on the manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "engine/platform/device.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/focus.hpp"
#include "lobby/lobby_handler.hpp"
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
#include "support/temp_folder.hpp"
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

class LobbyFocusTest : public LobbyScreensFixture {
 protected:
  void BeforeScreens() override { nav = h.engine().create_node("Focus")->add_component<engine::FocusNavigator>(); }

  engine::FocusNavigator* nav = nullptr;

  // The focus order, each control by its name and its parent's.
  std::vector<std::string> Order() {
    std::vector<std::string> names;
    for (engine::Node* n : nav->focus_order())
      names.push_back((n->parent() ? n->parent()->name() + "/" : "") + n->name());
    return names;
  }
  void Key(engine::Key k, double settle = 0.1) {
    h.key(k);
    h.step();
    h.advance(settle);
  }
};

using Names = std::vector<std::string>;

// Each screen and panel a player reaches from the lobby, and its controls as Tab goes through
// them: rows from the top, left to right; what lies under an open panel is out of reach.
TEST_F(LobbyFocusTest, EachScreenHasItsControlsInOrder) {
  const Names lobby = {"TopBar/LanguageButton", "TopBar/RulesBTN", "TopBar/WalletBTN", "Body/ToolsButton",
                       "Body/JoinBTN", "Panel/Peek", "NavBar/RanksBTN", "BurgerMenu/ToggleButton"};
  struct Row {
    const char* screen;
    std::function<void()> open;
    Names order;
  };
  const std::vector<Row> rows = {
      {"lobby", [] {}, lobby},
      {"wallet", [&] { Tap(Find("Screens/LobbyScreen/TopBar/WalletBTN"), 1); }, {"Card/CloseBTN"}},
      {"back to the lobby", [&] { Key(engine::Key::Escape, 1); }, lobby},
      {"language chooser", [&] { Tap(Find("Screens/LobbyScreen/TopBar/LanguageButton"), 1); },
       {"Sheet/CloseBTN", "Sheet/Search"}},
      {"menu", [&] { Key(engine::Key::Escape, 1); TapToggle(); },
       {"AvatarRing/Avatar", "Panel/WalletBTN", "Panel/BonusBTN", "Panel/BackOfficeBTN", "Panel/CreatorBTN",
        "Panel/OfficialRulesBTN", "Panel/ProfileSettingsBTN", "Panel/SoundBTN", "BurgerMenu/ToggleButton"}},
      {"profile settings", [&] { Tap(&menu->_profileButton->node(), 1.2); },
       {"ProfileSettings/BackBTN", "ProfileSettings/ChangeAvatarBTN", "ProfileSettings/ChangeUserNameBTN",
        "ProfileSettings/ColourSafeBTN", "ProfileSettings/LargeTextBTN", "ProfileSettings/ReducedMotionBTN",
        "ProfileSettings/LogOutBTN", "ProfileSettings/DeleteAccountBTN", "ProfileSettings/WebAppBTN"}},
      {"categories", [&] { Key(engine::Key::Escape, 1); Key(engine::Key::Escape, 1); ToCategories(); },
       {"TopBar/BackBTN", "BurgerMenu/ToggleButton", "Content/Card", "ToolsDock/ToolsButton"}},
      {"waiting in a lobby", [&] { Joined(); },
       {"BurgerMenu/ToggleButton", "LobbyWaitScreen/ChangeTopicBTN", "LobbyWaitScreen/LeaveBTN",
        "ToolsDock/ToolsButton"}},
      {"leave dialog", [&] { Tap(Find("Screens/LobbyWaitScreen/LeaveBTN")); }, {"DoubleBTN/NoBTN", "DoubleBTN/YesBTN"}},
  };
  for (const Row& row : rows) {
    row.open();
    EXPECT_EQ(Order(), row.order) << row.screen;
  }
}

TEST_F(LobbyFocusTest, TheKeyboardAloneJoinsALobbyAndLeavesIt) {
  // Tab until the named control has the focus; false when a whole round passes without it.
  auto tabTo = [&](const std::string& name) {
    for (std::size_t i = 0; i <= nav->focus_order().size(); ++i) {
      if (nav->focused() && nav->focused()->name() == name) return true;
      Key(engine::Key::Tab, 0);
    }
    return false;
  };
  // The ring shows on the first key only, over the control that has the focus.
  EXPECT_FALSE(nav->ring()->active_in_hierarchy());
  ASSERT_TRUE(tabTo("JoinBTN"));
  ASSERT_TRUE(nav->ring()->active_in_hierarchy());
  Key(engine::Key::Return, 0.6);
  ASSERT_EQ(UniversalConstants::CurrentScreen, Screens::CategorySelectionScreen);
  // The joining screen's own back button, by Enter, goes back as its tap does.
  ASSERT_TRUE(tabTo("BackBTN"));
  Key(engine::Key::Return, 0.6);
  ASSERT_EQ(UniversalConstants::CurrentScreen, Screens::LobbyScreen);

  ToCategories();
  Joined();
  ASSERT_TRUE(tabTo("LeaveBTN"));
  Key(engine::Key::Return, 0.6);
  ASSERT_TRUE(dialogs->Dialog() && dialogs->Dialog()->node().active_in_hierarchy());
  // The screen under the dialog lost the focus; Tab starts in the dialog. "No" keeps the lobby.
  EXPECT_EQ(nav->focused(), nullptr);
  ASSERT_TRUE(tabTo("NoBTN"));
  Key(engine::Key::Return, 0.6);
  EXPECT_FALSE(dialogs->Dialog()->node().active_in_hierarchy());
  EXPECT_EQ(UniversalConstants::CurrentScreen, Screens::LobbyWaitScreen);
  EXPECT_EQ(Count("api/lobby/exit"), 0);
  // The focus is back where the dialog was opened from.
  ASSERT_NE(nav->focused(), nullptr);
  EXPECT_EQ(nav->focused()->name(), "LeaveBTN");

  ASSERT_TRUE(tabTo("LeaveBTN"));
  Key(engine::Key::Return, 0.6);
  ASSERT_TRUE(tabTo("YesBTN"));
  Key(engine::Key::Return, 0.1);
  EXPECT_TRUE(Pump([&] { return Count("api/lobby/exit") == 1; }));
  h.advance(1);
  EXPECT_EQ(UniversalConstants::CurrentScreen, Screens::LobbyScreen);
}

TEST_F(LobbyFocusTest, EnterOpensWhatATapOpensAndEscapeStillClosesIt) {
  ASSERT_TRUE(nav->focus_order().size() > 2);
  nav->focus(Find("Screens/LobbyScreen/TopBar/WalletBTN"));
  Key(engine::Key::Return, 1);
  ASSERT_TRUE(Find("WalletScreen") && Find("WalletScreen")->active_in_hierarchy());
  Key(engine::Key::Tab);
  EXPECT_EQ(nav->focused(), Find("WalletScreen/Card/CloseBTN"));
  Key(engine::Key::Return, 1);
  EXPECT_FALSE(Find("WalletScreen")->active_in_hierarchy());

  // The menu's toggle opens the menu as a tap does; Escape closes it, and the lobby's controls
  // are back in reach.
  nav->focus(&menu->_toogleButton->node());
  Key(engine::Key::Return, 0.8);
  EXPECT_TRUE(menu->_openBurgerMenu);
  ASSERT_FALSE(nav->focus_order().empty());
  EXPECT_EQ(nav->focus_order().front()->name(), "Avatar");
  Key(engine::Key::Escape, 0.8);
  EXPECT_FALSE(menu->_openBurgerMenu);
  ASSERT_FALSE(nav->focus_order().empty());
  EXPECT_EQ(nav->focus_order().front()->name(), "LanguageButton");
}

// The global leaderboard over the lobby, and its filters opened by Enter on the filter button;
// the top bar above the panel stays in reach, as it stays tappable.
TEST_F(LobbyFocusTest, TheGlobalLeaderboardAndItsFiltersHaveTheirControlsInOrder) {
  const Names top = {"TopBar/LanguageButton", "TopBar/RulesBTN", "TopBar/WalletBTN", "Header/LeaderboardBack",
                     "Body/Header"};
  const Names tabs = {"Tabs/AmountTab", "Tabs/ScoreTab", "Tabs/RoundsTab", "Tabs/StreakTab"};
  auto join = [](Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  Tap(Find("Screens/LobbyResults/NavBar/RanksBTN"), 2);
  EXPECT_EQ(Order(), join(join(top, {"Header/FilterOpen"}), tabs));
  nav->focus(Find("GlobalLeaderboard/Body/Header/FilterOpen"));
  ASSERT_NE(nav->focused(), nullptr);
  Key(engine::Key::Return, 1.5);
  // Then this year's months so far: one in January, twelve in December.
  const Names before = join(join(join(top, {"Header/FilterClose"}), tabs),
                            {"FilterSection/ChangeCategory", "FilterSection/CalendarOpen", "FilterSection/AllTime"});
  const Names order = Order();
  ASSERT_GT(order.size(), before.size());
  EXPECT_EQ(Names(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(before.size())), before);
  for (std::size_t i = before.size(); i < order.size(); ++i) EXPECT_EQ(order[i], "Content/Month") << i;
  EXPECT_LE(order.size() - before.size(), 12u);
}

}  // namespace
