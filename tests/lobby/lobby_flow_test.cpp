// Whole lobby flows of the headless client against the reference server, driven by taps on the
// widgets and the back key, as a person plays: pick a topic and join, change topic while joined,
// leave with the confirmation, the countdown's end taking the player into the game, the back
// key on every screen and panel, and the results panel filled with the games just played.
#include <gtest/gtest.h>

#include "engine/ui/drawables.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/fallback_image_downloader.hpp"
#include "engine/widgets/button.hpp"
#include "global_leaderboard/global_leaderboard_handler.hpp"
#include "core/ui/toast.hpp"
#include "lobby/lobby_client.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_wait_screen.hpp"
#include "localization/language_selection.hpp"
#include "localization/localization_system.hpp"
#include "localization/localized_text_ui.hpp"
#include "results/previous_leaderboards.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "profile/desktop_host_screens.hpp"
#include "profile/profile_setting_handler.hpp"
#include "session/desktop_host.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/native_call_handler.hpp"
#include "session/preferences.hpp"
#include "session/session_keys.hpp"
#include "session/scene_handler.hpp"
#include "session/universal_constants.hpp"
#include "support/state_scopes.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/burger_menu.hpp"
#include "ui/message_dialog.hpp"

namespace {

using namespace Varnelo::BattleRoyal;
using namespace Varnelo::Utils;

// Stands in for the host application: it carries nothing out and keeps just the last screen name
// asked for and whether an unload was asked for. An empty `shown` therefore means that the client
// has not tried to hand over since this object was made.
class RecordingHost : public HostBridge {
 public:
  void ShowMainActivity(const std::string& screenName) override { shown = screenName; }
  // The host contributes no screen flag and no user values, so a test that installs it changes how
  // the client leaves and nothing about who is signed in.
  std::string GetScreenFlag() override { return {}; }
  std::optional<std::string> UserValues() override { return std::nullopt; }
  void Unload() override { unloaded = true; }
  std::string shown;
  bool unloaded = false;
};

// GoogleTest builds this fixture anew for each test, so each one has its own client, server and
// lobbies. The helpers act through node paths and taps, then run frames until a condition holds,
// because answers arrive over real connections.
class LobbyFlowTest : public ::testing::Test {
 protected:
  // A skip or a fatal failure here keeps the test body from running, which is why the bodies use
  // `handler` and the server without checking them again.
  void SetUp() override {
    if (!c.server) GTEST_SKIP() << "no reference server in this build";
    ASSERT_TRUE(c.Start()) << "scene " << c.Scene();
    handler = c.Handler();
    ASSERT_NE(handler, nullptr);
  }
  // Paths are relative to the Screens node of the lobby canvas. Nodes elsewhere, such as
  // Fader/Panel or the game's HUD, need c.Find with their own path.
  engine::Node* Node(const std::string& path) { return c.Find(std::string("LobbySceneCanvas/Screens/") + path); }
  // Returns as soon as CurrentScreen has the value, which can be before the screen has finished
  // fading in. Callers that tap next run the clock a little further first.
  bool OnScreen(Screens screen, double seconds = 10) {
    return c.RunUntil([&] { return UniversalConstants::CurrentScreen == screen; }, seconds);
  }
  // Looked up at each use because a scene load replaces the screen. It can be null while none is
  // there, so conditions test the pointer before asking for cards.
  CategorySelectionScreen* Categories() { return c.h.engine().find_object_of_type<CategorySelectionScreen>(); }
  // Waits for a lobby with time to join, then taps PLAY NOW.
  void OpenCategories() {
    // Lobbies here last ten seconds, so nine left means one that has barely begun. With 6 seconds
    // left the helper lets that lobby run out and takes the next, and the 40 second limit leaves
    // room for this.
    ASSERT_TRUE(c.RunUntil([] { return LobbyCountdown::AbsoluteTimeRemainingSeconds >= 9; }, 40));
    c.Tap(Node("LobbyScreen/Body/JoinBTN"));
    ASSERT_TRUE(OnScreen(Screens::CategorySelectionScreen));
    // Two cards are needed because the change of topic takes the second one, and PickAndJoin
    // indexes the list without a bounds check.
    ASSERT_TRUE(c.RunUntil([&] { return Categories() && Categories()->Cards().size() >= 2; }));
    c.Run(0.6);  // the screen fades in
  }
  // Ends joined, on the wait screen. An ASSERT in a helper returns from the helper alone, so
  // callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop there too. `card` must be below the
  // number of cards loaded.
  void PickAndJoin(std::size_t card = 0) {
    ASSERT_NO_FATAL_FAILURE(OpenCategories());
    c.Tap(&Categories()->Cards()[card]->node());
    ASSERT_TRUE(Node("CategorySelectionScreen/ConfirmBar")->active_self()) << "confirm shows once a card is chosen";
    c.Tap(Node("CategorySelectionScreen/ConfirmBar/ConfirmBTN"));
    ASSERT_TRUE(OnScreen(Screens::LobbyWaitScreen, 15));
    // Checked without a wait of its own: the state has to be INLOBBY by the time the wait screen
    // is the current one.
    ASSERT_EQ(GameStatusSO::Shared().CurrentGameState, GameState::INLOBBY);
    c.Run(1.0);  // the screen fades in and takes clicks
  }
  // Gives an empty string while there is no current lobby, so a comparison with an earlier id also
  // differs during the gap between two lobbies.
  std::string CurrentLobbyId() {
    const auto* lobby = handler->CurrentLobby();
    return lobby ? lobby->lobbyId : std::string();
  }
  engine::Text* WaitText(const std::string& path) {
    return Node("LobbyWaitScreen/" + path)->get_component<engine::Text>();
  }

