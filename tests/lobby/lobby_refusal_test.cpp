// Joins the server refuses, against a small fake server that answers the shapes the reference
// server only gives in rare moments: "already joined" (the client leaves the lobby and asks for
// a new join) and a lobby that is closing (the message shows, the choice stays). The lobby
// scene's screens are real; lobby data comes in as socket events, taps go to the widgets.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/headless.hpp"
#include "engine/node.hpp"
#include "engine/widgets/button.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/lobby_handler.hpp"
#include "network/api/api_handler.hpp"
#include "support/fake_http.hpp"
#include "scenes/lobby_scene.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/preferences.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "support/server_process.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/overlay_builders.hpp"

namespace {

using namespace Varnelo::BattleRoyal;
using namespace Varnelo::Utils;
using test_support::FakeReply;
using test_support::FakeRequest;

// The adjacent literals join into one JSON reply: one category, one subcategory and two parent
// tags, 101 and 102. The tags become the two cards that PickAndConfirm expects, in this order.
constexpr const char* kCategories =
    R"({"success":true,"message":"","display":false,"data":{"categories":[{"name":"Geography","id":1,)"
    R"("subCategories":[{"name":"Countries","id":11,"image":"","parentTags":[)"
    R"({"id":101,"name":"Flags","image":"","icon":"","isLeaderBoardDisplayable":true},)"
    R"({"id":102,"name":"Country Codes","image":"","icon":"","isLeaderBoardDisplayable":true}]}]}]}})";

// Runs the real lobby screens against a fake HTTP server in the same process. Members are
// destroyed in reverse order, so the subscription goes before the list it fills, the engine before
// the fake server it talks to, and the server before the join answer it reads.
class RefusalTest : public ::testing::Test {
 protected:
  // The order matters: the join answer, the prefs folder and the signed-in user are in place
  // before the components exist, the hub exists before the dialog subscription, and the clock is
  // set before the lobby data arrives.
  void Start(std::string joinAnswer) {
    join = std::move(joinAnswer);
    Preferences::UseFolder(folder.path());
    UserIdentifier id;
    id.token = "fake-token-123456";
    // The four service addresses all lead to the one fake server, which tells requests apart by
    // their path.
    id.gameReader = id.gameWriter = id.affiliateReader = id.affiliateWriter = fake.base();
    id.playerId = 4242;
    id.userName = "tester";
    UniversalConstants::SetUserIdentifier(id);
    hub = h.engine().create_node("Hub")->add_component<GameEvents>();
    clock = h.engine().create_node("Clock")->add_component<ServerTimeKeeper>();
    h.engine().create_node("API")->add_component<Varnelo::Network::APIHandler>();
    AddLoadingIndicatorLogo(h.engine());
    AddMessageDialogHandler(h.engine());
    dialogSub = hub->OnShowMessageDialog.Add([this](const std::string& m) { dialogs.push_back(m); });
    Varnelo::Scenes::BuildLobbyScreens(h.engine());
    h.step();
    handler = h.engine().find_object_of_type<LobbyHandler>();
    ASSERT_NE(handler, nullptr);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    // The lobby below starts at now + 60,000 ms, so with the clock at now there are 60 seconds
    // left, far outside the last 5 in which joining is closed.
    clock->UpdateServerTime(now);
    hub->SocketEventReceived(Varnelo::Network::SocketEvents::LOBBY_DATA,
                             R"({"lobbyData":[{"lobbyId":"L1","gameStartTime":)" + std::to_string(now + 60'000) +
                                 R"(,"playerCount":3,"questionCount":5,"prize":{"1st":50},"minimumPlayerCount":2}],)"
                                 R"("currentServertime":)" + std::to_string(now) + "}");
    // The categories come over HTTP, so this waits in real time. PickAndConfirm relies on it and
    // reads the cards without a wait of its own.
    ASSERT_TRUE(Pump([&] { return !handler->CategoryLanguage().empty(); }));
    h.advance(1.2);  // the first screen has faded in
  }
  // This state is process-wide and would reach the next test: signed out, not joined, disconnected
  // and with default preferences again. The body runs before the members go, so the preferences
  // let go of the folder first.
  ~RefusalTest() override {
    UniversalConstants::SetUserIdentifier(std::nullopt);
    GameStatusSO::Shared().CurrentGameState = GameState::NONE;
    GameStatusSO::Shared().CurrentSocketState = SocketState::DISCONNECTED;
    GameStatusSO::Shared().LobbyId = "";
    Preferences::Reset();
  }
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
  void Tap(const std::string& path) {
    engine::Node* n = h.engine().find(path);
    ASSERT_NE(n, nullptr) << path;
    h.tap(n->world_position());
    // Lets the change of screen that a tap may start come to its end before the next tap.
    h.advance(0.6);
  }
  void PickAndConfirm() {
    Tap("LobbySceneCanvas/Screens/LobbyScreen/Body/JoinBTN");
    auto* screen = h.engine().find_object_of_type<CategorySelectionScreen>();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->Cards().size(), 2u);
    // Takes the second card, tag 102, so a choice that fell back to the first would be noticed as
    // 101.
    h.tap(screen->Cards()[1]->node().world_position());
    h.advance(0.2);
    Tap("LobbySceneCanvas/Screens/CategorySelectionScreen/ConfirmBar/ConfirmBTN");
  }
  // Counts the requests received so far whose target contains the text, so a query string after
  // the path doesn't matter.
  int Count(const std::string& path) {
    int n = 0;
    for (const auto& r : fake.requests())
      if (r.target.find(path) != std::string::npos) ++n;
    return n;
  }

