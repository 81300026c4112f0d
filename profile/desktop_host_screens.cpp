#include "profile/desktop_host_screens.hpp"

#include <memory>

#include "engine/engine.hpp"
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
#include "ui/icons.hpp"
#include "ui/overlay_builders.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Profile {

using engine::Node;
using engine::Vec2;
using Utils::DesktopHost;
using Utils::NativeScreen;
using Utils::UiStyle;
using Utils::UniversalConstants;

namespace {

constexpr float kPanelWidth = 920;

engine::Text* Line(Node* parent, const std::string& name, const std::string& text, float size, engine::Color color,
                   float y, float height) {
  engine::Text* t = Utils::BuildLabel(parent, name, text, size, color);
  t->node().place({0, y}, {kPanelWidth - 100, height});
  t->wrap = true;
  return t;
}

// A panel over a shade that takes every tap meant for the game underneath.
Node* Modal(Node* root, const std::string& name, float height) {
  const UiStyle& s = UiStyle::Current();
  Node* view = root->add_child(name);
  view->stretch();
  Node* shade = view->add_child("Shade");
  shade->stretch();
  Utils::AddFill(shade, s.shade.with_alpha(0.9f), 0, true);
  return Utils::BuildPanel(view, "Panel", {kPanelWidth, height});
}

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
  return "home";
}

DesktopHostScreens* DesktopHostScreens::Ensure(engine::Engine& engine) {
  if (auto* open = engine.find_object_of_type<DesktopHostScreens>(true)) return open;
  Node* root = engine.create_node("DesktopHostScreens");
  root->stretch();
  root->set_sort_order(kSortOrder);
  return root->add_component<DesktopHostScreens>();
}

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
      if (request.screen == NativeScreen::AVATAR_EDIT) BuildAvatarEditor();
      else BuildNameEditor();
      break;
    case DesktopHost::HandOver::Show:
    case DesktopHost::HandOver::End: BuildNotice(); break;
  }
  // Back leaves the stand-in the way its first button does.
  const bool ends = request.kind == DesktopHost::HandOver::End;
  _backEntry = Utils::BackKeyStack::Push([this, ends] { Finish(!ends); });
}

void DesktopHostScreens::Finish(bool backToGame) {
  const DesktopHost::Request request = _request;
  Clear();
  if (backToGame) {
    if (request.backToGame) request.backToGame();
  } else if (request.end) {
    request.end();
  }
}

void DesktopHostScreens::BuildNotice() {
  const UiStyle& s = UiStyle::Current();
  const bool ends = _request.kind == DesktopHost::HandOver::End;
  Node* panel = Modal(&node(), "HostNotice", 840);
  _view = panel->parent();
  const std::string screen = HostScreenTitle(_request.screen);
  std::string title, message;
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
  _title = Line(panel, "Title", title, s.title_size * 0.8f, s.text, 300, 110);
  _title->bold = true;
  _message = Line(panel, "Message", message, s.body_size, s.muted_text, 100, 260);
  if (ends) {
    _quit = Utils::BuildButton(panel, "QuitBTN", "Close", true, {kPanelWidth - 120, s.button_height});
    _quit->node().set_anchored_position({0, -220});
    _quit->on_click.add_listener([this] { Finish(false); });
    return;
  }
  _backToGame = Utils::BuildButton(panel, "BackToGameBTN", "Back to the game", true, {kPanelWidth - 120, s.button_height});
  _backToGame->node().set_anchored_position({0, -140});
  _backToGame->on_click.add_listener([this] { Finish(true); });
  _quit = Utils::BuildButton(panel, "QuitBTN", "Quit", false, {kPanelWidth - 120, s.button_height});
  _quit->node().set_anchored_position({0, -140 - s.button_height - 24});
  _quit->on_click.add_listener([this] { Finish(false); });
}