  // Declared before the client so that it is constructed first and destroyed last: what the client
  // prints while starting and shutting down is captured as well.
  test_support::ConsoleCapture console;
  // Ten seconds a lobby instead of the default 14, which shortens the waits for a fresh lobby and
  // for the game to start. OpenCategories' limit of nine seconds depends on this number.
  test_support::LobbyClient c{10, 3};
  LobbyHandler* handler = nullptr;
};

// Joins with the first topic, checks that the shared status, the handler and the wait screen agree
// on lobby and topic, then leaves through the dialog. Leaving has to reset both the game state and
// the stored lobby id.
TEST_F(LobbyFlowTest, PickATopicJoinAndLeaveWithTheConfirmation) {
  ASSERT_NO_FATAL_FAILURE(PickAndJoin(0));
  const std::string lobbyId = GameStatusSO::Shared().LobbyId.Get();
  EXPECT_FALSE(lobbyId.empty());
  EXPECT_EQ(lobbyId, CurrentLobbyId());
  const std::string topic = CategorySO::Shared().currentCategoryAndParentTagItem.parentTagItemName;
  EXPECT_FALSE(topic.empty());
  EXPECT_EQ(WaitText("Topic/Name")->text, topic);

  c.Tap(Node("LobbyWaitScreen/LeaveBTN"));
  auto* dialog = c.h.engine().find_object_of_type<MessageDialogBox>();
  // The lookup is repeated inside the condition because the dialog may appear some frames after
  // the tap. The assignment leaves `dialog` pointing at the one that was found.
  ASSERT_TRUE(c.RunUntil([&] { return (dialog = c.h.engine().find_object_of_type<MessageDialogBox>()) != nullptr; }));
  c.Run(0.6);
  EXPECT_EQ(GameStatusSO::Shared().CurrentGameState, GameState::INLOBBY) << "nothing happens before the answer";
  c.Tap(&dialog->YesBTN->node());
  ASSERT_TRUE(OnScreen(Screens::LobbyScreen, 15));
  EXPECT_EQ(GameStatusSO::Shared().CurrentGameState, GameState::NONE);
  EXPECT_TRUE(GameStatusSO::Shared().LobbyId.empty());
}

// Joins with card 0 and changes to card 1, so the topic has to differ while the lobby id noted
// before the change has to stay the same.
TEST_F(LobbyFlowTest, ChangingTopicWhileJoinedKeepsTheLobby) {
  ASSERT_NO_FATAL_FAILURE(PickAndJoin(0));
  const std::string lobbyId = GameStatusSO::Shared().LobbyId.Get();
  c.Tap(Node("LobbyWaitScreen/ChangeTopicBTN"));
  ASSERT_TRUE(OnScreen(Screens::CategorySelectionScreen));
  ASSERT_TRUE(c.RunUntil([&] { return Categories() && Categories()->Cards().size() >= 2; }));
  c.Run(0.6);
  CatergoryListItem* other = Categories()->Cards()[1];
  // Copied before the tap, so the comparison on the wait screen does not depend on the card still
  // being there.
  const std::string newTopic = other->Record().parentTagItemName;
  c.Tap(&other->node());
  c.Tap(Node("CategorySelectionScreen/ConfirmBar/ConfirmBTN"));
  ASSERT_TRUE(OnScreen(Screens::LobbyWaitScreen, 15));
  c.Run(0.6);
  EXPECT_EQ(GameStatusSO::Shared().LobbyId.Get(), lobbyId);
  EXPECT_EQ(WaitText("Topic/Name")->text, newTopic);
}

// Joins and then does nothing: the scene change has to come from the countdown alone. The 40
// second limit is well above the ten seconds a lobby lasts.
TEST_F(LobbyFlowTest, TheCountdownsEndTakesAJoinedPlayerIntoTheGame) {
  ASSERT_NO_FATAL_FAILURE(PickAndJoin(0));
  const std::string lobbyId = GameStatusSO::Shared().LobbyId.Get();
  ASSERT_TRUE(c.RunUntil([&] { return c.Scene() == "BattleRoyalGamePlay"; }, 40));
  // These fields are read as soon as the game scene is active, with no further waiting, so the
  // join and the start of the game must have filled them by then.
  const auto& status = GameStatusSO::Shared();
  EXPECT_EQ(status.LobbyId.Get(), lobbyId) << "the game plays the lobby just joined";
  EXPECT_FALSE(status.NextQuestionTime.empty());
  EXPECT_GT(status.AnswerTime, 0);
  EXPECT_GE(status.PlayerCount, 2);
  EXPECT_FALSE(status.CountdownImageAsBase64.empty()) << "the start countdown's picture came with the join";

  // The topic's fallback pictures, asked for as the lobby scene goes, reach the game's store.
  const auto table = FallbackImageDownloader::FallbackImagesData();
  ASSERT_TRUE(table);
  const auto* addresses = table->fallbackImages.find(CategorySO::Shared().CurrentParentTag());
  ASSERT_TRUE(addresses && !addresses->empty());
  // The pictures may still be on their way when the scene changes, so their number is waited for.
  // With three addresses the store must reach exactly three; if one never comes, the wait times
  // out and the message tells how many did.
  EXPECT_TRUE(c.RunUntil([&] { return CategorySO::Shared().FallbackImages.size() == addresses->size(); }, 15))
      << CategorySO::Shared().FallbackImages.size() << " of " << addresses->size() << " pictures in the game";
}

// The player switches to German in the lobby: every bound text there, and then in the game the
// lobby leads into, shows the server's German table.
TEST_F(LobbyFlowTest, GermanReachesEveryTextOfTheLobbyAndTheGame) {
  using Varnelo::Localization::LocalizationSystem;
  using Varnelo::Localization::LocalizedTextUI;
  auto* texts = LocalizationSystem::Instance();
  ASSERT_NE(texts, nullptr);
  // The switch is not immediate: the language counts as changed once CurrentLanguage says so, and
  // the second that follows gives the bound texts time to take their new values.
  texts->UpdateLocalizationData("de_DE");
  ASSERT_TRUE(c.RunUntil([&] { return texts->CurrentLanguage() == "de_DE"; }, 15));
  c.Run(1);
  // Collects the bound texts under the root nodes of whichever scene is active, so the same check
  // serves the lobby, the wait screen and the game.
  auto checkShown = [&](const char* where) {
    std::vector<LocalizedTextUI*> bound;
    for (engine::Node* root : c.h.engine().root_nodes()) root->get_components_in_children<LocalizedTextUI>(bound);
    int german = 0;
    for (auto* t : bound) {
      // Texts marked PreserveParams are left out, as the comparison below is with the bare
      // translation. Bindings without a text component have nothing to compare.
      if (!t->text() || t->PreserveParams) continue;
      const std::string expected = LocalizationSystem::GetTranslation(t->key.Key);
      // A translation equal to its key is taken as a missing entry. Without this check an
      // untranslated text showing its key would pass the comparison that follows.
      EXPECT_NE(expected, t->key.Key) << where << ": the German table lacks " << t->key.Key;
      EXPECT_EQ(t->text()->text, expected) << where << ": " << t->key.Key;
      ++german;
    }
    // Keeps the check from passing on an empty loop, for instance when the scene has no bound
    // texts yet.
    EXPECT_GE(german, 5) << where;
  };
  checkShown("lobby");
  EXPECT_EQ(LocalizationSystem::GetLocalizedValue("gameScore"), "PUNKTE");

  ASSERT_NO_FATAL_FAILURE(PickAndJoin(0));
  checkShown("wait screen");
  ASSERT_TRUE(c.RunUntil([&] { return c.Scene() == "BattleRoyalGamePlay"; }, 40));
  c.Run(0.5);
  checkShown("game");
  auto* score = c.Find("GameCanvas/HUD/ScoreLabel");
  // When the label is not at the expected path, it is searched for by node name among the texts of
  // all root nodes. The loop does not stop at a match, so the last one found is used.
  if (score == nullptr) {
    std::vector<engine::Text*> all;
    for (engine::Node* root : c.h.engine().root_nodes()) root->get_components_in_children<engine::Text>(all, true);
    for (auto* t : all)
      if (t->node().name() == "ScoreLabel") score = &t->node();
  }
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->get_component<engine::Text>()->text, "PUNKTE");
}

