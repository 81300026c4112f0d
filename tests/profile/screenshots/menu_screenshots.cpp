/*
 * Walks one lobby session through a fixed sequence of screens and writes PNGs at chosen stops. Two
 * small lambdas carry the work: one renders the engine's present state at the wanted sizes, the
 * other wraps it and remembers the first failure. Between stops the code presses buttons or calls
 * handlers directly, then advances the session clock so that the animation has settled before the
 * picture is taken. The stops share one engine, so a panel left open, a search text or a chosen
 * language carries over into the next picture, and the order of the steps matters. The last part
 * installs a desktop host, opens its screens through the menu and the settings, and removes it
 * again.
 */
#include "screenshots/menu_screenshots.hpp"

#include <filesystem>
#include <system_error>

#include "chrome_fixture.hpp"
#include "engine/sdl/offscreen.hpp"
#include "support/shots.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/text_input.hpp"
#include "localization/localization_system.hpp"
#include "profile/access_switch.hpp"
#include "profile/desktop_host_screens.hpp"
#include "session/native_call_handler.hpp"
#include "profile/image_picker_ui.hpp"
#include "profile/profile_setting_handler.hpp"
#include "ui/burger_menu.hpp"
#include "ui/ui_style.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/message_dialog.hpp"

namespace menu_shots {

using namespace Varnelo;
using Localization::LocalizationSystem;

namespace {

// Taps a row of the language panel by its language's English name.
bool TapLanguage(chrome_test::Chrome& c, const std::string& language) {
  // Searches the rows the panel has loaded and taps the first match. False means no row carries
  // that name, which the caller turns into an error instead of waiting for a language change that
  // would not come.
  for (auto* row : c.language.handler->_languageListPanel->_loadedLanguages)
    if (row->Language().language == language) {
      row->OnClickThisItem();
      return true;
    }
  return false;
}

}  // namespace

std::string WriteMenuScreenshots(const std::string& folder, std::vector<std::string>* written) {
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // not an error, so a repeated run writes into the same place.
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return "cannot create " + folder + ": " + ec.message();
  chrome_test::ChromeSession session("chrome_shots");
  if (!session.error().empty()) return session.error();
  chrome_test::Chrome c = session.Build();
  engine::Engine& e = session.h().engine();
  auto shot = [&](const std::string& name) -> std::string {
    // Without a requested screen a shot gives two files, for example BurgerMenu_540.png and
    // BurgerMenu_1080.png. A requested screen replaces both sizes with its own and puts the file
    // in its own subfolder.
    std::vector<std::pair<int, int>> sizes{{540, 960}, {1080, 1920}};
    const auto screen = test_support::RequestedScreen();
    if (screen) sizes = {{screen->width, screen->height}};
    for (auto [w, hgt] : sizes) {
      const std::string path = (std::filesystem::path(folder) / (screen ? screen->folder : "") /
                                (name + "_" + std::to_string(w) + ".png"))
                                   .string();
      // A path is recorded only after its file was written, so if the second size fails, the first
      // is still listed.
      if (std::string error = test_support::WriteShot(e, path, w, hgt); !error.empty()) return path + ": " + error;
      if (written) written->push_back(path);
    }
    return {};
  };
  std::string error;
  auto take = [&](const std::string& name) {
    // After the first failure no more pictures are drawn, but the walk itself goes on, and the
    // stored message is returned at the end.
    if (error.empty()) error = shot(name);
  };

  c.menu->ToggleBurgerMenuState(true);
  session.Advance(0.8);
  take("BurgerMenu");

  c.menu->OnClickProfileSettingButton();
  session.Advance(1.4);
  take("ProfileSettings");

  // The three access switches tapped on: the panel grows and recolours where it stands, followed
  // as the client's scenes follow the style.
  e.create_node("StyleFollower")->add_component<Utils::StyleFollower>();
  auto access = [&] {
    for (auto* row : {c.profile->_colourSafe, c.profile->_largeText, c.profile->_reducedMotion})
      if (row && row->_button) row->_button->press();
    session.Advance(0.5);
  };
  access();
  take("ProfileAccessOn");
  // The same three switches are pressed a second time, so that the shots from here on do not
  // inherit the state of ProfileAccessOn.
  access();

  c.profile->OnclickDeleteAccountBtn();
  session.Advance(0.8);
  take("DeleteAccountConfirm");
  // Answers the confirmation with No, so the account stays and the walk can go on with the same
  // session.
  if (auto* box = c.dialogs->Dialog()) box->NoBTN->press();
  c.profile->OnClickBackButton();
  session.Advance(0.8);

  c.picker->node().set_active(true);
  session.Advance(0.2);
  take("SetProfilePhoto");
  c.picker->OpenUploadOptions(true);
  session.Advance(0.8);
  take("UploadOptions");
  c.picker->OpenUploadOptions(false);
  session.Advance(0.8);
  c.picker->OpenBattelRoyaleGallery(true);
  // The pictures arrive over time, so the shot waits until each gallery item has a texture. An
  // empty grid would satisfy the condition at once.
  session.RunUntil([&] {
    auto* grid = c.picker->_battelRoyaleGalleryContainer;
    for (std::size_t i = 0; i < grid->child_count(); ++i)
      if (!grid->child(i)->get_component<Profile::BattleRoyalGalleryItem>()->Texture()) return false;
    return true;
  });
  // Index 4 is the fifth picture. It is selected through the selector, without a tap, so that the
  // shot shows a marked item.
  if (auto* first = c.picker->_battelRoyaleGalleryContainer->child(4))
    c.picker->_selector->SetSelectedItem(first->get_component<Profile::BattleRoyalGalleryItem>());
  session.Advance(0.4);
  take("AvatarGallery");
  c.picker->node().set_active(false);

  c.language.handler->ShowLanguagePanel();
  session.Advance(0.9);
  take("LanguagePanel");
  // Focused (the fixture's chrome takes no pointer), then typed, so the caret shows.
  c.language.search->activate();
  session.h().text("deu");
  session.Advance(0.2);
  take("LanguageSearch");
  // Adds to the "deu" already in the field, making "deutschx", which is meant to match no
  // language.
  session.h().text("tschx");
  session.Advance(0.2);
  take("LanguageNoMatch");
  c.language.search->deactivate();
  // Emptied so that "deutschx" is not still in the search field when the panel is opened again for
  // Japanese.
  c.language.search->set_text("");

  if (!TapLanguage(c, "German")) return "no German row in the language panel";
  // The tap only starts the change. The shot has to wait until the current language reads de_DE,
  // or it could still show the old texts.
  session.RunUntil([&] { return LocalizationSystem::Instance()->CurrentLanguage() == "de_DE"; });
  session.Advance(1.5);
  take("LobbyScreenGerman");

  c.language.handler->ShowLanguagePanel();
  session.Advance(0.9);
  if (!TapLanguage(c, "Japanese")) return "no Japanese row in the language panel";
  session.RunUntil([&] { return LocalizationSystem::Instance()->CurrentLanguage() == "ja_JP"; });
  session.Advance(1.5);
  c.menu->ToggleBurgerMenuState(true);
  session.Advance(0.8);
  take("LobbyScreenJapanese");

  // The desktop host in a window, standing in for the host app's screens.
  LocalizationSystem::Instance()->UpdateLocalizationData(LocalizationSystem::Instance()->CurrentLanguageVersion(), "en");
  session.RunUntil([&] { return LocalizationSystem::Instance()->CurrentLanguage() == "en"; });
  auto host = std::make_shared<Utils::DesktopHost>(e, std::nullopt, [](const std::string&) {});
  // The in-place screens are attached before the host is installed, so the first call that reaches
  // it, from the wallet button, already finds them.
  Profile::ServeHostScreensInPlace(*host, e);
  Utils::NativeCallHandler::SetHost(host);
  c.menu->_walletButton->press();
  session.Advance(1.0);
  take("HostWalletNotice");
  c.profile->SetNativeScreenAndUnload(Utils::NativeScreen::USERNAME_EDIT);
  session.Advance(0.5);
  if (auto* screens = e.find_object_of_type<Profile::DesktopHostScreens>(); screens && screens->_nameField)
    screens->_nameField->activate();
  session.h().text("_2");
  session.Advance(0.2);
  take("HostNameEditor");
  c.profile->SetNativeScreenAndUnload(Utils::NativeScreen::AVATAR_EDIT);
  session.Advance(0.5);
  if (auto* screens = e.find_object_of_type<Profile::DesktopHostScreens>(); screens && screens->_picker) {
    engine::Node* grid = screens->_picker->_battelRoyaleGalleryContainer;
    // Same wait as for the lobby's gallery, but on the picker that belongs to the host's screens.
    session.RunUntil([&] {
      for (std::size_t i = 0; i < grid->child_count(); ++i)
        if (!grid->child(i)->get_component<Profile::BattleRoyalGalleryItem>()->Texture()) return false;
      return true;
    });
    if (grid->child_count() > 2) screens->_picker->_selector->SetSelectedItem(grid->child(2)->get_component<Profile::BattleRoyalGalleryItem>());
  }
  session.Advance(0.4);
  take("HostAvatarEditor");
  c.profile->SetNativeScreenAndUnload(Utils::NativeScreen::LOGOUT);
  session.Advance(0.5);
  take("HostLogOutNotice");
  // The host was built on this session's engine while the handler is reached statically, so it is
  // taken out before the session ends. Both early returns above come before it is installed.
  Utils::NativeCallHandler::SetHost(nullptr);
  return error;
}

}  // namespace menu_shots
