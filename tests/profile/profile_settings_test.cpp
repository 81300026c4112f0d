// Profile settings and the web-app link on the manual clock, with the account calls, the lobby
// exit and the browser replaced by fakes: what each action asks, calls and hands to the host.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/console.hpp"
#include "engine/headless.hpp"
#include "engine/widgets/button.hpp"
#include "profile/access_switch.hpp"
#include "profile/profile_builders.hpp"
#include "session/preferences.hpp"
#include "session/user_prefs.hpp"
#include "support/state_scopes.hpp"
#include "ui/ui_style.hpp"
#include "profile/profile_services.hpp"
#include "profile/profile_setting_handler.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/universal_constants.hpp"
#include "support/fake_host.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/screen_transitions.hpp"

namespace Varnelo::ProfileSetting {
namespace {

using Utils::GameEvents;
using Utils::Screens;
using Utils::UniversalConstants;

// One yes/no dialog as the hub asked for it. The yes action is stored and not run, so a test can
// look at the state before it answers.
struct Question {
  std::string message, title;
  std::function<void()> yes;
  bool destructive = false;
};

// Builds the profile panel with the services behind it replaced by fakes that write to calls and
// opened. The hub's dialog event ends in questions, so no dialog is drawn and a test answers by
// running the stored action.
struct ProfileFixture : ::testing::Test {
  test_support::PrefsScope prefs;
  engine::Headless h;
  test_support::ScopedFakeHost host;
  GameEvents* hub = nullptr;
  ProfileSettingHandler* panel = nullptr;
  std::vector<Question> questions;
  std::vector<std::string> calls, opened, console;
  // The fakes read this when they are called, so a test can change the server's answer between two
  // clicks.
  bool serverSays = true;
  double remaining = 30;
  int leaves = 0;
  Utils::SubscriptionSet subs;