// Goes through the panels and screens in turn. Each part must end back on the lobby screen with
// its panel closed, because the next part starts from there.
TEST_F(LobbyFlowTest, TheBackKeyOnEachScreenAndPanel) {
  auto host = std::make_shared<RecordingHost>();
  // The host is held statically by NativeCallHandler and would outlive this test, so it is set
  // back to null at the end.
  NativeCallHandler::SetHost(host);
  auto back = [&] {
    c.h.key(engine::Key::Escape);
    // Long enough for a closing panel or a screen change to finish before its state is checked.
    c.Run(0.7);
  };
  handler->OnClickOfficialRules(false);
  ASSERT_TRUE(c.RunUntil([&] { return handler->IsRulesOpen; }));
  c.Run(1);
  back();
  EXPECT_FALSE(handler->IsRulesOpen);

  c.Tap(c.Find("LobbySceneCanvas/Screens/LobbyScreen/TopBar/WalletBTN"));
  c.Run(0.6);
  ASSERT_TRUE(handler->IsWalletInFront());
  back();
  EXPECT_FALSE(handler->IsWalletInFront());

  ASSERT_NO_FATAL_FAILURE(OpenCategories());
  back();
  EXPECT_TRUE(OnScreen(Screens::LobbyScreen, 2));

  handler->OpenResultsPanel();
  c.Run(0.7);
  back();
  EXPECT_FALSE(handler->IsResultOpen) << "the first back closes the results";
  // Still empty after several presses: none of them was passed on to the host along with closing
  // something.
  EXPECT_TRUE(host->shown.empty());

  ASSERT_NO_FATAL_FAILURE(PickAndJoin(0));
  back();
  EXPECT_EQ(UniversalConstants::CurrentScreen, Screens::LobbyWaitScreen) << "back does nothing while waiting";
  EXPECT_EQ(GameStatusSO::Shared().CurrentGameState, GameState::INLOBBY);
  NativeCallHandler::SetHost(nullptr);
}

