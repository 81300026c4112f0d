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

namespace {

using namespace Varnelo::BattleRoyal;
using namespace Varnelo::Utils;
using test_support::FakeReply;
using test_support::FakeRequest;

constexpr const char* kCategories =
    R"({"success":true,"message":"","display":false,"data":{"categories":[{"name":"Geography","id":1,)"
    R"("subCategories":[{"name":"Countries","id":11,"image":"","parentTags":[)"
    R"({"id":101,"name":"Flags","image":"","icon":"","isLeaderBoardDisplayable":true}]}]}]}})";
constexpr const char* kOk = R"({"success":true,"message":"","data":null,"display":false})";
constexpr std::int64_t kLobbySeconds = 60;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class LobbyFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::UseFolder(folder.path());
    UserIdentifier id;
    id.token = "fake-token-123456";
    id.gameReader = id.gameWriter = id.affiliateReader = id.affiliateWriter = fake.base();
    id.playerId = 4242;
    id.userName = "tester";
    UniversalConstants::SetUserIdentifier(id);
    engine::Device::keep_screen_on(false);
    hub = h.engine().create_node("Hub")->add_component<GameEvents>();
    clock = h.engine().create_node("Clock")->add_component<ServerTimeKeeper>();
    h.engine().create_node("API")->add_component<Varnelo::Network::APIHandler>();
    AddLoadingIndicatorLogo(h.engine());
    dialogs = AddMessageDialogHandler(h.engine());
    nav = h.engine().create_node("Focus")->add_component<engine::FocusNavigator>();
    Varnelo::Scenes::BuildLobbyScreens(h.engine());
    h.step();
    handler = h.engine().find_object_of_type<LobbyHandler>();
    menu = h.engine().find_object_of_type<BurgerMenu>();
    ASSERT_TRUE(handler && menu);
    start = NowMs();
    clock->UpdateServerTime(start);
    hub->SocketEventReceived(Varnelo::Network::SocketEvents::LOBBY_DATA,
                             R"({"lobbyData":[)" + Lobby() + R"(],"currentServertime":)" + std::to_string(start) + "}");
    ASSERT_TRUE(Pump([&] { return !handler->CategoryLanguage().empty(); }));
    h.advance(1.2);  // the first screen has faded in
  }
  void TearDown() override {
    UniversalConstants::SetUserIdentifier(std::nullopt);
    UniversalConstants::CurrentScreen = Screens::LobbyScreen;
    UniversalConstants::IsProfileSettingActive = false;
    UniversalConstants::IsRulesActive = false;
    GameStatusSO::Shared().CurrentGameState = GameState::NONE;
    GameStatusSO::Shared().CurrentSocketState = SocketState::DISCONNECTED;
    GameStatusSO::Shared().LobbyId = "";
    Varnelo::ProfileSetting::ProfileServices::Reset();
    engine::Device::keep_screen_on(false);
    Preferences::Reset();
  }
  std::string Lobby() const {
    return R"({"lobbyId":"L1","gameStartTime":)" + std::to_string(start + kLobbySeconds * 1000) +
           R"(,"playerCount":3,"questionCount":5,"prize":{"1st":50},"minimumPlayerCount":2})";
  }
  // Network answers arrive in real time; frames run on the manual clock meanwhile.
  template <class Fn>
  bool Pump(Fn&& done, double seconds = 10) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      h.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  engine::Node* Find(const std::string& path) { return h.engine().find("LobbySceneCanvas/" + path); }
  void Tap(engine::Node* n, double settle = 0.6) {
    ASSERT_NE(n, nullptr);
    h.tap(n->world_position());
    h.advance(settle);
  }
  void TapToggle() { Tap(&menu->_toogleButton->node()); }
  void ToCategories() {
    Tap(Find("Screens/LobbyScreen/Body/JoinBTN"));
    ASSERT_EQ(UniversalConstants::CurrentScreen, Screens::CategorySelectionScreen);
  }
  // The server confirms the join: the wait screen opens.
  void Joined() {
    hub->SocketEventReceived(Varnelo::Network::SocketEvents::LOBBY_JOINED,
                             R"({"player":{"recentJoined":[{"playerId":4242,"avatarImage":"","memberType":"FREE",)"
                             R"("uName":"tester"}],"type":"LOBBY_JOINED"},"lobbyData":[)" +
                                 Lobby() + "]}");
    h.advance(0.8);
    ASSERT_EQ(UniversalConstants::CurrentScreen, Screens::LobbyWaitScreen);
  }
  // The server clock moves on, as a device that slept would see it: the next tick shows it.
  void SecondsLeft(double seconds) {
    clock->UpdateServerTime(start + kLobbySeconds * 1000 - static_cast<std::int64_t>(seconds * 1000));
    h.advance(1.05);
  }
  void Yes() {
    ASSERT_TRUE(dialogs->Dialog() && dialogs->Dialog()->node().active_in_hierarchy()) << "a question is asked";
    dialogs->Dialog()->YesBTN->press();
    h.step();
  }
  int Count(const std::string& path) {
    int n = 0;
    for (const auto& r : fake.requests())
      if (r.target.find(path) != std::string::npos) ++n;
    return n;
  }

  test_support::TempFolder folder{"varnelo-lobby-focus"};
  test_support::FakeHttp fake{[](const FakeRequest& r) -> FakeReply {
    if (r.target.find("getpublishedparentTags") != std::string::npos) return {200, kCategories};
    if (r.target.find("api/lobby/exit") != std::string::npos || r.target.find("/logout") != std::string::npos)
      return {200, kOk};
    return {404, R"({"success":false,"message":"No such endpoint.","data":null,"display":false})"};
  }};
  test_support::ScopedFakeHost host;
  engine::Headless h;
  GameEvents* hub = nullptr;
  ServerTimeKeeper* clock = nullptr;
  MessageDialogHandler* dialogs = nullptr;
  LobbyHandler* handler = nullptr;
  BurgerMenu* menu = nullptr;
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
  std::int64_t start = 0;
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
  const Names tabs = {"Tabs/Tab", "Tabs/Tab", "Tabs/Tab", "Tabs/Tab"};
  auto join = [](Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  Tap(Find("Screens/LobbyResults/NavBar/RanksBTN"), 2);
  EXPECT_EQ(Order(), join(join(top, {"Header/FilterOpen"}), tabs));
  nav->focus(Find("GlobalLeaderboard/Body/Header/FilterOpen"));
  ASSERT_NE(nav->focused(), nullptr);
  Key(engine::Key::Return, 1.5);
  EXPECT_EQ(Order(), join(join(join(top, {"Header/FilterClose"}), tabs),
                          {"FilterSection/ChangeCategory", "FilterSection/CalendarOpen", "FilterSection/AllTime",
                           "Content/Month"}));
}

}  // namespace
