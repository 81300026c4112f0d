/*
 * Stands in on the desktop for screens that a host application would open. ServeHostScreensInPlace
 * hooks the host's requests to the scene's DesktopHostScreens, made on demand, and Open builds a
 * notice, a name editor or an avatar editor from the layout file. One view is open at a time, and
 * Clear drops it with the pointers into it. The buttons, the back key and a successful save leave
 * through Finish, which clears first and then calls the request's own callback.
 */
#include "profile/desktop_host_screens.hpp"

#include <memory>

#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/text_input.hpp"
#include "core/logger/my_logger.hpp"
#include "profile/image_picker_ui.hpp"
#include "profile/profile_builders.hpp"
#include "session/preferences.hpp"
#include "session/session_keys.hpp"
#include "session/startup_services.hpp"
#include "session/universal_constants.hpp"
#include "profile/layout_types.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Profile {

using engine::Node;
using Utils::DesktopHost;
using Utils::NativeScreen;
using Utils::UiStyle;
using Utils::UniversalConstants;

namespace {

constexpr std::string_view kFile = "host";

}  // namespace

std::string HostScreenTitle(NativeScreen screen) {
  switch (screen) {
    case NativeScreen::WALLET: return "wallet";
    case NativeScreen::BONUS: return "bonuses";
    case NativeScreen::BACKOFFICE: return "back office";
    case NativeScreen::ONBOARDING: return "sign-up and sign-in";
    case NativeScreen::CREATOR: return "creator studio";
    case NativeScreen::AVATAR_EDIT: return "avatar editor";
    case NativeScreen::USERNAME_EDIT: return "user-name editor";
    case NativeScreen::LOGOUT: return "sign-in";
    case NativeScreen::DELETE_ACCOUNT: return "goodbye";
  }
  // Reached only by a value with no case above.
  return "home";
}

DesktopHostScreens* DesktopHostScreens::Ensure(engine::Engine& engine) {
  if (auto* open = engine.find_object_of_type<DesktopHostScreens>(true)) return open;
  // The layout types are registered before the file that is instantiated next. The result can be
  // null, so the caller tests it.
  RegisterLayoutTypes();
  return engine::layout::Instantiate(engine, kFile).get<DesktopHostScreens>("/");
}

// The part pointers lead into the view's nodes, so they are nulled together with it. _request
// stays, as Finish and Open deal with it themselves. Dropping _saving lets the next name editor
// save even while an earlier answer is still due.
void DesktopHostScreens::Clear() {
  _backEntry.Reset();
  if (_view) _view->destroy();
  _view = nullptr;
  _title = _message = nullptr;
  _backToGame = _quit = _save = nullptr;
  _nameField = nullptr;
  _picker = nullptr;
  _chosenAvatar.clear();
  _saving = false;
}

void DesktopHostScreens::Open(const DesktopHost::Request& request) {
  Clear();
  _request = request;
  switch (request.kind) {
    case DesktopHost::HandOver::Serve:
      // A served request is one of two editors: any screen other than the avatar's gets the name
      // editor.
      if (request.screen == NativeScreen::AVATAR_EDIT) BuildAvatarEditor();
      else BuildNameEditor();
      break;
    case DesktopHost::HandOver::Show:
    case DesktopHost::HandOver::End: BuildNotice(); break;
  }
  // Back leaves the stand-in the way its first button does.
  const bool ends = request.kind == DesktopHost::HandOver::End;
  // The flag is captured by value, so the entry keeps the meaning of the request it was pushed
  // for: an End request leaves with Finish(false), the others with Finish(true).
  _backEntry = Utils::BackKeyStack::Push([this, ends] { Finish(!ends); });
}

void DesktopHostScreens::Finish(bool backToGame) {
  // A copy, because the callback may lead to another Open, which would overwrite _request while
  // its function is still running.
  const DesktopHost::Request request = _request;
  // Cleared before the callback, so that a view the callback opens is not wiped afterwards.
  Clear();
  if (backToGame) {
    if (request.backToGame) request.backToGame();
  } else if (request.end) {
    request.end();
  }
}

void DesktopHostScreens::BuildNotice() {
  const bool ends = _request.kind == DesktopHost::HandOver::End;
  auto ui = engine::layout::Spawn(&node(), kFile, ends ? "HostEndNotice" : "HostNotice");
  _view = ui.root();
  const std::string screen = HostScreenTitle(_request.screen);
  std::string title, message;
  // The wording follows the screen, while the layout and its buttons follow the kind of hand-over.
  if (_request.screen == NativeScreen::LOGOUT) {
    title = "Logged out";
    message = "On a phone the host app now shows its sign-in screen. This desktop client ends here.";
  } else if (_request.screen == NativeScreen::DELETE_ACCOUNT) {
    title = "Account deleted";
    message = "On a phone the host app takes over from here. This desktop client ends here.";
  } else {
    title = "Host app: " + screen;
    message = "On a phone the host app would open its " + screen +
              " screen now. This desktop host has none, so the game goes on.";
  }
  _title = ui.get<engine::Text>("Panel/Title");
  _message = ui.get<engine::Text>("Panel/Message");
  if (_title) _title->text = title;
  if (_message) _message->text = message;
  _quit = ui.get<engine::Button>("Panel/QuitBTN");
  if (_quit) _quit->on_click.add_listener([this] { Finish(false); });
  // An end notice offers no way back to the game, so only the quit button is wired.
  if (ends) return;
  _backToGame = ui.get<engine::Button>("Panel/BackToGameBTN");
  if (_backToGame) _backToGame->on_click.add_listener([this] { Finish(true); });
}

