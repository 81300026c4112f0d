#pragma once
// The profile settings panel, opened from the burger menu: the player's avatar, log out, delete
// account, change avatar and change user name. Each ends in the host application: the panel asks
// first where it must, calls the server for log out and delete account, then hands over to the
// host's screen and the client unloads. WebLinkOpener is the button that opens the web app's join
// page in the browser, taking the player out of the lobby first when waiting in one.
#include <chrono>
#include <string>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/tween/handle.hpp"
#include "core/event.hpp"
#include "session/native_screen.hpp"
#include "ui/back_key.hpp"

namespace engine {
class Button;
class Image;
}  // namespace engine

namespace Varnelo::ProfileSetting {

class AccessSwitch;

class ProfileSettingHandler : public engine::Component {
 public:
  // Seconds before the game below which the panel leaves the lobby wait screen to the lobby.
  static constexpr double kCloseBeforeStartSeconds = 6;
  static constexpr float kHandOverDelay = 1.0f;

  engine::Button* _logoutBtn = nullptr;
  engine::Button* _backButton = nullptr;
  engine::Button* _changeUserAvatar = nullptr;
  engine::Button* _changeUserName = nullptr;
  engine::Button* _deleteUserAccount = nullptr;
  AccessSwitch* _colourSafe = nullptr;
  AccessSwitch* _largeText = nullptr;
  AccessSwitch* _reducedMotion = nullptr;
  engine::Image* _userAvatar = nullptr;

  static constexpr auto layout_fields() {
    using engine::layout::field;
    using H = ProfileSettingHandler;
    return std::tuple{field("_logoutBtn", &H::_logoutBtn),         field("_backButton", &H::_backButton),
                      field("_changeUserAvatar", &H::_changeUserAvatar), field("_changeUserName", &H::_changeUserName),
                      field("_deleteUserAccount", &H::_deleteUserAccount), field("_colourSafe", &H::_colourSafe),
                      field("_largeText", &H::_largeText),         field("_reducedMotion", &H::_reducedMotion),
                      field("_userAvatar", &H::_userAvatar)};
  }

  void OnClickBackButton();
  void OnClickLogOutButton();
  void OnclickDeleteAccountBtn();
  void OnClickChangeUserAvatar();
  void OnClickChangeUserName();
  void SetNativeScreenAndUnload(Utils::NativeScreen screen);
  void HandleLobbyTime(std::chrono::milliseconds timeToStart);

 protected:
  void start() override;
  void update() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  // Yes/no dialog, then the server call; success hands over to the host's screen.
  void AccountAction(const char* messageKey, const char* titleKey, bool deleteAccount);
  // Immediately, or after a question and leaving the lobby when waiting in one.
  void EditInHost(const char* titleKey, const char* logLine, Utils::NativeScreen screen);

  Utils::Subscription _onCountdown;
  engine::SequenceHandle _delayed;
  Utils::BackKeyStack::Entry _backEntry;
};

class WebLinkOpener : public engine::Component {
 public:
  static constexpr int kExitMarginSeconds = 3;

  engine::Button* _makeMoneyBTN = nullptr;
  std::string webAppUrl;  // the session record's pwaURL, read at start

  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_makeMoneyBTN", &WebLinkOpener::_makeMoneyBTN)};
  }

  void OnclickMakeMoneyBTN();
  void OpenWebAppInBrowser();
  // The join page used when the session record has no web app address (assets/config/links.json).
  static std::string DefaultJoinPage();

 protected:
  void start() override;
};

}  // namespace Varnelo::ProfileSetting
