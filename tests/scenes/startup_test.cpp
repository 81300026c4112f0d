// The start-up rules on the manual clock: the splash scenes, the session record, the user-name
// panel, go to lobby, the scene switches behind the fader and the desktop host's calls.
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_input.hpp"
#include "scenes/scenes.hpp"
#include "session/desktop_host.hpp"
#include "session/dev_tools.hpp"
#include "session/game_events.hpp"
#include "session/native_communications_handler.hpp"
#include "session/scene_handler.hpp"
#include "session/session_keys.hpp"
#include "scenes/shell_fixture.hpp"
#include "core/ui/loading_indicator.hpp"

namespace {

using namespace Varnelo::Utils;
using Varnelo::Scenes::RegisterScenes;

// Drives start-up from stored record to lobby on simulated time, with translations, logger and
// name request replaced by hooks the fixture controls. Most tests write a record built here into
// prefs, load the first splash scene, wait for the record to be read, and then check the scene
// just before and just after a delay should end. The scene-switch tests begin in the lobby
// instead, and the host tests collect the lines a desktop host prints. Identity and hooks are
// static, so they are shared by whatever runs within a test.
std::string Record(const std::string& nameMember, std::uint64_t id = 2000) {
  return R"({"token":"t","member-id":)" + std::to_string(id) + (nameMember.empty() ? "" : "," + nameMember) + "}";
}

class StartupTest : public test_support::ShellTest {
 protected:
  // The hooks are static but capture this fixture, so they may be called only while it is alive.
  StartupTest() {
    StartupServices::TranslationsReady = [this] { return translationsReady; };
    StartupServices::StartLogger = [this] { ++loggerStarts; };
    StartupServices::UpdateUsername = [this](const std::string& name, std::function<void(bool)> done) {
      requestedNames.push_back(name);
      // The callback is kept, not called, so a test decides when the name request is answered and
      // with which result.
      pendingUpdate = std::move(done);
    };
    RegisterScenes(h_.engine());
  }
  // An empty string stores nothing at all, which stands for a start without a record. The step
  // lets the requested scene load take effect.
  void Start(const std::string& userData) {
    if (!userData.empty()) prefs().set_string(SessionKeys::UserData, userData);
    h_.engine().load_scene("SplashLite");
    h_.step();
  }
  // Runs to the splash scene's record having been read.
  void StartToRecord(const std::string& userData) {
    // The handler is absent while the first splash scene is up, so the wait must accept null. A
    // failed ASSERT in this helper leaves only the helper; the calling test carries on. Delays in
    // the tests are counted from the frame in which the record was read.
    Start(userData);
    ASSERT_TRUE(h_.run_until([&] {
      auto* handler = Handler();
      return handler && handler->SessionRecordRead();
    }, 2));
  }
  NativeCommucationsHandler* Handler() { return h_.engine().find_object_of_type<NativeCommucationsHandler>(); }
  engine::Node* Panel() { return h_.engine().find("SplashCanvas/UsernamePanel"); }
  bool PanelShown() { return Panel() && Panel()->active_self(); }
  bool Updated() { return UniversalConstants::Instance() && UniversalConstants::Instance()->IsUservaluesUpdated; }

