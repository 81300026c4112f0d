// The burger menu on the manual clock: opening and closing, the back key, what each entry
// hands to the host, the guest's way to onboarding, the profile settings' delay, the back
// button per lobby screen, the balances and the sound switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "session/desktop_host.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"
#include "session/user_prefs.hpp"
#include "support/fake_host.hpp"
#include "ui/burger_menu.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/screen_transitions.hpp"

namespace Varnelo::Utils {
namespace {

TEST(BurgerMenuBalance, FormatsWithTwoDecimalsAndThousandsSeparators) {
  // 999.999 is rounded to cents before the separators are placed, giving $1,000.00. The minus goes
  // before the dollar sign, and -0.001 rounds to zero and loses its sign.
  const struct {
    double amount;
    const char* shown;
  } cases[] = {{0, "$0.00"},           {20, "$20.00"},       {20.5, "$20.50"},       {999.999, "$1,000.00"},
               {1234.5, "$1,234.50"}, {1234567.891, "$1,234,567.89"}, {-5, "-$5.00"}, {-0.001, "$0.00"}};
  for (const auto& c : cases) EXPECT_EQ(BurgerMenu::FormatBalance(c.amount), c.shown) << c.amount;
}

// A menu on a fake host that records what it is handed. The counters follow hub events through
// subs, which is declared after h and so is released before the engine that owns the hub.
struct BurgerFixture : ::testing::Test {
  engine::Headless h;
  test_support::ScopedFakeHost host;
  GameEvents* hub = nullptr;
  BurgerMenu* menu = nullptr;
  ScreenTransistions* profile = nullptr;
  int disconnects = 0, leaves = 0, profileEvents = 0;
  SubscriptionSet subs;
  std::filesystem::path prefs = std::filesystem::temp_directory_path() / ("varnelo-burger-" + std::to_string(::getpid()));

