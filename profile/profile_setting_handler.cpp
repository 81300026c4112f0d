/*
 * Runs the settings panel's account and edit actions and the button that opens the web app.
 * Actions that need a confirmation go through Ask, and their work happens in callbacks that may
 * come after the component is gone, so these hold a weak reference and test it first. What happens
 * on a click depends on whether the player is on the lobby wait screen, in which case the lobby is
 * left before the host or browser takes over. The panel's open state is the shared flag
 * IsProfileSettingActive, which is cleared on each way out: back, hand-over and destruction.
 */
#include "profile/profile_setting_handler.hpp"

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "localization/localization_system.hpp"
#include "localization/resources.hpp"
#include "core/logger/my_logger.hpp"
#include "profile/profile_services.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/native_call_handler.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"
#include "core/ui/screen_transitions.hpp"
#include "ui/picture_placeholder.hpp"

namespace Varnelo::ProfileSetting {

using Localization::LocalizationSystem;
using Network::MyLogger;
using Utils::GameEvents;
using Utils::NativeScreen;
using Utils::Screens;
using Utils::UniversalConstants;

namespace {

bool WaitingInLobby() { return UniversalConstants::CurrentScreen == Screens::LobbyWaitScreen; }

// Without a current event hub no dialog appears and onYes is dropped, so a caller must not count
// on it running.
void Ask(const char* messageKey, const char* titleKey, std::function<void()> onYes, bool destructive = false) {
  auto* hub = GameEvents::Current();
  if (!hub) return;
  const std::string message = LocalizationSystem::GetLocalizedValue(messageKey);
  const std::string title = LocalizationSystem::GetLocalizedValue(titleKey);
  if (destructive) {
    hub->ShowDestructiveDialogWithAction(message, title, std::move(onYes));
  } else {
    hub->ShowMessageDialogWithAction(message, title, std::move(onYes));
  }
}

}  // namespace

// ---- ProfileSettingHandler

void ProfileSettingHandler::start() {
  if (_backButton) _backButton->on_click.add_listener([this] { OnClickBackButton(); });
  if (_logoutBtn) _logoutBtn->on_click.add_listener([this] { OnClickLogOutButton(); });
  if (_deleteUserAccount) _deleteUserAccount->on_click.add_listener([this] { OnclickDeleteAccountBtn(); });
  if (_changeUserAvatar) _changeUserAvatar->on_click.add_listener([this] { OnClickChangeUserAvatar(); });
  if (_changeUserName) _changeUserName->on_click.add_listener([this] { OnClickChangeUserName(); });
}

void ProfileSettingHandler::update() {
  // The avatar arrives from the server some time after the panel starts.
  const auto& avatar = UniversalConstants::userAvatarTexture;
  // Polled each frame. The PlaceholderOf test keeps the initials from being requested again once
  // they are there, and the texture comparison below lets the swap run only when the shared avatar
  // differs from the one on show.
  if (_userAvatar && !avatar && !Utils::PlaceholderOf(*_userAvatar)) {
    Utils::ShowAvatarPlaceholder(*_userAvatar, UniversalConstants::PlayerName());
  } else if (_userAvatar && avatar && _userAvatar->texture != avatar) {
    Utils::HidePicturePlaceholder(*_userAvatar);
    _userAvatar->texture = avatar;
    _userAvatar->color = engine::Color::white();
    if (auto* placeholder = _userAvatar->node().find_child("Placeholder")) placeholder->set_active(false);
  }
}

// The back key entry and the countdown subscription last only while the panel is enabled;
// on_disable releases both, so a hidden panel reacts to neither.
void ProfileSettingHandler::on_enable() {
  _backEntry = Utils::BackKeyStack::Push([this] { OnClickBackButton(); });
  if (auto* hub = GameEvents::Current())
    _onCountdown = hub->OnLobbyCountdown.Add([this](std::chrono::milliseconds left) { HandleLobbyTime(left); });
}

void ProfileSettingHandler::on_disable() {
  _onCountdown.Reset();
  _backEntry.Reset();
}

void ProfileSettingHandler::on_destroy() {
  _backEntry.Reset();
  // The delayed hand-over captures this, so it must not outlive the component.
  _delayed.kill();
  UniversalConstants::IsProfileSettingActive = false;
}

void ProfileSettingHandler::HandleLobbyTime(std::chrono::milliseconds timeToStart) {
  if (!UniversalConstants::IsProfileSettingActive || !WaitingInLobby()) return;
  // Dividing by 1000.0 keeps the fraction: 5999 ms is 5.999 and closes the panel, while exactly
  // 6000 ms does not.
  if (static_cast<double>(timeToStart.count()) / 1000.0 < kCloseBeforeStartSeconds) OnClickBackButton();
}

void ProfileSettingHandler::OnClickBackButton() {
  // Released at once rather than in on_disable, since the panel may still be active while its
  // transition runs. Clearing the flag likewise makes HandleLobbyTime ignore further ticks in that
  // time.
  _backEntry.Reset();
  UniversalConstants::IsProfileSettingActive = false;
  if (auto* transition = get_component<Utils::ScreenTransistions>()) {
    transition->HideScreen(Utils::Action{}, engine::Ease::Linear);
  } else {
    node().set_active(false);
  }
}

// Waits twice, for the player's answer and then for the server's reply, and checks the weak
// reference after each before touching the panel.
void ProfileSettingHandler::AccountAction(const char* messageKey, const char* titleKey, bool deleteAccount) {
  auto weak = weak_from_this();
  Ask(messageKey, titleKey, [this, weak, deleteAccount] {
    if (weak.expired()) return;
    // Tested when the player says yes, not when the dialog opens, because the screen may have
    // changed in between. The leave is raised before the account call and does not depend on its
    // result.
    if (WaitingInLobby())
      if (auto* hub = GameEvents::Current()) hub->LeaveGame();
    auto done = [this, weak, deleteAccount](bool success) {
      // Refused: the endpoint's own toast has told the player; the panel stays.
      if (!success || weak.expired()) return;
      MyLogger::Log(deleteAccount ? "Delete User Account -------------------" : "LogOut User Account------------- ");
      SetNativeScreenAndUnload(deleteAccount ? NativeScreen::DELETE_ACCOUNT : NativeScreen::LOGOUT);
    };
    ProfileServices& services = ProfileServices::Current();
    if (deleteAccount) {
      services.DeleteUserAccount(done);
    } else {
      services.LogoutUser(done);
    }
  }, deleteAccount);
}

void ProfileSettingHandler::OnClickLogOutButton() { AccountAction("logOutMessage", "logOutTitle", false); }

void ProfileSettingHandler::OnclickDeleteAccountBtn() {
  AccountAction("_deleteAccountMessage", "_deleteAccountTitle", true);
}

// logLine is kept as a bare pointer until the delay has run, so it must point to text that lives
// that long; both callers pass string literals.
void ProfileSettingHandler::EditInHost(const char* titleKey, const char* logLine, NativeScreen screen) {
  if (!WaitingInLobby()) {
    MyLogger::Log(logLine);
    SetNativeScreenAndUnload(screen);
    return;
  }
  auto weak = weak_from_this();
  Ask("leaveGameMessage", titleKey, [this, weak, logLine, screen] {
    if (weak.expired()) return;
    if (auto* hub = GameEvents::Current()) hub->LeaveGame();
    // The leave request goes out before the client unloads.
    _delayed.kill();
    // The handle is kept in a member so that a second yes can replace a pending hand-over, leaving
    // one at a time.
    _delayed = engine::tween::delayed_call(kHandOverDelay, [this, logLine, screen] {
      MyLogger::Log(logLine);
      SetNativeScreenAndUnload(screen);
    });
    _delayed.set_link(&node());
  });
}

void ProfileSettingHandler::OnClickChangeUserAvatar() {
  EditInHost("changeAvatarTitle", "Change  User Avatar----------------------- ", NativeScreen::AVATAR_EDIT);
}

void ProfileSettingHandler::OnClickChangeUserName() {
  EditInHost("changeUserNameTitle", "Change User Name ----------------------- ", NativeScreen::USERNAME_EDIT);
}

void ProfileSettingHandler::SetNativeScreenAndUnload(NativeScreen screen) {
  MyLogger::Log(" Native call----------------- ");
  UniversalConstants::IsProfileSettingActive = false;
  Utils::NativeCallHandler::SetNativeScreenAndUnload(screen);
}

// ---- WebLinkOpener

std::string WebLinkOpener::DefaultJoinPage() {
  // The lambda runs once, on the first call, and its result is kept for the rest of the run. That
  // includes the built-in page, so a failed read is not tried again.
  static const std::string page = [] {
    const std::string builtIn = "https://varnelo.example/join";
    std::string text, error;
    if (!Localization::ReadAsset("config/links.json", text, error)) {
      MyLogger::LogWarning("Links: " + error);
      return builtIn;
    }
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so ends at the warning and the built-in page.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_object() && doc.contains("defaultJoinPage") && doc["defaultJoinPage"].is_string())
      return doc["defaultJoinPage"].get<std::string>();
    MyLogger::LogWarning("Links: config/links.json has no defaultJoinPage text");
    return builtIn;
  }();
  return page;
}

