// The desktop host in a window: hand-overs it serves in place and returns from with the result
// applied, those it only shows and returns from, and those that end the client explained; headless
// (no stand-ins) every hand-over still ends the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/ui/loading_indicator.hpp"
#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/ui/texture.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/text_input.hpp"
#include "profile/desktop_host_screens.hpp"
#include "profile/image_picker_ui.hpp"
#include "session/game_events.hpp"
#include "session/native_call_handler.hpp"
#include "session/startup_services.hpp"
#include "session/universal_constants.hpp"
#include "support/state_scopes.hpp"
#include "ui/overlay_builders.hpp"

namespace Varnelo::Profile {
namespace {

using Utils::DesktopHost;
using Utils::LoadingIndicatorLogo;
namespace LoadingReason = Utils::LoadingReason;
using Utils::NativeCallHandler;
using Utils::NativeScreen;
using Utils::UniversalConstants;

// The state before any editing: the name editor must open with this name, and a cancelled avatar
// edit must leave this address in place.
Utils::UserIdentifier Member() {
  Utils::UserIdentifier id;
  id.playerId = 42;
  id.userName = "amara";
  id.userAvatar = "http://127.0.0.1:1/media/avatars/42.webp";
  return id;
}

// Puts a running game, a hub and a desktop host together, and counts what a hand-over does to
// them. The two scopes are declared before the engine, so they are destroyed after it and their
// state outlives its components.
struct DesktopHostFixture : ::testing::Test {
  test_support::SessionScope session{"varnelo-desktop-host"};
  test_support::IdentityScope identity{Member()};
  engine::Headless h;
  std::vector<std::string> printed;
  std::shared_ptr<DesktopHost> host;
  int disconnects = 0, lobbyLoads = 0;
  Utils::Subscription onDisconnect;

  void SetUp() override {
    engine::Engine& e = h.engine();
    e.register_scene("Lobby", [this](engine::Engine&) { ++lobbyLoads; });
    e.register_scene("Game", [](engine::Engine&) {});
    // Starts in the game scene, so lobbyLoads is 0 until a hand-over returns to the lobby.
    e.load_scene("Game");
    h.step();
    auto* hub = e.create_node("Hub")->add_component<Utils::GameEvents>();
    onDisconnect = hub->OnDisconnect.Add([this] { ++disconnects; });
    Utils::AddLoadingIndicatorLogo(e);
    host = std::make_shared<DesktopHost>(e, std::nullopt, [this](const std::string& l) { printed.push_back(l); });
    NativeCallHandler::SetHost(host);
    h.step();
  }
  // The handler holds its host statically, so without this the next test would start with this
  // one's host.
  void TearDown() override { NativeCallHandler::SetHost(nullptr); }