  bool translationsReady = true;
  int loggerStarts = 0;
  std::vector<std::string> requestedNames;
  std::function<void(bool)> pendingUpdate;
};

TEST_F(StartupTest, SplashLiteOpensSplashAfterFourTenthsOfASecond) {
  Start("");
  // 0.35 s falls short of the 0.4 s delay, and the next 0.1 s brings the total to 0.45 s, just
  // beyond it.
  h_.advance(0.35);
  EXPECT_EQ(scene(), "SplashLite");
  h_.advance(0.1);
  EXPECT_EQ(scene(), "Splash");
}

TEST_F(StartupTest, NamedRecordWaitsForTranslationsThenHalfASecondThenLogsAndLoadsLobby) {
  translationsReady = false;
  StartToRecord(Record(R"("userName":"alice")"));
  EXPECT_EQ(UniversalConstants::PlayerName(), "alice");
  EXPECT_EQ(UniversalConstants::PlayerId(), 2000u);
  EXPECT_TRUE(Updated());
  EXPECT_FALSE(prefs().has_key(SessionKeys::UserData)) << "the record is deleted once read";
  // Far longer than the half second, so staying on the splash shows that the delay does not start
  // before translations are ready.
  h_.advance(3);
  EXPECT_EQ(scene(), "Splash");
  EXPECT_EQ(loggerStarts, 0);

  translationsReady = true;
  // Counted from the moment translations became ready: 0.45 s is too early, 0.55 s is enough.
  h_.advance(0.45);
  EXPECT_EQ(scene(), "Splash");
  h_.advance(0.1);
  EXPECT_EQ(scene(), "Lobby");
  EXPECT_EQ(loggerStarts, 1);
  EXPECT_FALSE(PanelShown());
}

// One row of the panel rule. An empty nameMember leaves the user name out of the record
// altogether, and an empty storedLocalName means that nothing is stored. storedFor comes last with
// a default equal to the record's id, so only the row about another player has to set it.
struct PanelCase {
  const char* label;
  std::string nameMember;
  std::string storedLocalName;
  bool panel;           // the panel opens
  const char* finalName;
  std::uint64_t storedFor = 2000;  // whose local name is stored
};
// GoogleTest finds this by argument-dependent lookup and prints the label in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.label; }

class UserNamePanelRule : public StartupTest, public ::testing::WithParamInterface<PanelCase> {};

// The local name has to be in prefs before the record is read. The checks at 0.95 s and 1.05 s
// enclose the one-second delay, and the last second gives the row without a panel time to reach
// the lobby.
TEST_P(UserNamePanelRule, OpensAfterOneSecondUnlessALocalNameIsStored) {
  const PanelCase& c = GetParam();
  if (!c.storedLocalName.empty()) prefs().set_string(SessionKeys::LocalUserName(c.storedFor), c.storedLocalName);
  StartToRecord(Record(c.nameMember));
  EXPECT_FALSE(Updated());
  h_.advance(0.95);
  EXPECT_FALSE(PanelShown());
  EXPECT_EQ(scene(), "Splash");
  h_.advance(0.1);
  EXPECT_EQ(PanelShown(), c.panel);
  // The banner and the panel exclude each other: opening one hides the other.
  EXPECT_EQ(h_.engine().find("SplashCanvas/SplashBanner")->active_self(), !c.panel);
  h_.advance(1);
  EXPECT_EQ(scene(), c.panel ? "Splash" : "Lobby");
  EXPECT_EQ(Updated() || scene() == "Lobby", !c.panel);
  EXPECT_EQ(UniversalConstants::PlayerName(), c.finalName);
}

// A missing name becomes DefMax, while an empty one stays empty; both open the panel, and so does
// a longer name starting with DefMax. A stored local name replaces the record's name and keeps the
// panel shut, but it is looked up by player id: dave is stored for 2001, so player 2000 still gets
// the panel.
INSTANTIATE_TEST_SUITE_P(
    Records, UserNamePanelRule,
    ::testing::Values(PanelCase{"NoName", "", "", true, "DefMax"},
                      PanelCase{"EmptyName", R"("userName":"")", "", true, ""},
                      PanelCase{"DefMaxWithMore", R"("userName":"DefMax1234")", "", true, "DefMax1234"},
                      PanelCase{"StoredLocalName", R"("userName":"DefMax1234")", "carol", false, "carol"},
                      PanelCase{"StoredNameForAnotherPlayerOnly", R"("userName":"DefMaxX")", "dave", true, "DefMaxX", 2001}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(StartupTest, UnreadableRecordLeavesNoIdentityAndTheSplashWaits) {
  // A record that fails to parse still counts as read, otherwise this wait would time out.
  StartToRecord("{not json");
  EXPECT_FALSE(UniversalConstants::UserIdentifier().has_value());
  EXPECT_TRUE(console_.Contains("Could not parse json {not json"));
  h_.advance(3);
  EXPECT_EQ(scene(), "Splash");
  EXPECT_FALSE(PanelShown());
  EXPECT_FALSE(Updated());
}

TEST_F(StartupTest, TakenNameShowsTheMessageForTwoSecondsThenAFreeNameGoesToTheLobbyAtOnce) {
  StartToRecord(Record(""));
  // Passes the one-second delay before the panel opens.
  h_.advance(1.1);
  ASSERT_TRUE(PanelShown());
  auto* tools = Panel()->get_component<DevTools>();
  ASSERT_TRUE(tools && tools->_if_PlayerId && tools->_if_UserName);
  EXPECT_EQ(tools->_if_PlayerId->text(), "2000");

  tools->_if_UserName->set_text("alice");
  tools->OnClickConfirm();
  ASSERT_EQ(requestedNames, std::vector<std::string>{"alice"});
  // The request is still unanswered here, as pendingUpdate has not been called, yet its loading
  // reason must already be gone.
  EXPECT_EQ(std::count(LoadingIndicatorLogo::Instance()->indexes.begin(), LoadingIndicatorLogo::Instance()->indexes.end(),
                       LoadingReason::UpdatingUserName),
            0)
      << "released at once while the request goes on";
  // Taking the callback out before calling it leaves pendingUpdate empty, so the second confirm
  // has to supply a new one; calling an empty std::function would throw.
  std::exchange(pendingUpdate, {})(false);
  EXPECT_TRUE(LoadingIndicatorLogo::IsShowing());
  EXPECT_EQ(LoadingIndicatorLogo::Instance()->_txt_message->text, DevTools::kTakenMessage);
  // The message lasts two seconds: still up at 1.9 s, gone at 2.1 s.
  h_.advance(1.9);
  EXPECT_TRUE(LoadingIndicatorLogo::IsShowing());
  h_.advance(0.2);
  EXPECT_FALSE(LoadingIndicatorLogo::IsShowing());
  EXPECT_TRUE(PanelShown());
  EXPECT_FALSE(prefs().has_key(SessionKeys::LocalUserName(2000)));

  tools->_if_UserName->set_text("bob");
  tools->OnClickConfirm();
  std::exchange(pendingUpdate, {})(true);
  EXPECT_EQ(prefs().get_string(SessionKeys::LocalUserName(2000)), "bob");
  EXPECT_EQ(UniversalConstants::PlayerName(), "bob");
  EXPECT_TRUE(Updated());
  // A single frame is enough, because this path has no half-second delay.
  h_.step();
  EXPECT_EQ(scene(), "Lobby");
  EXPECT_EQ(loggerStarts, 0) << "this path neither waits for translations nor starts the logger";
}

TEST_F(StartupTest, ConfirmWithoutIdentityGoesStraightToTheLobby) {
  StartToRecord("");
  // Without a record the panel does not open by itself, so the test opens it. With no player id to
  // attach a name to, confirming must skip the name request.
  Handler()->EnableUserNamePanel();
  ASSERT_TRUE(PanelShown());
  Panel()->get_component<DevTools>()->OnClickConfirm();
  h_.step();
  EXPECT_EQ(scene(), "Lobby");
  EXPECT_TRUE(requestedNames.empty());
}

TEST_F(StartupTest, TwoQuickGoToLobbyCallsRunOneTask) {
  // Holds the first task in its wait, so that it is still running when the second call comes.
  translationsReady = false;
  StartToRecord("");
  auto* handler = Handler();
  handler->GotToLobbyWithDelay();
  // Copied because the second call replaces the handler's own handle, and the old task must still
  // be checked.
  engine::TaskHandle first = handler->GoToLobbyTaskHandle;
  h_.step();
  handler->GotToLobbyWithDelay();
  EXPECT_FALSE(first.running());
  EXPECT_TRUE(handler->GoToLobbyTaskHandle.running());
  translationsReady = true;
  ASSERT_TRUE(h_.run_until([&] { return scene() == "Lobby"; }, 2));
  // Two surviving tasks would each have started the logger, giving 2.
  EXPECT_EQ(loggerStarts, 1);
}

TEST_F(StartupTest, PushedValuesAreKeptAndTheReloadedSplashReadsTheStoredRecord) {
  StartToRecord("");
  // Written after the splash has done its first read, so it is still there when the splash loads
  // again. Its id of 2000 against the pushed 3000 shows which record won.
  prefs().set_string(SessionKeys::UserData, Record(R"("userName":"stored")"));
  Handler()->UpdateUserValues(Record(R"("userName":"pushed")", 3000));
  EXPECT_EQ(prefs().get_string(SessionKeys::NativeData), Record(R"("userName":"pushed")", 3000));
  ASSERT_TRUE(h_.run_until([&] { return scene() == "Lobby"; }, 3));
  EXPECT_EQ(UniversalConstants::PlayerName(), "stored");
  EXPECT_EQ(UniversalConstants::PlayerId(), 2000u);
}

TEST_F(StartupTest, DesktopHostCallsWaitForTheSplashAndUnknownOnesAreReported) {
  std::vector<std::string> printed;
  auto host = std::make_shared<DesktopHost>(h_.engine(), Record(R"("userName":"hostname")", 4000),
                                            [&](const std::string& l) { printed.push_back(l); });
  NativeCallHandler::SetHost(host);
  engine::Node* driver = h_.engine().create_node("Host");
  // The driver has to survive the scene loads between here and the lobby, or the posted calls
  // would no longer be handled.
  driver->set_persistent(true);
  driver->add_component<DesktopHostDriver>()->host = host.get();
  // Both calls are queued before any scene is loaded. The unknown one needs no splash and is
  // reported first, which the check on printed.front() relies on.
  host->Post("Dance now");
  host->Post("SetUserValues");  // before the splash has read its (empty) record
  Start("");
  ASSERT_TRUE(h_.run_until([&] { return scene() == "Lobby"; }, 3));
  EXPECT_EQ(UniversalConstants::PlayerName(), "hostname");
  EXPECT_EQ(UniversalConstants::PlayerId(), 4000u);
  ASSERT_FALSE(printed.empty());
  EXPECT_NE(printed.front().find("unknown entry point 'Dance'"), std::string::npos);

  // The lobby is now active, so the call is reported instead of being carried out.
  host->Post("UpdateUserValuesFromPrefs");
  h_.step();
  EXPECT_NE(printed.back().find("needs the splash scene"), std::string::npos);
}

class SceneSwitchTest : public StartupTest {
 protected:
  void OpenLobby() {
    h_.engine().load_scene("Lobby");
    h_.step();
    h_.advance(1.2);  // the fader has faded in
    ASSERT_EQ(scene(), "Lobby");
  }
};

TEST_F(SceneSwitchTest, GameSceneLoadsAfterTheFadeWithTheCallerCallbackFirst) {
  OpenLobby();
  std::string sceneAtCallback;
  // The callback records the active scene, which tells whether it ran before or after the switch.
  SceneHandler::Instance()->GoToBattleRoyalScene([&] { sceneAtCallback = scene(); });
  EXPECT_TRUE(UniversalConstants::IsGameStart);
  // The fade takes one second: nothing has happened at 0.9 s, and at 1.1 s the callback has run
  // with the lobby still active. The game scene is active after the following step.
  h_.advance(0.9);
  EXPECT_TRUE(sceneAtCallback.empty());
  h_.advance(0.2);
  EXPECT_EQ(sceneAtCallback, "Lobby");
  h_.step();
  EXPECT_EQ(scene(), "BattleRoyalGamePlay");

  // Lets the new scene's fader finish fading in before the next switch is requested.
  h_.advance(1.2);
  SceneHandler::Instance()->GoToLobbyScene();
  EXPECT_FALSE(UniversalConstants::IsGameStart);
  h_.advance(0.9);
  EXPECT_EQ(scene(), "BattleRoyalGamePlay");
  h_.advance(0.3);
  EXPECT_EQ(scene(), "Lobby");
}

TEST_F(SceneSwitchTest, WithoutAFaderTheSwitchIsImmediate) {
  OpenLobby();
  h_.engine().find("Fader")->destroy();
  h_.step();
  bool called = false;
  SceneHandler::Instance()->GoToBattleRoyalScene([&] { called = true; });
  // Checked before any frame runs, so the callback must have been called inside
  // GoToBattleRoyalScene itself.
  EXPECT_TRUE(called);
  h_.step();
  EXPECT_EQ(scene(), "BattleRoyalGamePlay");
  // The game scene brings its own fader, so this one has to be removed as well.
  h_.engine().find("Fader")->destroy();
  h_.step();
  SceneHandler::Instance()->GoToLobbyScene();
  h_.step();
  EXPECT_EQ(scene(), "Lobby");
  EXPECT_EQ(SceneHandler::Instance()->CurrentSceneName(), "Lobby");
}

TEST_F(SceneSwitchTest, HandOverPrintsTheScreenDisconnectsAndEndsWithSuccess) {
  OpenLobby();
  std::vector<std::string> printed;
  auto host = std::make_shared<DesktopHost>(h_.engine(), std::nullopt, [&](const std::string& l) { printed.push_back(l); });
  NativeCallHandler::SetHost(host);
  int disconnects = 0;
  auto sub = GameEvents::Current()->OnDisconnect.Add([&] { ++disconnects; });
  // No frame runs after this call, so the printed line, the disconnect, the message and the quit
  // request must all happen within it.
  NativeCallHandler::SetNativeScreenAndUnload(NativeScreen::BACKOFFICE);
  EXPECT_EQ(printed, std::vector<std::string>{"host screen: BACKOFFICE"});
  EXPECT_EQ(disconnects, 1);
  EXPECT_TRUE(LoadingIndicatorLogo::IsShowing());
  EXPECT_EQ(LoadingIndicatorLogo::Instance()->_txt_message->text, "Redirecting...");
  EXPECT_TRUE(h_.engine().quit_requested());
  EXPECT_EQ(h_.engine().exit_code(), 0);
  EXPECT_EQ(NativeCallHandler::GetNativeAndroidScreen(), "BACKOFFICE");
}

TEST(NativeScreenNames, AreTheMembersNamesInCapitals) {
  const std::pair<NativeScreen, const char*> table[] = {
      {NativeScreen::WALLET, "WALLET"},         {NativeScreen::BONUS, "BONUS"},
      {NativeScreen::BACKOFFICE, "BACKOFFICE"}, {NativeScreen::ONBOARDING, "ONBOARDING"},
      {NativeScreen::CREATOR, "CREATOR"},       {NativeScreen::AVATAR_EDIT, "AVATAR_EDIT"},
      {NativeScreen::USERNAME_EDIT, "USERNAME_EDIT"}, {NativeScreen::LOGOUT, "LOGOUT"},
      {NativeScreen::DELETE_ACCOUNT, "DELETE_ACCOUNT"}};
  for (const auto& [screen, name] : table) EXPECT_EQ(NativeScreenName(screen), name);
  // A number that matches no member gives an empty name.
  EXPECT_EQ(NativeScreenName(static_cast<NativeScreen>(9)), "");
}

}  // namespace