// Plays the same gestures on two screens: on the lobby screen they move the results panel, on the
// topic screen they switch the list between its two layouts.
TEST_F(LobbyFlowTest, SwipesOpenAndCloseTheResultsAndSwitchTheCategoryLayout) {
  auto swipe = [&](engine::Vec2 from, engine::Vec2 to) {
    c.h.drag(from, to, 8);
    c.Run(1.1);  // gestures are heard a second apart
  };
  // Y grows upwards, so going from -150 to 450 is a swipe of 600 units up.
  swipe({0, -150}, {0, 450});
  EXPECT_TRUE(handler->IsResultOpen) << "a swipe up opens the results";
  swipe({0, 300}, {0, -300});
  EXPECT_FALSE(handler->IsResultOpen) << "a swipe down closes them";
  // Also 600 units long, like the two swipes before it, so it is the direction and not the
  // distance that leaves the panel closed.
  swipe({-300, 0}, {300, 0});
  EXPECT_FALSE(handler->IsResultOpen) << "sideways does nothing";

  ASSERT_NO_FATAL_FAILURE(OpenCategories());
  swipe({0, -700}, {0, 100});
  EXPECT_EQ(Categories()->categoryUiPos, CategoryUiPos::TOP) << "the list takes the whole screen";
  // In the TOP layout the body must scroll by itself, or the cards beyond the screen's edge could
  // not be reached.
  EXPECT_TRUE(Categories()->_scrollBody->vertical);
  swipe({0, 100}, {0, -700});
  EXPECT_EQ(Categories()->categoryUiPos, CategoryUiPos::BOTTOM) << "at its top, a swipe down brings the header back";
  EXPECT_FALSE(handler->IsResultOpen) << "the results follow swipes only on the lobby screen";
}

// Escape over the lobby closes what is open on top, one thing a press, and leaves the client
// only once nothing is open.
TEST_F(LobbyFlowTest, BackClosesThePanelsAndDialogsOverTheLobbyBeforeLeaving) {
  auto host = std::make_shared<RecordingHost>();
  NativeCallHandler::SetHost(host);
  auto back = [&] {
    c.h.key(engine::Key::Escape);
    c.Run(0.7);
  };
  auto* language = c.h.engine().find_object_of_type<Varnelo::Localization::LanguageSelectionHandler>();
  auto* menu = c.h.engine().find_object_of_type<BurgerMenu>();
  ASSERT_TRUE(language && menu);
  c.Run(0.6);

  c.Tap(c.Find("LobbySceneCanvas/Screens/LobbyScreen/TopBar/LanguageButton"));
  c.Run(0.7);
  ASSERT_TRUE(language->IsShown());
  back();
  EXPECT_FALSE(language->IsShown()) << "the first back closes the language panel";
  EXPECT_TRUE(host->shown.empty());

  // Opens the settings by calling the menu's handler directly, so the burger menu itself need not
  // be opened and is not one more thing for back to close.
  menu->OnClickProfileSettingButton();
  c.Run(1.2);
  ASSERT_TRUE(UniversalConstants::IsProfileSettingActive);
  auto* profile = c.h.engine().find_object_of_type<Varnelo::ProfileSetting::ProfileSettingHandler>();
  ASSERT_TRUE(profile && profile->_logoutBtn);
  c.Tap(&profile->_logoutBtn->node());
  c.Run(0.7);
  auto* dialog = c.h.engine().find_object_of_type<MessageDialogBox>();
  ASSERT_TRUE(dialog && dialog->node().active_self()) << "log out asks first";
  // Two layers are open here, the question above the settings. Each press may take away one layer,
  // so the settings must survive this one.
  back();
  EXPECT_FALSE(dialog->node().active_self()) << "the question over the settings closes first";
  EXPECT_TRUE(UniversalConstants::IsProfileSettingActive);
  back();
  EXPECT_FALSE(UniversalConstants::IsProfileSettingActive) << "then the profile settings";
  EXPECT_TRUE(host->shown.empty());

  // Counters instead of flags, so an answer delivered twice would show as 2 and fail the
  // comparison with 1.
  int yes = 0, no = 0;
  GameEvents::Current()->ShowMessageDialogWithAction("Leave?", "Question", [&] { ++yes; }, [&] { ++no; });
  c.Run(0.7);
  back();
  EXPECT_EQ(no, 1) << "back answers a question with no";
  EXPECT_EQ(yes, 0);
  EXPECT_TRUE(host->shown.empty());

  back();
  EXPECT_EQ(host->shown, "BACKOFFICE") << "with nothing open, back leaves for the host";
  NativeCallHandler::SetHost(nullptr);
}