  test_support::TempFolder folder{"varnelo-refusal"};
  std::string join;
  // Matches on part of the target. A join is refused with status 400 and the test's own body, an
  // exit succeeds, and a path not listed gets a 404 in the same JSON shape.
  test_support::FakeHttp fake{[this](const FakeRequest& r) -> FakeReply {
    if (r.target.find("getpublishedparentTags") != std::string::npos) return {200, kCategories};
    if (r.target.find("api/lobby/join") != std::string::npos) return {400, join};
    if (r.target.find("api/lobby/exit") != std::string::npos)
      return {200, R"({"success":true,"message":"Left.","data":null,"display":false})"};
    return {404, R"({"success":false,"message":"No such endpoint.","data":null,"display":false})"};
  }};
  engine::Headless h;
  GameEvents* hub = nullptr;
  ServerTimeKeeper* clock = nullptr;
  LobbyHandler* handler = nullptr;
  std::vector<std::string> dialogs;
  Subscription dialogSub;
};

TEST_F(RefusalTest, AlreadyJoinedLeavesTheLobbyAndAsksForANewJoin) {
  ASSERT_NO_FATAL_FAILURE(Start(R"({"success":false,"message":"User already joined this lobby.","data":null,"display":true})"));
  ASSERT_NO_FATAL_FAILURE(PickAndConfirm());
  // No tap asks for this exit: the refusal itself makes the client leave.
  ASSERT_TRUE(Pump([&] { return Count("api/lobby/exit") == 1; }));
  // The screen and the indicator are waited for together, so the checks below see the state after
  // the whole recovery and not a moment within it.
  ASSERT_TRUE(Pump([&] { return UniversalConstants::CurrentScreen == Screens::LobbyScreen && !LoadingIndicatorLogo::IsShowing(); }));
  ASSERT_FALSE(dialogs.empty());
  EXPECT_EQ(dialogs[0], "User already joined this lobby.");
  EXPECT_EQ(GameStatusSO::Shared().CurrentGameState, GameState::NONE);
  EXPECT_TRUE(GameStatusSO::Shared().LobbyId.empty());
  EXPECT_EQ(CategorySO::Shared().CurrentSelectedRecord()->parentTagItemId, 102) << "the choice is kept for the new join";
}

TEST_F(RefusalTest, AClosingLobbyShowsTheMessageAndKeepsTheChoice) {
  ASSERT_NO_FATAL_FAILURE(Start(R"({"success":false,"message":"This lobby is not open for joining.","data":null,"display":true})"));
  ASSERT_NO_FATAL_FAILURE(PickAndConfirm());
  // Waits until the refusal has been dealt with. Only then does a count of 0 exits say something,
  // since earlier it would hold simply because nothing had been answered.
  ASSERT_TRUE(Pump([&] { return !dialogs.empty() && !LoadingIndicatorLogo::IsShowing(); }));
  EXPECT_EQ(dialogs[0], "This lobby is not open for joining.");
  EXPECT_EQ(Count("api/lobby/exit"), 0);
  EXPECT_EQ(UniversalConstants::CurrentScreen, Screens::CategorySelectionScreen) << "the player can try again";
  EXPECT_EQ(GameStatusSO::Shared().CurrentGameState, GameState::NONE);
  // The bar shows once a card is chosen, so finding it still active means the choice survived the
  // refusal.
  EXPECT_TRUE(h.engine().find("LobbySceneCanvas/Screens/CategorySelectionScreen/ConfirmBar")->active_self());
}

}  // namespace