  void SetUp() override {
    Utils::UserIdentifier id;
    id.playerId = 4242;
    id.userName = "profile_fan";
    id.pwaURL = "https://web.example/play";
    id.isLoggingEnabled = 1;
    UniversalConstants::SetUserIdentifier(id);
    UniversalConstants::CurrentScreen = Screens::LobbyScreen;
    hub = h.engine().create_node("Hub")->add_component<GameEvents>();
    Utils::AddLoadingIndicatorLogo(h.engine());
    subs += hub->OnShowMessageDialogWithYesNoAction.Add(
        [this](const std::string& m, const std::string& t, const auto& yes, const auto&) {
          // The destructive flag is not among the event's arguments, so it is read from the hub
          // while the event is being raised. The no action is dropped.
          questions.push_back({m, t, yes, hub->DialogIsDestructive()});
        });
    // Counted and also written to calls, which lets a test check that leaving comes before the
    // server call.
    subs += hub->OnLeaveGame.Add([this] {
      ++leaves;
      calls.push_back("LeaveGame");
    });
    ProfileServices& s = ProfileServices::Current();
    // Answers inside the call, so whatever follows the reply has already run when yes() returns.
    s.LogoutUser = [this](ProfileServices::Done done) {
      calls.push_back("LogoutUser");
      done(serverSays);
    };
    s.DeleteUserAccount = [this](ProfileServices::Done done) {
      calls.push_back("DeleteUserAccount");
      done(serverSays);
    };
    s.ExitLobby = [this](const std::string& lobby, std::uint64_t player, ProfileServices::Done done, int seconds) {
      // Joins the arguments into one line, such as "ExitLobby lobby-9 4242 27", so a single
      // comparison checks the order of calls and their values.
      calls.push_back("ExitLobby " + lobby + " " + std::to_string(player) + " " + std::to_string(seconds));
      done(serverSays);
    };
    s.GetActiveLobbies = [this] { calls.push_back("GetActiveLobbies"); };
    s.ShowLobbyScreen = [this] { calls.push_back("ShowLobbyScreen"); };
    s.LobbyRemainingSeconds = [this] { return remaining; };
    s.OpenUrl = [this](const std::string& address) {
      opened.push_back(address);
      return true;
    };
    engine::Console::set_sink([this](engine::ConsoleLevel, const std::string& line) { console.push_back(line); });
    engine::Node* canvas = h.engine().create_node("Canvas");
    canvas->stretch();
    panel = Profile::BuildProfileSettings(canvas, {});
    panel->node().set_active(true);
    // Set by hand together with the node, because there is no menu here to open the panel; the
    // tests watch this flag to see it close.
    UniversalConstants::IsProfileSettingActive = true;
    h.step();
    h.step();
  }
  void TearDown() override {
    // The style, the console sink, the services and the identity are shared by the whole process,
    // so each is put back for the next test.
    Utils::UiStyle::SetAccess({});
    engine::Console::set_sink({});
    ProfileServices::Reset();
    UniversalConstants::SetUserIdentifier(std::nullopt);
    UniversalConstants::CurrentScreen = Screens::LobbyScreen;
    UniversalConstants::IsProfileSettingActive = false;
  }
  bool Logged(const std::string& part) const {
    return std::any_of(console.begin(), console.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
};

// Takes both account actions through the same three stages: asked but not answered, confirmed with
// a refusing server, and confirmed on the wait screen with a willing one.
TEST_F(ProfileFixture, LogOutAndDeleteAccountAskThenCallTheServerThenHandOver) {
  const struct {
    std::function<void(ProfileSettingHandler*)> click;
    const char* message;
    const char* title;
    const char* call;
    const char* screen;
    const char* logLine;
    bool destructive;
  } actions[] = {
      {[](ProfileSettingHandler* p) { p->OnClickLogOutButton(); }, "logOutMessage", "logOutTitle", "LogoutUser", "LOGOUT",
       "LogOut User Account", false},
      {[](ProfileSettingHandler* p) { p->OnclickDeleteAccountBtn(); }, "_deleteAccountMessage", "_deleteAccountTitle",
       "DeleteUserAccount", "DELETE_ACCOUNT", "Delete User Account", true},
  };
  for (const auto& a : actions) {
    SCOPED_TRACE(a.call);
    // Refused: "no" only closes the dialog.
    questions.clear();
    calls.clear();
    a.click(panel);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].message, a.message);
    EXPECT_EQ(questions[0].title, a.title);
    EXPECT_EQ(questions[0].destructive, a.destructive);
    // The question alone must not reach the server; only its yes action may.
    EXPECT_TRUE(calls.empty());

    // Confirmed, the server refuses: nothing beyond its toast, the panel stays open.
    serverSays = false;
    a.click(panel);
    // questions still holds the entry from the first click, so the newest one is taken.
    questions.back().yes();
    EXPECT_EQ(calls, std::vector<std::string>{a.call});
    EXPECT_TRUE(host->screens.empty());
    EXPECT_TRUE(UniversalConstants::IsProfileSettingActive);

    // Confirmed while waiting in a lobby: the player leaves it first, then the host takes over.
    serverSays = true;
    calls.clear();
    UniversalConstants::CurrentScreen = Screens::LobbyWaitScreen;
    a.click(panel);
    questions.back().yes();
    // The order matters: the player leaves the game before the account call goes out.
    EXPECT_EQ(calls, (std::vector<std::string>{"LeaveGame", a.call}));
    EXPECT_EQ(host->Last(), a.screen);
    EXPECT_TRUE(Logged(a.logLine));
    EXPECT_TRUE(Logged(" Native call----------------- "));
    EXPECT_FALSE(UniversalConstants::IsProfileSettingActive);
    // Put back for the next action in the table, which has to start from the lobby list with the
    // panel open.
    UniversalConstants::CurrentScreen = Screens::LobbyScreen;
    UniversalConstants::IsProfileSettingActive = true;
    host->screens.clear();
  }
}

// From the lobby list the hand-over happens within the click itself. On the wait screen the player
// is asked first, leaves the game, and the host follows after a delay.
TEST_F(ProfileFixture, ChangingAvatarOrNameHandsOverAtOnceFromTheListAndASecondAfterYesWhenWaiting) {
  const struct {
    std::function<void(ProfileSettingHandler*)> click;
    const char* title;
    const char* screen;
  } actions[] = {{[](ProfileSettingHandler* p) { p->OnClickChangeUserAvatar(); }, "changeAvatarTitle", "AVATAR_EDIT"},
                 {[](ProfileSettingHandler* p) { p->OnClickChangeUserName(); }, "changeUserNameTitle", "USERNAME_EDIT"}};
  for (const auto& a : actions) {
    SCOPED_TRACE(a.screen);
    host->screens.clear();
    questions.clear();
    a.click(panel);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(host->Last(), a.screen);

    host->screens.clear();
    UniversalConstants::CurrentScreen = Screens::LobbyWaitScreen;
    a.click(panel);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].message, "leaveGameMessage");
    EXPECT_EQ(questions[0].title, a.title);
    // leaves goes on counting across both actions, so only the difference is compared.
    const int before = leaves;
    questions[0].yes();
    EXPECT_EQ(leaves, before + 1);
    // Nothing after 0.9 seconds and a screen after 1.1 places the delay between the two, around
    // one second.
    h.advance(0.9);
    EXPECT_TRUE(host->screens.empty());
    h.advance(0.2);
    EXPECT_EQ(host->Last(), a.screen);
    UniversalConstants::CurrentScreen = Screens::LobbyScreen;
  }
}