// The expanded global leaderboard covers the navigation bar and its menu toggle (whose lines
// once showed over the list and the pinned own row); back over it closes what is on top first.
TEST_F(LobbyFlowTest, TheExpandedGlobalLeaderboardHidesTheBarAndTakesBackAfterItsPanels) {
  namespace gl = Varnelo::GlobalLeaderboard;
  auto host = std::make_shared<RecordingHost>();
  NativeCallHandler::SetHost(host);
  auto* menu = c.h.engine().find_object_of_type<BurgerMenu>();
  auto* language = c.h.engine().find_object_of_type<Varnelo::Localization::LanguageSelectionHandler>();
  ASSERT_TRUE(menu && menu->_toogleButton && language && handler->navContainer);
  c.Run(0.6);
  // Establishes that the toggle is visible to begin with; otherwise its absence over the expanded
  // board would prove nothing.
  ASSERT_TRUE(menu->_toogleButton->node().active_in_hierarchy());
  engine::Node* ranks = handler->navContainer->find_child("RanksBTN");
  ASSERT_NE(ranks, nullptr);
  c.Tap(ranks);
  ASSERT_TRUE(c.RunUntil([] { return gl::PanelPosition::currentUiPos == gl::UiPos::TOP; }, 5));
  c.Run(0.3);
  EXPECT_FALSE(handler->navContainer->active_self());
  // Asked of the hierarchy, so it also holds when the toggle is hidden through a parent and not
  // switched off itself.
  EXPECT_FALSE(menu->_toogleButton->node().active_in_hierarchy()) << "no menu lines over the expanded board";

  // The language button stays within reach while the board is expanded, which makes it possible to
  // have a panel open above the board and see which of the two back closes.
  c.Tap(c.Find("LobbySceneCanvas/Screens/LobbyScreen/TopBar/LanguageButton"));
  c.Run(0.7);
  ASSERT_TRUE(language->IsShown());
  c.h.key(engine::Key::Escape);
  c.Run(0.7);
  EXPECT_FALSE(language->IsShown());
  EXPECT_EQ(gl::PanelPosition::currentUiPos, gl::UiPos::TOP) << "the board stays up under the closed panel";

  c.h.key(engine::Key::Escape);
  ASSERT_TRUE(c.RunUntil([] { return gl::PanelPosition::currentUiPos == gl::UiPos::BOTTOM; }, 5));
  c.Run(0.3);
  EXPECT_TRUE(handler->navContainer->active_self());
  EXPECT_TRUE(menu->_toogleButton->node().active_in_hierarchy());
  EXPECT_TRUE(host->shown.empty());
  NativeCallHandler::SetHost(nullptr);
}

// The plain case: with nothing open, a single press must both name the screen to show and ask for
// the unload, within 0.2 seconds.
TEST_F(LobbyFlowTest, BackOnTheLobbyScreenLeavesForTheBackOffice) {
  auto host = std::make_shared<RecordingHost>();
  NativeCallHandler::SetHost(host);
  c.h.key(engine::Key::Escape);
  c.Run(0.2);
  EXPECT_EQ(host->shown, "BACKOFFICE");
  EXPECT_TRUE(host->unloaded);
  NativeCallHandler::SetHost(nullptr);
}

// In a window the desktop host stands in for the back office the exit hands over to: back
// shows what the host would open, a second back returns to a lobby with a new connection.
TEST_F(LobbyFlowTest, InAWindowLeavingForTheBackOfficeShowsItAndBackReturnsToTheLobby) {
  std::vector<std::string> printed;
  auto desktop = std::make_shared<DesktopHost>(c.h.engine(), std::nullopt,
                                               [&printed](const std::string& line) { printed.push_back(line); });
  // The host's screens are connected before the host is installed and before the key is pressed,
  // so the very first hand-over already has something to show it.
  Varnelo::Profile::ServeHostScreensInPlace(*desktop, c.h.engine());
  NativeCallHandler::SetHost(desktop);
  c.h.key(engine::Key::Escape);
  c.Run(0.5);
  auto* screens = c.h.engine().find_object_of_type<Varnelo::Profile::DesktopHostScreens>();
  ASSERT_TRUE(screens && screens->IsOpen());
  EXPECT_EQ(screens->Screen(), NativeScreen::BACKOFFICE);
  EXPECT_NE(std::find(printed.begin(), printed.end(), "host screen: BACKOFFICE"), printed.end());
  EXPECT_FALSE(c.h.engine().quit_requested());
  // Finds the socket anew at each call, because the lobby is loaded again in this test. No socket
  // at all counts as not connected.
  auto connected = [&] {
    auto* socket = c.h.engine().find_object_of_type<Varnelo::Network::SocketWrapper>();
    return socket && socket->IsConnected();
  };
  // Seeing the connection closed first is what gives the later wait its meaning: a connection
  // found after the return must be a new one, not the old one still open.
  EXPECT_TRUE(c.RunUntil([&] { return !connected(); }, 5)) << "the hand-over closed the connection";

  c.h.key(engine::Key::Escape);
  c.Run(0.3);
  EXPECT_EQ(c.h.engine().find_object_of_type<Varnelo::Profile::DesktopHostScreens>(), nullptr);
  EXPECT_EQ(c.Scene(), "Lobby");
  EXPECT_TRUE(c.RunUntil(connected, 15)) << "the new lobby connects again";
  EXPECT_FALSE(c.h.engine().quit_requested());
  EXPECT_FALSE(desktop->Unloaded());
  NativeCallHandler::SetHost(nullptr);
}