void DesktopHostScreens::BuildNameEditor() {
  auto ui = engine::layout::Spawn(&node(), kFile, "HostNameEditor");
  _view = ui.root();
  _title = ui.get<engine::Text>("Panel/Title");
  _message = ui.get<engine::Text>("Panel/Message");
  _nameField = ui.get<engine::TextInput>("Panel/NameField");
  if (_nameField) {
    // The field starts with the current name when one is known; filling it this way does not
    // notify the field's listeners.
    if (const auto& id = UniversalConstants::UserIdentifier(); id && id->userName)
      _nameField->set_text_without_notify(*id->userName);
    _nameField->on_submit.add_listener([this](const std::string&) { SaveName(); });
  }
  _save = ui.get<engine::Button>("Panel/SaveBTN");
  if (_save) _save->on_click.add_listener([this] { SaveName(); });
  _backToGame = ui.get<engine::Button>("Panel/CancelBTN");
  if (_backToGame) _backToGame->on_click.add_listener([this] { Finish(true); });
}

void DesktopHostScreens::SaveName() {
  // Submitting the field and pressing the button both come here, so _saving keeps a second press
  // from sending another request while one is pending.
  if (_saving || !_nameField || !_message) return;
  std::string name = _nameField->text();
  const auto first = name.find_first_not_of(' ');
  // Trims spaces at both ends, but not tabs. For "  Kit " the first kept index is 2 and the last
  // is 4, so substr(2, 3) gives "Kit"; a name of spaces alone becomes empty and is turned down
  // below.
  name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') + 1 - first);
  if (name.empty()) {
    _message->text = "Type a name first.";
    _message->color = UiStyle::Current().danger;
    return;
  }
  _saving = true;
  _message->text = "Saving...";
  _message->color = UiStyle::Current().muted_text;
  // The answer may come after the view is gone (a scene change); it is then only recorded.
  std::weak_ptr<engine::Component> alive = weak();
  // Remembers which view asked, so that the answer can tell it from one opened later.
  engine::Node* view = _view;
  Utils::StartupServices::RequestUsernameUpdate(name, [this, alive, view, name](bool ok) {
    if (ok) {
      UniversalConstants::SetUserName(name);
      Utils::Preferences::Get().set_string(Utils::SessionKeys::LocalUserName(UniversalConstants::PlayerId()), name);
      Network::MyLogger::Log("Desktop host: user name changed to " + name);
    }
    // The weak pointer is tested first, because reading _view needs the component alive. A null or
    // different _view means the editor was closed or replaced, and its widgets must not be
    // touched.
    if (alive.expired() || _view != view) return;
    // After a refusal the field keeps its text and another try is allowed.
    _saving = false;
    if (ok) return Finish(true);
    // The member service's own message, when it has one to show, is in the dialog above.
    _message->text = "That name was refused. Try another one.";
    _message->color = UiStyle::Current().danger;
  });
}

void DesktopHostScreens::BuildAvatarEditor() {
  Node* view = engine::layout::Spawn(&node(), kFile, "HostAvatarEditor").root();
  if (!view) return;
  _view = view;
  _picker = BuildAvatarGallery(view, {}, GalleryAvatarAddresses());
  ImagePickerUI* picker = _picker;
  // The chosen item's address is kept before the picker clears its choice.
  if (picker->_battelRoyaleGallerySelectButton)
    picker->_battelRoyaleGallerySelectButton->on_click.add_listener([this, picker] {
      // The picker's own listener on this button ends in DeselectCurrentItem, which nulls
      // _selectedItem, so the address has to be taken before that one runs.
      if (picker->_selector && picker->_selector->_selectedItem) _chosenAvatar = picker->_selector->_selectedItem->url;
    });
  // The host's editor gives "Use this photo" its meaning: the preview becomes the avatar.
  if (picker->_approvePhotoButton)
    picker->_approvePhotoButton->on_click.add_listener([this, picker] {
      // The picture is null until one has been chosen, and then the current avatar stays.
      if (picker->texture) UniversalConstants::userAvatarTexture = picker->texture;
      // Changes a copy of the identifier and stores it back whole. Without an identifier or a
      // chosen address only the texture changes.
      if (auto id = UniversalConstants::UserIdentifier(); id && !_chosenAvatar.empty()) {
        id->userAvatar = _chosenAvatar;
        UniversalConstants::SetUserIdentifier(std::move(id));
      }
      Network::MyLogger::Log("Desktop host: avatar changed to " + _chosenAvatar);
      Finish(true);
    });
  // After the gallery, so it is drawn over it.
  _backToGame = engine::layout::Spawn(view, kFile, "HostCloseButton").get<engine::Button>("/");
  if (_backToGame) _backToGame->on_click.add_listener([this] { Finish(true); });
  // Straight to the game's avatars: the desktop has no camera or photo library to offer.
  picker->OpenBattelRoyaleGallery(true);
}

void ServeHostScreensInPlace(DesktopHost& host, engine::Engine& engine) {
  // The component is looked up for each request, since the scene may have changed since the last
  // one. The engine is held by reference and must outlive this handler.
  host.ServeInPlace([&engine](const DesktopHost::Request& request) {
    if (DesktopHostScreens* screens = DesktopHostScreens::Ensure(engine)) screens->Open(request);
  });
}

}  // namespace Varnelo::Profile