  void Serve() { ServeHostScreensInPlace(*host, h.engine()); }
  // The shared hand-over sequence, as a menu entry or the profile settings run it.
  DesktopHostScreens* HandOver(NativeScreen screen) {
    NativeCallHandler::SetNativeScreenAndUnload(screen);
    h.advance(0.3);
    return h.engine().find_object_of_type<DesktopHostScreens>();
  }
  // Compares whole lines, so the text must match exactly and not just in part.
  bool Printed(const std::string& line) const { return std::find(printed.begin(), printed.end(), line) != printed.end(); }
  // True while the loading indicator still holds the hand-over reason, that is, while the client
  // itself shows that it is redirecting.
  bool Redirecting() const {
    const auto& held = LoadingIndicatorLogo::Instance()->indexes;
    return std::find(held.begin(), held.end(), LoadingReason::HostHandOver) != held.end();
  }
  // Checks a finished return: the run goes on, the host is no longer unloaded, the indicator has
  // let go and the lobby was loaded. The load count must be exactly 1, so this fits one return per
  // test.
  void BackInTheGame() {
    h.advance(0.1);
    EXPECT_FALSE(h.engine().quit_requested());
    EXPECT_FALSE(host->Unloaded());
    EXPECT_EQ(lobbyLoads, 1) << "the lobby starts again";
    EXPECT_FALSE(Redirecting());
  }
};

TEST(DesktopHostKinds, EachScreenIsServedShownOrEnded) {
  using K = DesktopHost::HandOver;
  const struct {
    NativeScreen screen;
    K kind;
  } cases[] = {{NativeScreen::WALLET, K::Show},      {NativeScreen::BONUS, K::Show},
               {NativeScreen::BACKOFFICE, K::Show},  {NativeScreen::ONBOARDING, K::Show},
               {NativeScreen::CREATOR, K::Show},     {NativeScreen::AVATAR_EDIT, K::Serve},
               {NativeScreen::USERNAME_EDIT, K::Serve}, {NativeScreen::LOGOUT, K::End},
               {NativeScreen::DELETE_ACCOUNT, K::End}};
  for (const auto& c : cases) {
    EXPECT_EQ(DesktopHost::KindOf(c.screen), c.kind) << Utils::NativeScreenName(c.screen);
    // Takes each name back to its screen, so a name that does not parse to the same value fails
    // here.
    EXPECT_EQ(Utils::NativeScreenFromName(Utils::NativeScreenName(c.screen)), c.screen);
  }
  // Names are matched by case, so "wallet" is not WALLET, and an empty name gives no screen.
  EXPECT_FALSE(Utils::NativeScreenFromName("wallet").has_value());
  EXPECT_FALSE(Utils::NativeScreenFromName("").has_value());
}

// Serve() is not called, so even an avatar edit, which could be served in place, prints its line
// and quits with code 0.
TEST_F(DesktopHostFixture, WithoutStandInsEveryHandOverEndsTheRun) {
  EXPECT_EQ(HandOver(NativeScreen::AVATAR_EDIT), nullptr);
  EXPECT_TRUE(Printed("host screen: AVATAR_EDIT"));
  EXPECT_TRUE(h.engine().quit_requested());
  EXPECT_EQ(h.engine().exit_code(), 0);
  EXPECT_TRUE(host->Unloaded());
}

TEST_F(DesktopHostFixture, AScreenTheDesktopHasNoneOfIsShownAndTheGameGoesOn) {
  Serve();
  DesktopHostScreens* screens = HandOver(NativeScreen::WALLET);
  ASSERT_TRUE(screens && screens->IsOpen());
  EXPECT_TRUE(Printed("host screen: WALLET"));
  // The game session is left exactly once on the way out, although the client itself keeps
  // running.
  EXPECT_EQ(disconnects, 1);
  EXPECT_FALSE(Redirecting()) << "the host's screen is in front, not the client's indicator";
  ASSERT_TRUE(screens->_title && screens->_backToGame);
  EXPECT_NE(screens->_title->text.find("wallet"), std::string::npos);
  EXPECT_FALSE(h.engine().quit_requested());
  screens->_backToGame->press();
  BackInTheGame();
}

// Hands over twice in a row, the deletion while the log-out notice is still open, and closes only
// the last notice. Until that press the engine must not have been asked to quit.
TEST_F(DesktopHostFixture, LogOutAndAccountDeletionEndTheClientOnceTheNoticeIsClosed) {
  Serve();
  for (NativeScreen screen : {NativeScreen::LOGOUT, NativeScreen::DELETE_ACCOUNT}) {
    DesktopHostScreens* screens = HandOver(screen);
    ASSERT_TRUE(screens && screens->_quit) << Utils::NativeScreenName(screen);
    EXPECT_FALSE(h.engine().quit_requested()) << "explained first";
    EXPECT_EQ(screens->_backToGame, nullptr) << "no way back into a session that is gone";
    // The title below is the log-out one, so the second pass leaves before that check.
    if (screen == NativeScreen::DELETE_ACCOUNT) break;
    EXPECT_NE(screens->_title->text.find("Logged out"), std::string::npos);
  }
  h.engine().find_object_of_type<DesktopHostScreens>()->_quit->press();
  EXPECT_TRUE(h.engine().quit_requested());
  EXPECT_EQ(h.engine().exit_code(), 0);
  EXPECT_TRUE(host->Unloaded());
  // Ending the client must not pass through the lobby.
  EXPECT_EQ(lobbyLoads, 0);
}

TEST_F(DesktopHostFixture, TheNameEditorRenamesThroughTheMemberServiceAndReturns) {
  std::vector<std::string> asked;
  std::function<void(bool)> answer;
  // Keeps the callback instead of answering, so the test decides when the service replies and can
  // look at the editor in between.
  Utils::StartupServices::UpdateUsername = [&](const std::string& name, std::function<void(bool)> done) {
    asked.push_back(name);
    answer = std::move(done);
  };
  Serve();
  DesktopHostScreens* screens = HandOver(NativeScreen::USERNAME_EDIT);
  ASSERT_TRUE(screens && screens->_nameField && screens->_save);
  EXPECT_EQ(screens->_nameField->text(), "amara") << "starts from the current name";
  screens->_nameField->set_text("   ");
  screens->_save->press();
  // Three spaces count as blank, so the service must not have been asked at all.
  EXPECT_TRUE(asked.empty()) << "a blank name is not sent";

  screens->_nameField->set_text("taken");
  screens->_save->press();
  ASSERT_EQ(asked, std::vector<std::string>{"taken"});
  // A refusal leaves the stored name, the open editor and the lobby count as they were.
  answer(false);
  h.step();
  EXPECT_TRUE(screens->IsOpen()) << "refused: the editor stays for another try";
  EXPECT_EQ(UniversalConstants::UserIdentifier()->userName, "amara");
  EXPECT_EQ(lobbyLoads, 0);

  screens->_nameField->set_text("amara_new");
  screens->_nameField->activate();
  // The field has to be active first, because the key goes to the focused input.
  h.key(engine::Key::Return);  // a typed name goes with Return too
  h.step();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked.back(), "amara_new");
  answer(true);
  // Checked with no frame in between: the accepted answer itself changes the identity, and the
  // return to the lobby follows in BackInTheGame().
  EXPECT_EQ(UniversalConstants::UserIdentifier()->userName, "amara_new");
  BackInTheGame();
}

// Goes through the picker's two steps, select and then approve, and checks that only the approval
// changes the player's avatar.
TEST_F(DesktopHostFixture, TheAvatarEditorMakesTheChosenGameAvatarThePlayers) {
  Serve();
  DesktopHostScreens* screens = HandOver(NativeScreen::AVATAR_EDIT);
  ASSERT_TRUE(screens && screens->_picker);
  ImagePickerUI* picker = screens->_picker;
  EXPECT_TRUE(picker->_battelRoyaleGallerypanel->active_self()) << "opens on the game's avatars";
  engine::Node* grid = picker->_battelRoyaleGalleryContainer;
  ASSERT_GE(grid->child_count(), 2u);
  auto* item = grid->child(1)->get_component<BattleRoyalGalleryItem>();
  // Two by two pixels of four bytes each make the 16 bytes. The picture is set by hand, so the
  // test does not depend on a download.
  auto picture = engine::Texture::from_rgba(2, 2, std::vector<std::uint8_t>(16, 90));
  item->imageRaw->texture = picture;
  item->button->press();
  picker->_battelRoyaleGallerySelectButton->press();
  // Gives the change from gallery to preview time to finish before the approve button is looked
  // at.
  h.advance(1.2);
  ASSERT_TRUE(picker->_approvePhotoButton->node().active_self());
  EXPECT_EQ(lobbyLoads, 0) << "only previewed so far";
  picker->_approvePhotoButton->press();
  EXPECT_EQ(UniversalConstants::userAvatarTexture, picture);
  EXPECT_EQ(UniversalConstants::UserIdentifier()->userAvatar, item->url);
  // Makes sure the chosen address differs from the starting one, or the check above could pass
  // with nothing changed.
  EXPECT_NE(item->url, Member().userAvatar);
  BackInTheGame();
  // The texture is a process-wide static, so it is cleared for the tests that follow.
  UniversalConstants::userAvatarTexture = nullptr;
}

TEST_F(DesktopHostFixture, ClosingTheAvatarEditorKeepsTheAvatar) {
  Serve();
  DesktopHostScreens* screens = HandOver(NativeScreen::AVATAR_EDIT);
  ASSERT_TRUE(screens && screens->_backToGame);
  screens->_backToGame->press();
  EXPECT_EQ(UniversalConstants::UserIdentifier()->userAvatar, Member().userAvatar);
  BackInTheGame();
}

}  // namespace
}  // namespace Varnelo::Profile