void DesktopHostScreens::BuildNameEditor() {
  const UiStyle& s = UiStyle::Current();
  Node* panel = Modal(&node(), "HostNameEditor", 860);
  _view = panel->parent();
  _title = Line(panel, "Title", "Change your user name", s.title_size * 0.8f, s.text, 310, 110);
  _title->bold = true;

  Node* box = panel->add_child("NameField");
  box->place({0, 140}, {kPanelWidth - 120, 120});
  Utils::AddFill(box, s.secondary, s.button_corner_radius, true);
  auto* input = box->add_component<engine::TextInput>();
  input->text_component = Utils::BuildLabel(box, "Text", "", s.body_size, s.text);
  input->text_component->node().stretch(30, 0, 30, 0);
  input->text_component->align = engine::HAlign::Left;
  input->placeholder = Utils::BuildLabel(box, "Placeholder", "New user name", s.body_size, s.muted_text);
  input->placeholder->node().stretch(30, 0, 30, 0);
  input->placeholder->align = engine::HAlign::Left;
  Node* caret = box->add_child("Caret");
  caret->place({0, 0}, {4, 60});
  Utils::AddFill(caret, s.text);
  caret->set_active(false);
  input->caret = caret;
  input->character_limit = 32;
  if (const auto& id = UniversalConstants::UserIdentifier(); id && id->userName) input->set_text_without_notify(*id->userName);
  input->on_submit.add_listener([this](const std::string&) { SaveName(); });
  _nameField = input;

  _message = Line(panel, "Message", "", s.small_size, s.muted_text, 20, 90);
  _save = Utils::BuildButton(panel, "SaveBTN", "Save", true, {kPanelWidth - 120, s.button_height});
  _save->node().set_anchored_position({0, -130});
  _save->on_click.add_listener([this] { SaveName(); });
  _backToGame = Utils::BuildButton(panel, "CancelBTN", "Cancel", false, {kPanelWidth - 120, s.button_height});
  _backToGame->node().set_anchored_position({0, -130 - s.button_height - 24});
  _backToGame->on_click.add_listener([this] { Finish(true); });
}

void DesktopHostScreens::SaveName() {
  if (_saving || !_nameField || !_message) return;
  std::string name = _nameField->text();
  const auto first = name.find_first_not_of(' ');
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
  engine::Node* view = _view;
  Utils::StartupServices::RequestUsernameUpdate(name, [this, alive, view, name](bool ok) {
    if (ok) {
      UniversalConstants::SetUserName(name);
      Utils::Preferences::Get().set_string(Utils::SessionKeys::LocalUserName(UniversalConstants::PlayerId()), name);
      Network::MyLogger::Log("Desktop host: user name changed to " + name);
    }
    if (alive.expired() || _view != view) return;
    _saving = false;
    if (ok) return Finish(true);
    // The member service's own message, when it has one to show, is in the dialog above.
    _message->text = "That name was refused. Try another one.";
    _message->color = UiStyle::Current().danger;
  });
}

void DesktopHostScreens::BuildAvatarEditor() {
  const UiStyle& s = UiStyle::Current();
  Node* view = node().add_child("HostAvatarEditor");
  view->stretch();
  _view = view;
  _picker = BuildAvatarGallery(view, {}, GalleryAvatarAddresses());
  ImagePickerUI* picker = _picker;
  // The chosen item's address is kept before the picker clears its choice.
  if (picker->_battelRoyaleGallerySelectButton)
    picker->_battelRoyaleGallerySelectButton->on_click.add_listener([this, picker] {
      if (picker->_selector && picker->_selector->_selectedItem) _chosenAvatar = picker->_selector->_selectedItem->url;
    });
  // The host's editor gives "Use this photo" its meaning: the preview becomes the avatar.
  if (picker->_approvePhotoButton)
    picker->_approvePhotoButton->on_click.add_listener([this, picker] {
      if (picker->texture) UniversalConstants::userAvatarTexture = picker->texture;
      if (auto id = UniversalConstants::UserIdentifier(); id && !_chosenAvatar.empty()) {
        id->userAvatar = _chosenAvatar;
        UniversalConstants::SetUserIdentifier(std::move(id));
      }
      Network::MyLogger::Log("Desktop host: avatar changed to " + _chosenAvatar);
      Finish(true);
    });
  Node* close = view->add_child("CloseBTN");
  close->set_anchors({1, 1}, {1, 1});
  close->set_anchored_position({-100, -110});
  close->set_size_delta({130, 130});
  Utils::AddFill(close, s.secondary, 65, true);
  auto* closeButton = close->add_component<engine::Button>();
  closeButton->target_graphic = close->get_component<engine::Image>();
  Utils::SetButtonColors(closeButton, s.secondary);
  Utils::BuildLabel(close, "Icon", std::string(Utils::Icons::Close), 64, s.text)->node().set_size({90, 90});
  closeButton->on_click.add_listener([this] { Finish(true); });
  _backToGame = closeButton;
  // Straight to the game's avatars: the desktop has no camera or photo library to offer.
  picker->OpenBattelRoyaleGallery(true);
}

void ServeHostScreensInPlace(DesktopHost& host, engine::Engine& engine) {
  host.ServeInPlace([&engine](const DesktopHost::Request& request) {
    if (DesktopHostScreens* screens = DesktopHostScreens::Ensure(engine)) screens->Open(request);
  });
}

}  // namespace Varnelo::Profile