// Asks for the results again and again until a game is listed, then checks the order of the list:
// a header first, and the rows of its game below it.
TEST_F(LobbyFlowTest, TheResultsPanelListsRecentGames) {
  // Games of the bots end on the fast server while we wait; the panel lists them.
  ASSERT_TRUE(c.RunUntil([&] {
    if (!handler->IsResultOpen) handler->OpenResultsPanel();
    handler->GetLeaderboard();
    // Running half a second inside the condition spaces the requests out; without it each
    // evaluation would send another one.
    c.Run(0.5);
    return handler->_leaderboard->GamesShown() > 0;
  }, 60));
  engine::Node* list = c.Find("LobbySceneCanvas/Screens/LobbyResults/Panel/List/Content");
  ASSERT_NE(list, nullptr);
  // More than two children means a header and at least two further entries, so the children 0 and
  // 1 read below exist.
  ASSERT_GT(list->child_count(), 2u);
  engine::Node* header = list->child(0);
  engine::Node* row = list->child(1);
  ASSERT_TRUE(header && row);
  EXPECT_EQ(header->name(), "GameHeader");
  engine::Node* textNode = header->find("Text");
  auto* text = textNode ? textNode->get_component<engine::Text>() : nullptr;
  ASSERT_TRUE(text);
  EXPECT_NE(text->text.find("Game #"), std::string::npos);
  EXPECT_EQ(row->name(), "Row");
}

// PLAY NOW in the lobby's last seconds: the lobby changes over while the player looks at the
// topics; the screen stays, and the topic picked then joins the next lobby.
TEST_F(LobbyFlowTest, TheTopicScreenStaysAsTheLobbyChangesOverAndTheChoiceJoinsTheNext) {
  ASSERT_TRUE(c.RunUntil([] { return LobbyCountdown::AbsoluteTimeRemainingSeconds <= 2; }, 40));
  const std::string first = CurrentLobbyId();
  c.Tap(Node("LobbyScreen/Body/JoinBTN"));
  ASSERT_TRUE(OnScreen(Screens::CategorySelectionScreen));
  // This also becomes true while there is no current lobby, since the id is then empty. The wait
  // for more than 3 seconds on the countdown, further down, is what shows that the next lobby has
  // really begun.
  ASSERT_TRUE(c.RunUntil([&] { return CurrentLobbyId() != first; }, 40));
  // Runs on past the change, so that a late reaction to it, such as a return to the lobby screen,
  // would still be caught.
  c.Run(2.5);
  EXPECT_EQ(UniversalConstants::CurrentScreen, Screens::CategorySelectionScreen) << "the topic screen went away";
  EXPECT_TRUE(Node("CategorySelectionScreen")->active_self());
  EXPECT_FALSE(Node("LobbyScreen")->active_self());
  ASSERT_TRUE(c.RunUntil([] { return LobbyCountdown::AbsoluteTimeRemainingSeconds > 3; }, 10))
      << "the next lobby counts down";
  EXPECT_FALSE(LoadingIndicatorLogo::IsShowing()) << "the reload indicator went with the new data";

  ASSERT_TRUE(c.RunUntil([&] { return Categories() && !Categories()->Cards().empty(); }));
  c.Tap(&Categories()->Cards()[0]->node());
  c.Tap(Node("CategorySelectionScreen/ConfirmBar/ConfirmBTN"));
  ASSERT_TRUE(OnScreen(Screens::LobbyWaitScreen, 15));
  EXPECT_EQ(GameStatusSO::Shared().LobbyId.Get(), CurrentLobbyId());
  EXPECT_NE(GameStatusSO::Shared().LobbyId.Get(), first);
}