void WebLinkOpener::start() {
  // A record without pwaURL gives an empty address, which OpenWebAppInBrowser replaces with the
  // join page.
  if (const auto& id = UniversalConstants::UserIdentifier()) webAppUrl = id->pwaURL.value_or("");
  if (_makeMoneyBTN) _makeMoneyBTN->on_click.add_listener([this] { OnclickMakeMoneyBTN(); });
}

void WebLinkOpener::OnclickMakeMoneyBTN() {
  if (!WaitingInLobby()) {
    OpenWebAppInBrowser();
    return;
  }
  auto weak = weak_from_this();
  Ask("makeMoneyMessage", "makeMoneyTitle", [this, weak] {
    if (weak.expired()) return;
    Utils::LoadingIndicatorLogo::Show("Redirecting", Utils::LoadingReason::LeavingLobby);
    ProfileServices& services = ProfileServices::Current();
    Utils::GameStatusSO& status = Utils::GameStatusSO::Shared();
    // The exit call gets less time than the countdown has left, and the fraction is cut off first:
    // 20.7 seconds left gives 20 - 3 = 17.
    const int seconds = static_cast<int>(services.LobbyRemainingSeconds()) - kExitMarginSeconds;
    services.ExitLobby(status.LobbyId.Get(), UniversalConstants::PlayerId(),
                       [this, weak](bool success) {
                         if (success && !weak.expired()) {
                           Utils::GameStatusSO& s = Utils::GameStatusSO::Shared();
                           // The game state and lobby id are cleared before the lobby list and
                           // screen are asked for, so neither starts from the lobby just left.
                           s.CurrentGameState = Utils::GameState::NONE;
                           s.LobbyId = "";
                           ProfileServices& svc = ProfileServices::Current();
                           svc.GetActiveLobbies();
                           svc.ShowLobbyScreen();
                           OpenWebAppInBrowser();
                         }
                         // Outside the success test and free of this, so the indicator goes away
                         // after a refusal too, or when the button is already gone. The reason
                         // matches the one given to Show.
                         Utils::LoadingIndicatorLogo::Hide(Utils::LoadingReason::LeavingLobby);
                       },
                       seconds);
  });
}

void WebLinkOpener::OpenWebAppInBrowser() {
  // Works on a copy, so the fallback page does not overwrite webAppUrl.
  std::string address = webAppUrl;
  if (address.empty()) {
    MyLogger::Log("Wrong Link " + address);
    address = DefaultJoinPage();
  }
  if (!ProfileServices::Current().OpenUrl(address)) MyLogger::LogWarning("The web app could not be opened: " + address);
}

}  // namespace Varnelo::ProfileSetting