  void SetUp() override { Make(false); }
  // Member and guest share this set-up. The identity must be in place before BuildBurgerMenu,
  // since the menu shows the guest or the member header from it.
  void Make(bool guest) {
    std::filesystem::create_directories(prefs);
    Preferences::UseFolder(prefs);
    UserPrefs::SoundActive = true;
    UserIdentifier id;
    id.playerId = 77;
    id.userName = "menu_fan";
    // The reference id alone makes the guest; the player id and name stay the same.
    if (guest) id.referenceId = "guest-ref";
    UniversalConstants::SetUserIdentifier(id);
    // Both flags are static, so a menu left open by an earlier test would otherwise count as open
    // here.
    UniversalConstants::IsProfileSettingActive = UniversalConstants::IsBurgerActive = false;
    hub = h.engine().create_node("Hub")->add_component<GameEvents>();
    // The entries and the guest's way out show the loading indicator, and tests read it through
    // Instance(), so it has to exist before a button is pressed.
    AddLoadingIndicatorLogo(h.engine());
    subs += hub->OnDisconnect.Add([this] { ++disconnects; });
    subs += hub->OnLeaveGame.Add([this] { ++leaves; });
    subs += hub->OnProfileSettingActive.Add([this] { ++profileEvents; });
    engine::Node* canvas = h.engine().create_node("Canvas");
    canvas->stretch();
    engine::Node* panel = canvas->add_child("ProfilePanel");
    panel->stretch();
    profile = panel->add_component<ScreenTransistions>();
    panel->set_active(false);
    BurgerMenuOptions options;
    // The menu opens this panel for a member's avatar; it starts inactive, and tests watch its
    // opacity to see when it appears.
    options.profileSettingPanel = profile;
    menu = BuildBurgerMenu(canvas, options);
    h.step();
    h.step();
  }
  void TearDown() override {
    // The identity, the flags and the switch are static, so they are put back for whichever test
    // runs next in this process.
    UniversalConstants::SetUserIdentifier(std::nullopt);
    UniversalConstants::IsProfileSettingActive = UniversalConstants::IsBurgerActive = false;
    UserPrefs::SoundActive = true;
    Preferences::Reset();
    std::filesystem::remove_all(prefs);
  }
  float ShadeOpacity() const { return menu->_burgerMenuBack->node().group_opacity(); }
};

TEST_F(BurgerFixture, OpensOverTheShadeWhileTheLinesTurnIntoACrossAndCloses) {
  const float width = menu->_burgerMenuPanel->size().x;
  EXPECT_FALSE(menu->_burgerMenuPanel->active_self());
  // Closed, the panel rests its own width to the right of its open place, which is x = 0.
  EXPECT_EQ(menu->_planePositionInitial.x, width);
  EXPECT_EQ(menu->_burgerMenuPanel->anchored_position().x, width);

  menu->_toogleButton->press();
  EXPECT_TRUE(UniversalConstants::IsBurgerActive);
  EXPECT_TRUE(menu->_burgerMenuPanel->active_self());
  h.advance(0.25);
  const float halfway = menu->_burgerMenuPanel->anchored_position().x;
  EXPECT_GT(halfway, 0);
  // Half of the 0.5 s is over: out-quad gives 1 - 0.5 * 0.5 = 0.75 of the way, which leaves about
  // a quarter of the width to go.
  EXPECT_LT(halfway, width * 0.5f);  // out-quad: more than half the way after half the time
  // 0.55 s in total, just past the end, so the final values are exact.
  h.advance(0.3);
  EXPECT_FLOAT_EQ(menu->_burgerMenuPanel->anchored_position().x, 0);
  EXPECT_FLOAT_EQ(ShadeOpacity(), 1);
  // The centre line turns to -45 and the other two to 45, which makes the cross; the sizes change
  // along with the rotation.
  EXPECT_FLOAT_EQ(menu->_lineCenterToogleButton->rotation(), -45);
  EXPECT_EQ(menu->_lineCenterToogleButton->size_delta(), BurgerMenu::_lineCenterSizeFinal);
  EXPECT_EQ(menu->_topBottomLineContain->size_delta(), BurgerMenu::_topBottomSizeFinal);
  EXPECT_FLOAT_EQ(menu->_lineTopToogleButton->rotation(), 45);
  EXPECT_FLOAT_EQ(menu->_lineBottomToogleButton->rotation(), 45);

  // The toggle again closes it; a tap on the shade does too (below).
  menu->_toogleButton->press();
  // The flag falls at the press, while the panel stays active until the slide has ended.
  EXPECT_FALSE(UniversalConstants::IsBurgerActive);
  h.advance(0.55);
  EXPECT_FALSE(menu->_burgerMenuPanel->active_self());
  // The shade goes inactive too, so that it cannot take taps meant for the screen below.
  EXPECT_FALSE(menu->_burgerMenuBack->node().active_self());
  EXPECT_FLOAT_EQ(menu->_burgerMenuPanel->anchored_position().x, width);
  EXPECT_FLOAT_EQ(menu->_lineCenterToogleButton->rotation(), 0);
  EXPECT_EQ(menu->_lineCenterToogleButton->size_delta(), BurgerMenu::_lineCenterSizeInitial);
  EXPECT_EQ(menu->_topBottomLineContain->size_delta(), BurgerMenu::_topBottomSizeInitial);

  menu->ToggleBurgerMenuState(true);
  h.advance(0.6);
  // The shade is itself a button, and pressing it closes the menu just as the toggle does.
  menu->_burgerMenuBack->press();
  EXPECT_FALSE(menu->_openBurgerMenu);
  h.advance(0.6);
  EXPECT_FALSE(menu->_burgerMenuPanel->active_self());
}

// On a tablet the screens keep to a centred column; the open sheet still meets the screen's
// right edge, and the closed one rests wholly beyond it.
TEST_F(BurgerFixture, TheSheetHugsTheScreenEdgeOnEveryCanvas) {
  // World x is 0 at the middle of the canvas, so the right edge lies at 540 on the first canvas
  // and at 720 on the wider one.
  for (const engine::Vec2 canvas : {engine::Vec2{1080, 1920}, engine::Vec2{1440, 1920}}) {
    h.engine().set_canvas_size(canvas);
    engine::Node* panel = menu->_burgerMenuPanel;
    menu->ToggleBurgerMenuState(true);
    h.advance(0.6);
    // The panel's position is that of its right side, so open it sits exactly on the edge.
    EXPECT_FLOAT_EQ(panel->world_position().x, canvas.x * 0.5f) << canvas.x;
    // The toggle stays more than 60 units in from the edge, so left of 480 and of 660.
    EXPECT_TRUE(menu->_toogleButton->node().world_position().x < canvas.x * 0.5f - 60) << canvas.x;
    menu->ToggleBurgerMenuState(false);
    h.advance(0.6);
    // Position less width is the panel's left side; once that is at or past the edge, no strip of
    // the closed sheet shows.
    EXPECT_GE(panel->world_position().x - panel->size().x, canvas.x * 0.5f) << canvas.x;
  }
  h.engine().set_canvas_size({1080, 1920});
}

TEST_F(BurgerFixture, TheBackKeyClosesTheOpenMenuOnly) {
  // With the menu closed the key must not open it; only the second press, on the open menu, has an
  // effect.
  h.key(engine::Key::Escape);
  h.step();
  EXPECT_FALSE(menu->_openBurgerMenu);
  menu->ToggleBurgerMenuState(true);
  h.advance(0.6);
  h.key(engine::Key::Escape);
  h.step();
  EXPECT_FALSE(menu->_openBurgerMenu);
  EXPECT_FALSE(UniversalConstants::IsBurgerActive);
}

TEST_F(BurgerFixture, EachEntryHandsItsScreenToTheHost) {
  // The desktop host prints the screen it is handed, as the varnelo program shows it.
  std::vector<std::string> printed;
  // This host takes the fake one's place for the test and hands each line it would print to the
  // lambda.
  auto desktop = std::make_shared<DesktopHost>(h.engine(), std::nullopt,
                                               [&printed](const std::string& line) { printed.push_back(line); });
  NativeCallHandler::SetHost(desktop);
  const struct {
    // A pointer to member lets the table name a button of the class; it is applied to the
    // fixture's menu in the loop.
    engine::Button* BurgerMenu::*button;
    const char* screen;
  } entries[] = {{&BurgerMenu::_walletButton, "WALLET"},
                 {&BurgerMenu::_bonusButton, "BONUS"},
                 {&BurgerMenu::_backOfficeButton, "BACKOFFICE"},
                 {&BurgerMenu::_creatorButton, "CREATOR"}};
  int handOvers = 0;
  for (const auto& e : entries) {
    menu->ToggleBurgerMenuState(true);
    h.advance(0.6);
    (menu->*e.button)->press();
    ++handOvers;
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), std::string("host screen: ") + e.screen);
    EXPECT_TRUE(desktop->Unloaded());
    // Each hand-over raises one disconnect, so the count keeps step with the entries tried so far.
    EXPECT_EQ(disconnects, handOvers);
    EXPECT_FALSE(menu->_openBurgerMenu) << e.screen;
    ASSERT_NE(LoadingIndicatorLogo::Instance(), nullptr);
    const auto& shown = LoadingIndicatorLogo::Instance()->indexes;
    // The indicator holds a list of reasons, so the test looks for this one among them instead of
    // expecting it alone.
    EXPECT_NE(std::find(shown.begin(), shown.end(), LoadingReason::HostHandOver), shown.end());
    // Lets the closing slide end before the next round opens the menu again.
    h.advance(0.6);
  }
  // The desktop host refers to h's engine and to the local list, so it must not stay installed
  // when the test returns.
  NativeCallHandler::SetHost(host.host);
}