// The wait screen comes in where CONFIRM was: a double click on CONFIRM joins once, and its
// second click neither joins again (which the server refuses, taking the player out) nor asks
// to leave.
TEST_F(LobbyFlowTest, ADoubleClickOnConfirmJoinsOnceAndAsksNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenCategories());
  c.Tap(&Categories()->Cards()[0]->node());
  engine::Node* confirm = Node("CategorySelectionScreen/ConfirmBar/ConfirmBTN");
  // Noted before the first tap, while CONFIRM is in place. The second click goes to this point on
  // the screen, not to a node, so it hits whatever has come in there.
  const engine::Vec2 at = confirm->world_position();
  const std::string joinCall = "CALLING: " + c.server->base_url() + "/game-writer/api/lobby/join";
  // The requests are counted from the console lines the client prints for its calls. Taking the
  // difference from this starting count leaves out any earlier join.
  const int joinsBefore = console.Count(joinCall);
  c.Tap(confirm);
  // The second click at the moment the wait screen can first be hit there.
  engine::Node* leave = Node("LobbyWaitScreen/LeaveBTN");
  // LEAVE is active and the loading indicator no longer covers it: the earliest moment at which
  // the second click could land on it.
  ASSERT_TRUE(c.RunUntil([&] { return leave->active_in_hierarchy() && !LoadingIndicatorLogo::IsShowing(); }, 15));
  c.h.tap(at);
  // Gives a second join request or a question about leaving time to appear, as the checks below
  // are that neither did.
  c.Run(1.5);
  EXPECT_EQ(c.h.engine().find_object_of_type<MessageDialogBox>(), nullptr) << "the second click asked to leave";
  EXPECT_EQ(GameStatusSO::Shared().CurrentGameState, GameState::INLOBBY);
  EXPECT_EQ(UniversalConstants::CurrentScreen, Screens::LobbyWaitScreen);
  EXPECT_EQ(console.Count(joinCall) - joinsBefore, 1) << "one join request";
  // Later, LEAVE LOBBY works as ever.
  c.Tap(leave);
  EXPECT_TRUE(c.RunUntil([&] { return c.h.engine().find_object_of_type<MessageDialogBox>() != nullptr; }, 5));
}

// A fresh server has no finished games: the global leaderboard's first answer is empty. It says
// so in its own panel, not over the topic screen the new player has just opened.
TEST_F(LobbyFlowTest, AnEmptyGlobalLeaderboardSaysNothingOverTheTopicScreen) {
  // Taps at once instead of using OpenCategories, which may wait for a fresh lobby: the
  // leaderboard's first answer could then arrive before the topics are open.
  c.Tap(Node("LobbyScreen/Body/JoinBTN"));
  ASSERT_TRUE(OnScreen(Screens::CategorySelectionScreen));
  auto* leaderboard = c.h.engine().find_object_of_type<Varnelo::GlobalLeaderboard::GlobalLeaderboardHandler>();
  ASSERT_TRUE(leaderboard && leaderboard->emptyState);
  bool toastOverTopics = false;
  // Runs at each evaluation of the waits below and keeps what it saw in the flag, because a toast
  // can come and go before the final check.
  auto watch = [&] {
    auto* toast = Toast::Current();
    if (toast && toast->IsShowing() && toast->text && toast->text->text == "No records yet" &&
        UniversalConstants::CurrentScreen == Screens::CategorySelectionScreen)
      toastOverTopics = true;
  };
  ASSERT_TRUE(c.RunUntil([&] {
    watch();
    return leaderboard->emptyState->active_self();
  }, 20)) << "the leaderboard's first answer was not empty";
  // The condition is never true, so this watches for a full second after the empty answer. The
  // false it returns is expected and not checked.
  c.RunUntil([&] {
    watch();
    return false;
  }, 1);
  EXPECT_FALSE(toastOverTopics);
}

// PLAY AGAIN on the reward screen: the lobby scene opens on the topics; the lobby screen is
// never seen on the way, not while the topics load either.
TEST_F(LobbyFlowTest, PlayAgainOpensTheTopicScreenWithoutShowingTheLobbyScreen) {
  // Sets up by hand the two preferences that the lobby scene is to find when it opens after PLAY
  // AGAIN.
  auto& prefs = Preferences::Get();
  prefs.set_int(SessionKeys::InGame, 1);
  prefs.set_int(SessionKeys::PlayAgain, 1);
  // Kept for comparison only. Until a different handler is found the old scene may still be in
  // place, and what it shows must not count as the lobby screen being seen.
  LobbyHandler* before = handler;
  c.h.engine().find_object_of_type<SceneHandler>()->GoToLobbyScene();
  bool lobbySeen = false;
  ASSERT_TRUE(c.RunUntil([&] {
    auto* now = c.Handler();
    if (!now || now == before) return false;
    engine::Node* lobby = Node("LobbyScreen");
    engine::Node* fader = c.Find("Fader/Panel");
    // The lobby screen may be active behind a fader that is practically opaque. At an opacity of
    // 0.95 it would show through, so that frame counts as seen; 0.999 instead of 1 allows for
    // rounding.
    const bool covered = fader && fader->active_in_hierarchy() && fader->group_opacity() >= 0.999f;
    if (lobby && lobby->active_in_hierarchy() && !covered) lobbySeen = true;
    // Finishes only when the fader has gone too, so the whole fade-in is watched and not just the
    // moment the topics become current.
    return UniversalConstants::CurrentScreen == Screens::CategorySelectionScreen && Categories() &&
           !Categories()->Cards().empty() && !(fader && fader->active_in_hierarchy());
  }, 30));
  EXPECT_FALSE(lobbySeen) << "the lobby screen showed before the topics";
  // The request is used up by this visit; if it stayed, the next visit to the lobby would open on
  // the topics again.
  EXPECT_FALSE(prefs.has_key(SessionKeys::PlayAgain));
}

