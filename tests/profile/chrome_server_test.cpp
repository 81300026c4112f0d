// The lobby chrome against the reference server: log out and delete account over the real REST
// stack with the server's refusal, and a switch to German that every shown text follows and a
// restart keeps without fetching the table again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chrome_fixture.hpp"
#include "engine/console.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "localization/localization_system.hpp"
#include "localization/localized_text_ui.hpp"
#include "profile/image_picker_ui.hpp"
#include "profile/profile_setting_handler.hpp"
#include "support/fake_host.hpp"
#include "ui/burger_menu.hpp"
#include "ui/message_dialog.hpp"
#include "core/ui/toast.hpp"

namespace chrome_test {
namespace {

using namespace Varnelo;
using Localization::LocalizationSystem;
using Localization::LocalizedTextUI;

// Every bound text under the engine's roots, with its key.
std::vector<LocalizedTextUI*> BoundTexts(engine::Engine& e) {
  std::vector<LocalizedTextUI*> out;
  // A root that does not exist is skipped. The true flag takes in inactive nodes as well, so
  // callers have to check for themselves whether a text is shown.
  for (const char* root : {"LobbyCanvas", "LobbyChrome", "LobbyPanels"})
    if (auto* n = e.find(root)) n->get_components_in_children(out, true);
  return out;
}

// Collects the console lines so that a test can count what was logged, such as table fetches. The
// sink captures the fixture, so TearDown() has to remove it before the fixture is destroyed.
struct ChromeServer : ::testing::Test {
  void SetUp() override {
    // A skip in SetUp() also keeps the test body from running, so no session is tried without a
    // server.
    if (!test_support::ServerProcess::available()) GTEST_SKIP() << "built without the server";
    engine::Console::set_sink([this](engine::ConsoleLevel, const std::string& line) { console.push_back(line); });
  }
  void TearDown() override { engine::Console::set_sink({}); }
  // Counts lines, not occurrences: a line that holds the part twice still counts once.
  int Logged(const std::string& part) const {
    return static_cast<int>(std::count_if(console.begin(), console.end(),
                                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  std::vector<std::string> console;
};

// Runs the same log out twice, first with the server process killed and then after its restart, to
// show that the host is told only when the server has answered.
TEST_F(ChromeServer, LogOutIsRefusedWhileTheServerIsDownAndHandsOverOnceItAnswers) {
  ChromeSession session("chrome_logout");
  ASSERT_EQ(session.error(), "");
  test_support::ScopedFakeHost host;
  Chrome c = session.Build();
  // Waits until the Yes button is active in the hierarchy, because a dialog object by itself does
  // not show that it is open. The further 0.6 seconds let the opening animation pass before the
  // press.
  auto confirm = [&] {
    ASSERT_TRUE(session.RunUntil([&] { return c.dialogs->Dialog() && c.dialogs->Dialog()->YesBTN->node().active_in_hierarchy(); }));
    session.Advance(0.6);
    c.dialogs->Dialog()->YesBTN->press();
  };
  session.server().kill();
  c.profile->OnClickLogOutButton();
  confirm();
  // The endpoint's own toast tells the player; nothing is handed over.
  ASSERT_TRUE(session.RunUntil([] {
    return Utils::Toast::Current() && Utils::Toast::Current()->text->text.find("KRT-012") != std::string::npos;
  }, 30));
  // Checked only after the toast is up, when the failed request has been dealt with; an earlier
  // check would pass before anything had happened.
  EXPECT_TRUE(host->screens.empty());

  ASSERT_TRUE(session.server().restart());
  c.profile->OnClickLogOutButton();
  confirm();
  EXPECT_TRUE(session.RunUntil([&] { return !host->screens.empty(); }, 30));
  EXPECT_EQ(host->Last(), "LOGOUT");
}

// The plain success path: confirm, let the real request finish, then expect the host to receive
// the deletion screen.
TEST_F(ChromeServer, DeleteAccountHandsOverAfterTheServerDeletesIt) {
  ChromeSession session("chrome_delete");
  ASSERT_EQ(session.error(), "");
  test_support::ScopedFakeHost host;
  Chrome c = session.Build();
  c.profile->OnclickDeleteAccountBtn();
  ASSERT_TRUE(session.RunUntil([&] { return c.dialogs->Dialog() != nullptr; }));
  session.Advance(0.6);
  c.dialogs->Dialog()->YesBTN->press();
  EXPECT_TRUE(session.RunUntil([&] { return !host->screens.empty(); }, 30));
  EXPECT_EQ(host->Last(), "DELETE_ACCOUNT");
}

// The session's member is the server's first, so most of the gallery's numbers are no member's.
TEST_F(ChromeServer, EveryAvatarTheGalleryAsksForArrivesAsAPicture) {
  ChromeSession session("chrome_gallery");
  ASSERT_EQ(session.error(), "");
  Chrome c = session.Build();
  std::vector<Profile::BattleRoyalGalleryItem*> items;
  // The picker is built inactive and stays so in this test, so the search has to include inactive
  // nodes to find the nine items.
  c.picker->_battelRoyaleGalleryContainer->get_components_in_children(items, true);
  ASSERT_EQ(items.size(), 9u);
  for (auto* item : items) ASSERT_FALSE(item->url.empty());
  EXPECT_TRUE(session.RunUntil([&] {
    // A texture pointer is not enough here; a width above zero shows that the item holds a real
    // picture.
    return std::all_of(items.begin(), items.end(), [](auto* i) { return i->Texture() && i->Texture()->width > 0; });
  }, 30));
  // Repeats the check for each item, so that after a timeout the failure names the addresses that
  // brought nothing.
  for (auto* item : items) EXPECT_NE(item->Texture(), nullptr) << item->url;
}

// Picks German in the language panel as a player would, compares the bound texts with the table,
// then restarts the client to see what was kept.
TEST_F(ChromeServer, GermanReachesEveryShownTextAndIsKeptAfterARestart) {
  ChromeSession session("chrome_german");
  ASSERT_EQ(session.error(), "");
  Chrome c = session.Build();
  engine::Engine& e = session.h().engine();
  c.language.handler->ShowLanguagePanel();
  // The rows come from the server, so the test waits for at least four before it searches them.
  ASSERT_TRUE(session.RunUntil([&] { return c.language.handler->_languageListPanel->_loadedLanguages.size() >= 4; }));
  auto& rows = c.language.handler->_languageListPanel->_loadedLanguages;
  auto german = std::find_if(rows.begin(), rows.end(), [](auto* r) { return r->Language().lokaliseCode == "de_DE"; });
  ASSERT_NE(german, rows.end());
  (*german)->OnClickThisItem();
  ASSERT_TRUE(session.RunUntil([] { return LocalizationSystem::Instance()->CurrentLanguage() == "de_DE"; }));
  session.Advance(1.2);
  EXPECT_FALSE(c.language.handler->IsShown());
  // The flag is looked up by the short code "de", while the language itself is identified as
  // "de_DE".
  EXPECT_EQ(c.language.handler->_flagImage->texture, LocalizationSystem::Instance()->GetFlag("de"));

  // Every text bound to a key shows the German table's text, open or closed.
  c.menu->ToggleBurgerMenuState(true);
  // Build() leaves the picker hidden; it and the profile panel are opened so that their texts
  // count among the shown ones.
  c.picker->node().set_active(true);
  c.profile->node().set_active(true);
  session.Advance(0.6);
  int shown = 0;
  for (auto* t : BoundTexts(e)) {
    const std::string key = t->key.Key;
    const std::string german_text = LocalizationSystem::GetTranslation(key);
    // A result equal to the key is taken as a missing translation. This runs before the active
    // check, so hidden texts must have an entry too.
    EXPECT_NE(german_text, key) << "the German table lacks " << key;
    if (!t->node().active_in_hierarchy()) continue;  // hidden texts take theirs when shown
    ++shown;
    EXPECT_EQ(t->text()->text, german_text) << key;
  }
  // Guards the loop above, which would pass without comparing a thing if no bound text were found
  // or active.
  EXPECT_GE(shown, 15);
  // A literal word, because comparing the label with the table alone would also pass if the table
  // held the wrong language.
  EXPECT_EQ(c.menu->_walletButton->node().find_child("Label")->get_component<engine::Text>()->text, "Geldbörse");
  // Dialogs ask in German too.
  c.profile->OnClickLogOutButton();
  ASSERT_TRUE(session.RunUntil([&] { return c.dialogs->Dialog() != nullptr; }));
  EXPECT_EQ(c.dialogs->Dialog()->TitleText->text, "Abmelden");
  for (auto [button, label] : {std::pair{c.dialogs->Dialog()->YesBTN, "Ja"}, std::pair{c.dialogs->Dialog()->NoBTN, "Nein"}}) {
    engine::Node* text_node = button->node().find_child("Label");
    ASSERT_NE(text_node, nullptr);
    auto* text = text_node->get_component<engine::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, label);
  }

  // The next start on this device keeps German and fetches no table (same version).
  const int fetchesBefore = Logged("/applanguage");
  // Destroys the engine behind c, e and rows, so only the statics and the new instance are used
  // from here on.
  ASSERT_TRUE(session.Restart());
  EXPECT_EQ(LocalizationSystem::Instance()->CurrentLanguage(), "de_DE");
  EXPECT_EQ(LocalizationSystem::GetLocalizedValue("menuWallet"), "Geldbörse");
  EXPECT_EQ(Logged("/applanguage"), fetchesBefore);
}

}  // namespace
}  // namespace chrome_test