// Three countdown events separate the two conditions: 5000 ms on the lobby list and 7000 ms on the
// wait screen leave the panel open, and only 5000 ms on the wait screen closes it.
TEST_F(ProfileFixture, TheLobbyCountdownClosesThePanelOnTheWaitScreenOnly) {
  hub->LobbyCountdown(std::chrono::milliseconds(5000));
  EXPECT_TRUE(UniversalConstants::IsProfileSettingActive);  // lobby list: stays
  UniversalConstants::CurrentScreen = Screens::LobbyWaitScreen;
  hub->LobbyCountdown(std::chrono::milliseconds(7000));
  EXPECT_TRUE(UniversalConstants::IsProfileSettingActive);
  hub->LobbyCountdown(std::chrono::milliseconds(5000));
  EXPECT_FALSE(UniversalConstants::IsProfileSettingActive);
  // The flag drops at once, but the node stays active until the closing animation has run.
  h.advance(0.6);
  EXPECT_FALSE(panel->node().active_self());
}

// Closing by hand shows the same two stages as the countdown: first the flag, then the node after
// its animation.
TEST_F(ProfileFixture, TheBackButtonHidesThePanel) {
  panel->_backButton->press();
  EXPECT_FALSE(UniversalConstants::IsProfileSettingActive);
  h.advance(0.6);
  EXPECT_FALSE(panel->node().active_self());
}

// Adds the web link button and a joined lobby to the profile fixture. The base SetUp() has to run
// first, because the button is placed under its panel, and the base TearDown() runs last.
struct WebLinkFixture : ProfileFixture {
  WebLinkOpener* opener = nullptr;
  void SetUp() override {
    ProfileFixture::SetUp();
    opener = Profile::BuildWebLinkButton(&panel->node(), {});
    h.step();
    Utils::GameStatusSO::Shared().LobbyId = "lobby-9";
    Utils::GameStatusSO::Shared().CurrentGameState = Utils::GameState::INLOBBY;
  }
  void TearDown() override {
    // The game status is one shared object, so a lobby id left here would carry over into other
    // tests.
    Utils::GameStatusSO::Shared().LobbyId = "";
    Utils::GameStatusSO::Shared().CurrentGameState = Utils::GameState::NONE;
    ProfileFixture::TearDown();
  }
  // Looks for the leaving reason alone, so another reason held by the indicator does not count.
  bool LeavingIndicatorUp() const {
    const auto& shown = Utils::LoadingIndicatorLogo::Instance()->indexes;
    return std::find(shown.begin(), shown.end(), Utils::LoadingReason::LeavingLobby) != shown.end();
  }
};

TEST_F(WebLinkFixture, OffTheWaitScreenTheWebAppOpensAtOnce) {
  opener->_makeMoneyBTN->press();
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(opened, std::vector<std::string>{"https://web.example/play"});
}

TEST_F(WebLinkFixture, WithoutAnAddressTheDefaultJoinPageOpens) {
  // Cleared on the opener after it was built, so the address from the identity is no longer used.
  opener->webAppUrl.clear();
  opener->OpenWebAppInBrowser();
  EXPECT_TRUE(Logged("Wrong Link "));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], WebLinkOpener::DefaultJoinPage());
  // rfind() with position 0 matches only at the start, so this tests the prefix and not a match
  // further in.
  EXPECT_EQ(opened[0].rfind("https://", 0), 0u);
}