// Plays one game to its end without answering, returns to the lobby and looks for the player's own
// name in the results.
TEST_F(LobbyFlowTest, TheResultsPanelListsTheGameJustPlayedWithThePlayersRow) {
  ASSERT_NO_FATAL_FAILURE(PickAndJoin(0));
  const std::string lobbyId = GameStatusSO::Shared().LobbyId.Get();
  ASSERT_TRUE(c.RunUntil([&] { return c.Scene() == "BattleRoyalGamePlay"; }, 40));
  // The player answers nothing and is out after the first rounds; back to the lobby as the
  // reward screen does it.
  c.Run(8);
  auto* scenes = c.h.engine().find_object_of_type<SceneHandler>();
  ASSERT_NE(scenes, nullptr);
  scenes->GoToLobbyScene();
  // `handler` pointed into the lobby scene that was left for the game, so it is assigned again
  // here. The wait goes on while it is null or has no lobby yet.
  ASSERT_TRUE(c.RunUntil([&] { return (handler = c.Handler()) && handler->CurrentLobby(); }, 30));
  c.Run(1.2);
  // Looks for a row bearing the player's name. Children without a LeaderboardItem are passed over,
  // and a list that does not exist yet counts as not shown.
  auto shown = [&] {
    engine::Node* list = c.Find("LobbySceneCanvas/Screens/LobbyResults/Panel/List/Content");
    for (std::size_t i = 0; list && i < list->child_count(); ++i) {
      auto* item = list->child(i)->get_component<LeaderboardItem>();
      if (item && item->txt_Name && item->txt_Name->text == UniversalConstants::PlayerName()) return true;
    }
    return false;
  };
  // The game may reach the results some time after the return, so the leaderboard is asked for
  // again about every half second, for up to 60 seconds.
  ASSERT_TRUE(c.RunUntil([&] {
    if (!handler->IsResultOpen) c.Tap(c.Find("LobbySceneCanvas/Screens/LobbyResults/Panel/Peek"));
    handler->GetLeaderboard();
    c.Run(0.5);
    return shown();
  }, 60)) << "lobby " << lobbyId;
  EXPECT_TRUE(handler->IsResultOpen) << "a tap on the panel's peek opened the results";
}

// Loses the server between choosing a topic and confirming it, then brings it back and joins with
// the same client, so nothing left over from the failed join may block the second.
TEST_F(LobbyFlowTest, AServerDownDuringAJoinShowsTheErrorAndTheLobbyWorksAfterReconnection) {
  ASSERT_NO_FATAL_FAILURE(OpenCategories());
  c.Tap(&Categories()->Cards()[0]->node());
  std::vector<std::string> dialogs;
  // The listener writes into `dialogs`, which is declared first and so is destroyed after the
  // subscription.
  auto sub = GameEvents::Current()->OnShowMessageDialog.Add([&](const std::string& m) { dialogs.push_back(m); });
  // Stopped after the topics are loaded and a card is chosen, so the join is the request that
  // meets the missing server.
  c.server->kill();
  c.Tap(Node("CategorySelectionScreen/ConfirmBar/ConfirmBTN"));
  ASSERT_TRUE(c.RunUntil([&] { return !dialogs.empty(); }, 40));
  EXPECT_NE(dialogs[0].find("(KRT-001)"), std::string::npos) << dialogs[0];
  EXPECT_EQ(static_cast<int>(GameStatusSO::Shared().CurrentGameState), static_cast<int>(GameState::NONE))
      << "not joined";

  ASSERT_TRUE(c.server->restart());
  // The socket comes back by itself; lobby data brings a current lobby to join.
  // (The socket state stays CONNECTED from before; the session itself says when it is back.)
  ASSERT_TRUE(c.RunUntil([&] {
    auto* socket = Varnelo::Network::SocketWrapper::Instance();
    return socket && socket->IsConnected() && !LoadingIndicatorLogo::IsShowing() && handler->CurrentLobby() &&
           LobbyCountdown::AbsoluteTimeRemainingSeconds >= 9;
  }, 60));
  // The error dialog may still be open and would take the taps meant for the screens below, so it
  // is closed if its button can be reached.
  if (auto* dialog = c.h.engine().find_object_of_type<MessageDialogBox>()) {
    if (dialog->CloseBTN && dialog->CloseBTN->node().active_in_hierarchy()) c.Tap(&dialog->CloseBTN->node());
  }
  c.Run(0.6);
  // After the reconnection the client may be on the topics or back on the lobby screen; both are
  // accepted, and PLAY NOW is tapped only when it is needed.
  if (UniversalConstants::CurrentScreen != Screens::CategorySelectionScreen) {
    c.Tap(Node("LobbyScreen/Body/JoinBTN"));
    ASSERT_TRUE(OnScreen(Screens::CategorySelectionScreen));
  }
  ASSERT_TRUE(c.RunUntil([&] { return Categories() && !Categories()->Cards().empty(); }));
  c.Run(0.6);
  // The card is chosen again, because the choice made before the failure is not relied on to have
  // survived the reload.
  c.Tap(&Categories()->Cards()[0]->node());
  c.Tap(Node("CategorySelectionScreen/ConfirmBar/ConfirmBTN"));
  EXPECT_TRUE(OnScreen(Screens::LobbyWaitScreen, 30));
  EXPECT_TRUE(c.RunUntil([] { return GameStatusSO::Shared().CurrentGameState == GameState::INLOBBY; }, 10));
}

}  // namespace
