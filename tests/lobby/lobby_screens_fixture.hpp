/*
 * Sets up the lobby screens on a headless engine for each test, with HTTP answered by an
 * in-process fake and socket messages handed straight to the event hub. SetUp fills process-wide
 * state first, then builds the nodes and screens, then raises the first lobby message and waits
 * for the categories it leads to. Two clocks are in play: network answers take real time, while
 * frames and animations move only when a test steps or advances the engine. TearDown puts the
 * shared statics back, since they outlive the fixture.
 */
#pragma once
// The real lobby screens over a fake HTTP server, on the manual clock, with the lobby data
// already in: what the lobby's chrome and focus tests share.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "engine/platform/device.hpp"
#include "engine/widgets/button.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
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

namespace lobby_screens {

using namespace Varnelo::BattleRoyal;
using namespace Varnelo::Utils;
using test_support::FakeReply;
using test_support::FakeRequest;

constexpr const char* kCategories =
    R"({"success":true,"message":"","display":false,"data":{"categories":[{"name":"Geography","id":1,)"
    R"("subCategories":[{"name":"Countries","id":11,"image":"","parentTags":[)"
    R"({"id":101,"name":"Flags","image":"","icon":"","isLeaderBoardDisplayable":true}]}]}]}})";
constexpr const char* kOk = R"({"success":true,"message":"","data":null,"display":false})";
// Lobby() and SecondsLeft() both measure from this, so the announced game start and the simulated
// clock agree.
constexpr std::int64_t kLobbySeconds = 60;

inline std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class LobbyScreensFixture : public ::testing::Test {
 protected:
  // What a test adds to the engine before the lobby's screens are built.
  virtual void BeforeScreens() {}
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
    // The hub, clock, API and dialog handler exist by now but the screens do not, so an override
    // can add what the screens look up while being built.
    BeforeScreens();
    Varnelo::Scenes::BuildLobbyScreens(h.engine());
    h.step();
    handler = h.engine().find_object_of_type<LobbyHandler>();
    menu = h.engine().find_object_of_type<BurgerMenu>();
    // A fatal failure here skips the test body, yet TearDown still runs, so the statics are reset
    // either way.
    ASSERT_TRUE(handler && menu);
    // Must be set before Lobby() is called: the game start is computed from it, and a zero would
    // put the game in 1970.
    start = NowMs();
    clock->UpdateServerTime(start);
    hub->SocketEventReceived(Varnelo::Network::SocketEvents::LOBBY_DATA,
                             R"({"lobbyData":[)" + Lobby() + R"(],"currentServertime":)" + std::to_string(start) + "}");
    // The category answer comes over the fake server in real time, so this pumps frames instead of
    // advancing by a fixed amount.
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
    // A steady clock keeps the limit unaffected by system time changes. The condition is tested
    // before the deadline, so one that already holds returns true without running a frame. How
    // many frames pass otherwise depends on the machine's speed.
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      h.step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  engine::Node* Find(const std::string& path) { return h.engine().find("LobbySceneCanvas/" + path); }
  // The assertion returns from this helper only; a calling test carries on after a missing node
  // unless it checks for the failure itself.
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
    // The player id matches the identity stored in SetUp, so the message names the local player.
    hub->SocketEventReceived(Varnelo::Network::SocketEvents::LOBBY_JOINED,
                             R"({"player":{"recentJoined":[{"playerId":4242,"avatarImage":"","memberType":"FREE",)"
                             R"("uName":"tester"}],"type":"LOBBY_JOINED"},"lobbyData":[)" +
                                 Lobby() + "]}");
    h.advance(0.8);
    ASSERT_EQ(UniversalConstants::CurrentScreen, Screens::LobbyWaitScreen);
  }
  // The server clock moves on, as a device that slept would see it: the next tick shows it.
  void SecondsLeft(double seconds) {
    // SecondsLeft(5) sets the clock to start + 60000 - 5000, that is 55 s after start. Scaling
    // before the cast keeps fractions: 2.5 becomes 2500 ms.
    clock->UpdateServerTime(start + kLobbySeconds * 1000 - static_cast<std::int64_t>(seconds * 1000));
    h.advance(1.05);
  }
  void Yes() {
    ASSERT_TRUE(dialogs->Dialog() && dialogs->Dialog()->node().active_in_hierarchy()) << "a question is asked";
    dialogs->Dialog()->YesBTN->press();
    h.step();
  }
  // Matches by substring and includes requests made during SetUp, so compare against an earlier
  // count when only new ones matter.
  int Count(const std::string& path) {
    int n = 0;
    for (const auto& r : fake.requests())
      if (r.target.find(path) != std::string::npos) ++n;
    return n;
  }

  // Members are destroyed in reverse order, so the engine goes before the host, the fake server
  // and the folder it was using.
  test_support::TempFolder folder{"varnelo-lobby-screens"};
  // Any target not matched here gets a 404 with a failure body, so a test needing another endpoint
  // must have it added.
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
  std::int64_t start = 0;
};

}  // namespace lobby_screens