// After the yes the lobby is left on the server first, then the list is refreshed and shown, and
// the browser opens. The lobby id and the game state must be cleared as well.
TEST_F(WebLinkFixture, OnTheWaitScreenThePlayerLeavesTheLobbyFirst) {
  UniversalConstants::CurrentScreen = Screens::LobbyWaitScreen;
  opener->OnclickMakeMoneyBTN();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].message, "makeMoneyMessage");
  EXPECT_EQ(questions[0].title, "makeMoneyTitle");
  EXPECT_TRUE(opened.empty());
  // The exit call takes whole seconds: 30.7 remaining must arrive there as 27.
  remaining = 30.7;
  questions[0].yes();
  EXPECT_EQ(calls, (std::vector<std::string>{"ExitLobby lobby-9 4242 27", "GetActiveLobbies", "ShowLobbyScreen"}));
  EXPECT_EQ(opened, std::vector<std::string>{"https://web.example/play"});
  EXPECT_TRUE(Utils::GameStatusSO::Shared().LobbyId.empty());
  EXPECT_EQ(Utils::GameStatusSO::Shared().CurrentGameState, Utils::GameState::NONE);
  EXPECT_FALSE(LeavingIndicatorUp());
}

// With the exit refused, the sequence stops after its first call: no refresh, no browser, and the
// lobby id stays. The indicator still has to go, or it would cover the lobby.
TEST_F(WebLinkFixture, ARefusedExitOpensNothingAndKeepsTheLobby) {
  UniversalConstants::CurrentScreen = Screens::LobbyWaitScreen;
  serverSays = false;
  opener->OnclickMakeMoneyBTN();
  // at() throws when no question was asked, so the test fails there instead of reading past the
  // end.
  questions.at(0).yes();
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(Utils::GameStatusSO::Shared().LobbyId.Get(), "lobby-9");
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(LeavingIndicatorUp());
}

TEST_F(ProfileFixture, AccessSwitchesAreStoredAndComeBackAfterARestart) {
  using Utils::AccessSettings;
  using Utils::UiStyle;
  ASSERT_TRUE(panel->_colourSafe && panel->_largeText && panel->_reducedMotion);
  // Kept to compare at the end: large text is switched on and off again, so the body size must
  // return to exactly this value.
  const float body = UiStyle::Current().body_size;
  // A tap and the complete settings expected after it, in the order colour safe, large text,
  // reduced motion. Since all three are compared, a tap that also changed another setting would
  // fail.
  struct Case {
    AccessSwitch* row;
    AccessSettings after;
  };
  // Each tap flips its own setting only, and the style follows at once.
  for (const Case& c : {Case{panel->_largeText, {false, true, false}}, Case{panel->_colourSafe, {true, true, false}},
                        Case{panel->_reducedMotion, {true, true, true}}, Case{panel->_largeText, {true, false, true}}}) {
    c.row->_button->press();
    h.step();
    EXPECT_EQ(UiStyle::Access(), c.after);
    // Picks the expected value that belongs to the tapped row, so the switch's own state is
    // checked as well as the style.
    EXPECT_EQ(c.row->IsOn(), c.row == panel->_largeText ? c.after.largeText
                             : c.row == panel->_colourSafe ? c.after.colourSafe
                                                           : c.after.reducedMotion);
  }
  EXPECT_TRUE(UiStyle::Current().reduced_motion);
  EXPECT_EQ(UiStyle::Current().body_size, body);

  // A restart: the run's state is gone, the stored file is read again.
  UiStyle::SetAccess({});
  // Large text ended switched off, so only the two settings that are on need clearing. Without
  // this the values could come from memory and not from the stored file.
  Utils::UserPrefs::ColourSafe = Utils::UserPrefs::ReducedMotion = false;
  Utils::Preferences::UseFolder(prefs.folder());
  AccessSwitch::ApplyStored();
  EXPECT_EQ(UiStyle::Access(), (AccessSettings{true, false, true}));
  // Compares with a default style, to show that the restored colour-safe setting really changes a
  // colour and is not just a stored flag.
  EXPECT_NE(UiStyle::Current().answer_true, UiStyle{}.answer_true);
}

}  // namespace
}  // namespace Varnelo::ProfileSetting
