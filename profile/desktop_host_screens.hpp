#pragma once
// What the desktop host shows in a window where the host application would open one of its
// screens: the avatar editor (the gallery of the game's avatars; the choice becomes the
// player's avatar), the user-name editor (a name dialog that asks the member service to take
// the name), a notice of what the host would open for the screens the desktop has none of
// (wallet, bonus, back office, onboarding, creator), and an explained end after log-out and
// account deletion. Each is drawn over the current scene and goes with it.
#include <string>

#include "engine/component.hpp"
#include "session/desktop_host.hpp"
#include "ui/back_key.hpp"

namespace engine {
class Button;
class Engine;
class Text;
class TextInput;
}  // namespace engine

namespace Varnelo::Profile {

class ImagePickerUI;

class DesktopHostScreens : public engine::Component {
 public:
  // Drawn below the dialogs, so a refusal from the server shows over the name editor.
  static constexpr int kSortOrder = 890;

  // Shows the stand-in for a hand-over, replacing one still open.
  void Open(const Utils::DesktopHost::Request& request);
  Utils::NativeScreen Screen() const { return _request.screen; }
  bool IsOpen() const { return _view != nullptr; }

  // The parts a person uses (none while another view is open).
  engine::Text* _title = nullptr;
  engine::Text* _message = nullptr;
  engine::Button* _backToGame = nullptr;  // the notice's return, the editors' cancel
  engine::Button* _quit = nullptr;
  engine::Button* _save = nullptr;        // the name editor's
  engine::TextInput* _nameField = nullptr;
  ImagePickerUI* _picker = nullptr;

  // Makes one under the current scene's roots when there is none yet.
  static DesktopHostScreens* Ensure(engine::Engine& engine);

 protected:
  void on_destroy() override { _backEntry.Reset(); }

 private:
  void Clear();
  void BuildNotice();
  void BuildNameEditor();
  void BuildAvatarEditor();
  void SaveName();
  void Finish(bool backToGame);

  Utils::DesktopHost::Request _request;
  engine::Node* _view = nullptr;
  std::string _chosenAvatar;
  bool _saving = false;
  Utils::BackKeyStack::Entry _backEntry;
};

// From now on the host stands in for its screens in the engine's current scene instead of
// ending the client at each hand-over (the window build).
void ServeHostScreensInPlace(Utils::DesktopHost& host, engine::Engine& engine);

// The host screen's name as a person reads it ("wallet", "back office").
std::string HostScreenTitle(Utils::NativeScreen screen);

}  // namespace Varnelo::Profile