TEST_F(BurgerFixture, AMemberAvatarOpensTheProfileSettingsHalfASecondAfterTheMenuCloses) {
  menu->ToggleBurgerMenuState(true);
  h.advance(0.6);
  menu->_userAvatar->press();
  // The event and the flag come at the press itself; only the panel waits.
  EXPECT_EQ(profileEvents, 1);
  EXPECT_TRUE(UniversalConstants::IsProfileSettingActive);
  EXPECT_FALSE(menu->_openBurgerMenu);
  h.advance(0.45);
  EXPECT_FLOAT_EQ(profile->node().group_opacity(), 0);  // still waiting for the menu
  // 0.75 s after the press, past the half second, so the fade-in has begun.
  h.advance(0.3);
  EXPECT_GT(profile->node().group_opacity(), 0);
  // A member stays in the game: nothing goes to the host.
  EXPECT_TRUE(host->screens.empty());
}

TEST_F(BurgerFixture, TheBackButtonFollowsTheLobbyScreenAndHidesUnderTheProfileSettings) {
  const struct {
    Screens screen;
    bool shown;
  } cases[] = {{Screens::LobbyScreen, false},
               {Screens::CategorySelectionScreen, true},
               {Screens::LobbyWaitScreen, false},
               {Screens::GameEndRewardScreen, true}};
  for (const auto& c : cases) {
    // The screen is set by hand, and UpdateBurgerMenuNav then works out whether a back button
    // belongs on it.
    menu->CurrentScreen = c.screen;
    menu->UpdateBurgerMenuNav();
    h.step();
    EXPECT_EQ(menu->_backButton->active_self(), c.shown) << static_cast<int>(c.screen);
    EXPECT_EQ(menu->_backBtnActive, c.shown);
  }
  menu->CurrentScreen = Screens::CategorySelectionScreen;
  menu->UpdateBurgerMenuNav();
  UniversalConstants::IsProfileSettingActive = true;
  // No call to UpdateBurgerMenuNav here: the step alone picks up the profile flag, hides the
  // button, and brings it back once the flag falls.
  h.step();
  EXPECT_FALSE(menu->_backButton->active_self());
  UniversalConstants::IsProfileSettingActive = false;
  h.step();
  EXPECT_TRUE(menu->_backButton->active_self());
}

TEST_F(BurgerFixture, OpeningShowsTheBalancesAndTheMemberHeader) {
  // The balances live in one shared object. They are set before opening, and the texts are right
  // with no step in between, so they are filled in as the menu opens.
  GameStatusSO& status = GameStatusSO::Shared();
  status.WalletBalance = 20.5f;
  status.LockedBalance = 1500;
  status.FreeBalance = 0;
  menu->ToggleBurgerMenuState(true);
  EXPECT_EQ(menu->_balanceTxt->text, "$20.50");
  EXPECT_EQ(menu->_lockedBalanceTxt->text, "$1,500.00");
  EXPECT_EQ(menu->_freeBalanceTxt->text, "$0.00");
  EXPECT_TRUE(menu->LogoLable->active_self());
  EXPECT_FALSE(menu->LogoLable_Guest->node().active_self());
  // Put back because the shared object outlives the test; the free balance was zero already.
  status.WalletBalance = status.LockedBalance = 0;
}

TEST_F(BurgerFixture, TheSoundSwitchIsStored) {
  menu->ToggleBurgerMenuState(true);
  h.advance(0.6);
  menu->_soundButton->press();
  EXPECT_FALSE(UserPrefs::SoundActive);
  // Memory is set against the stored value, so the false after loading must have come from the
  // preferences.
  UserPrefs::SoundActive = true;
  UserPrefs::LoadSoundActive();
  EXPECT_FALSE(UserPrefs::SoundActive);
  menu->_soundButton->press();
  UserPrefs::LoadSoundActive();
  EXPECT_TRUE(UserPrefs::SoundActive);
}

// Overriding SetUp replaces the member's, so Make runs just once, as a guest; the clean-up is
// inherited.
struct GuestBurgerFixture : BurgerFixture {
  void SetUp() override { Make(true); }
};

TEST_F(GuestBurgerFixture, AGuestWaitingInALobbyLeavesItAndReachesOnboardingASecondLater) {
  EXPECT_TRUE(menu->IsGuestUser);
  EXPECT_TRUE(menu->LogoLable_Guest->node().active_self());
  EXPECT_FALSE(menu->LogoLable->active_self());
  // Waiting in a lobby is what makes the leave event necessary; from the lobby list, as in the
  // next test, none is raised.
  menu->CurrentScreen = Screens::LobbyWaitScreen;
  menu->ToggleBurgerMenuState(true);
  h.advance(0.6);
  menu->_userAvatar->press();
  // Leaving and the loading indicator come at the press, and the host is called a second later:
  // nothing at 0.9 s, the screen at 1.1 s.
  EXPECT_EQ(leaves, 1);
  EXPECT_TRUE(LoadingIndicatorLogo::IsShowing());
  EXPECT_EQ(profileEvents, 0);
  h.advance(0.9);
  EXPECT_TRUE(host->screens.empty());
  h.advance(0.2);
  EXPECT_EQ(host->Last(), "ONBOARDING");
  EXPECT_EQ(host->unloads, 1);
}

TEST_F(GuestBurgerFixture, TheGuestHeaderOnTheLobbyListGoesStraightToOnboardingWithoutLeaving) {
  menu->ToggleBurgerMenuState(true);
  h.advance(0.6);
  menu->LogoLable_Guest->press();
  h.advance(1.1);
  // No lobby to leave, so no leave event; the 1.1 s covers the same one-second wait.
  EXPECT_EQ(leaves, 0);
  EXPECT_EQ(host->Last(), "ONBOARDING");
}

}  // namespace
}  // namespace Varnelo::Utils
