/*
 * Runs the lobby's sliding side menu and the actions behind its buttons. start wires the buttons
 * and puts the menu in its closed state; from then on ToggleBurgerMenuState is the one path that
 * opens or closes it, refreshing the contents before it slides in. update polls for what arrives
 * or changes elsewhere: the Escape key, the profile screen and the avatar picture. Flags in
 * UniversalConstants tell the rest of the client that the menu, the rules or the profile settings
 * are open, so they have to change together with the panels.
 */
#include "ui/burger_menu.hpp"

#include <cmath>
#include <cstdio>

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "core/logger/my_logger.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/native_call_handler.hpp"
#include "session/universal_constants.hpp"
#include "session/user_prefs.hpp"
#include "ui/audio_manager.hpp"
#include "ui/icons.hpp"
#include "ui/picture_placeholder.hpp"
#include "core/ui/loading_indicator.hpp"
#include "core/ui/screen_transitions.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Utils {

namespace tw = engine::tween;
using engine::Vec2;
using Network::MyLogger;

// Works on the rounded digits, placing a comma wherever a multiple of three digits remains before
// the point. 1234567.5 becomes 1234567.50 with the point at index 7, so commas go in before
// indexes 1 and 4, giving $1,234,567.50.
std::string BurgerMenu::FormatBalance(double amount) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.2f", std::abs(amount));
  const std::string plain(digits);
  const std::size_t point = plain.find('.');
  std::string grouped;
  for (std::size_t i = 0; i < point; ++i) {
    if (i > 0 && (point - i) % 3 == 0) grouped += ',';
    grouped += plain[i];
  }
  grouped += plain.substr(point);
  // A balance that rounds to zero shows no sign.
  const bool negative = amount < 0 && plain.find_first_not_of("0.") != std::string::npos;
  // The sign goes before the dollar: -1234.5 gives -$1,234.50, while -0.004 rounds to 0.00 and
  // gives $0.00.
  return (negative ? "-$" : "$") + grouped;
}

void BurgerMenu::awake() {
  // The closed panel rests just off the right edge, whatever its width.
  if (_burgerMenuPanel) _planePositionInitial = {_burgerMenuPanel->size().x, 0};
}

// The guest state is read once here, and the avatar's handler consults that copy at each tap. Each
// widget is tested first, so a layout may leave any of them out.
void BurgerMenu::start() {
  IsGuestUser = UniversalConstants::IsGuest();
  if (_toogleButton) _toogleButton->on_click.add_listener([this] { ToggleBurgerMenuState(!_openBurgerMenu); });
  if (_burgerMenuBack) _burgerMenuBack->on_click.add_listener([this] { CloseBurgerMenu(); });
  if (LogoLable_Guest) LogoLable_Guest->on_click.add_listener([this] { GuestToOnboarding(); });
  if (_userAvatar) {
    _userAvatar->on_click.add_listener([this] {
      if (IsGuestUser) {
        GuestToOnboarding();
      } else {
        OnClickProfileSettingButton();
      }
    });
  }
  if (_walletButton) _walletButton->on_click.add_listener([this] { OpenNativeWallet(); });
  if (_bonusButton) _bonusButton->on_click.add_listener([this] { OpenNativeBonuses(); });
  if (_backOfficeButton) _backOfficeButton->on_click.add_listener([this] { OpenNativeBackOffice(); });
  if (_creatorButton) _creatorButton->on_click.add_listener([this] { OpenNativeCreator(); });
  if (_rulesButton) _rulesButton->on_click.add_listener([this] { OpenOfficialRules(); });
  if (_profileButton) _profileButton->on_click.add_listener([this] { OnClickProfileSettingButton(); });
  if (_soundButton) _soundButton->on_click.add_listener([this] { ToggleSound(); });
  // Sets the closed state without animation: panel off to the right, shade fully clear, both
  // inactive. Being inactive also keeps the invisible shade from catching taps.
  if (_burgerMenuPanel) {
    _planePositionInitial = {_burgerMenuPanel->size().x, 0};
    _burgerMenuPanel->set_anchored_position(_planePositionInitial);
    _burgerMenuPanel->set_active(false);
  }
  if (_burgerMenuBack) {
    _burgerMenuBack->node().set_group_opacity(0);
    _burgerMenuBack->node().set_active(false);
  }
  UpdateBurgerMenuNav();
  UpdateSoundSwitch();
}

void BurgerMenu::update() {
  const engine::Input& input = engine().input();
  // Closing clears IsBurgerActive at once, so a key held over several frames does not restart the
  // closing animation on each of them.
  if (UniversalConstants::IsBurgerActive &&
      (input.key_down(engine::Key::Escape) || input.key_held(engine::Key::Escape)))
    CloseBurgerMenu();
  // Opening or closing the profile settings does not call this menu, so the button's visibility is
  // worked out again each frame on the screens that have one.
  if (_backBtnActive && _backButton) _backButton->set_active(!UniversalConstants::IsProfileSettingActive);
  // The avatar arrives from the server some time after the menu starts.
  const auto& avatar = UniversalConstants::userAvatarTexture;
  // Testing for an existing placeholder keeps this from making a new one every frame while the
  // picture is missing.
  if (_userAvatarImage && !avatar && !PlaceholderOf(*_userAvatarImage)) {
    ShowAvatarPlaceholder(*_userAvatarImage, UniversalConstants::PlayerName());
  } else if (_userAvatarImage && avatar && _userAvatarImage->texture != avatar) {
    // Runs once for each new picture, because the texture then matches the shared one. White
    // removes any tint left on the image.
    HidePicturePlaceholder(*_userAvatarImage);
    _userAvatarImage->texture = avatar;
    _userAvatarImage->color = engine::Color::white();
    if (auto* placeholder = _userAvatarImage->node().find_child("Placeholder")) placeholder->set_active(false);
  }
}

void BurgerMenu::on_destroy() {
  _anim.kill();
  _delayed.kill();
  // The flag is shared, so a menu that is destroyed while closed must leave it alone: another menu
  // may have set it.
  if (_openBurgerMenu) UniversalConstants::IsBurgerActive = false;
}

// The open state flips at once, before anything moves, so a tap during the slide reverses it. The
// tweens are given only their end values and set off from wherever the pieces are at that moment.
void BurgerMenu::ToggleBurgerMenuState(bool doOpen) {
  MyLogger::Log("Hello");
  _openBurgerMenu = doOpen;
  // An animation left running would compete for the same nodes, and a closing one would at its end
  // hide a panel that had just been reopened.
  _anim.kill();
  _anim = tw::sequence();
  _anim.set_link(&node());
  const float t = _toogleSpeed;
  if (doOpen) {
    // Balances, screen or sound setting may have changed while the menu was closed, so the
    // contents are refreshed before they come into view.
    UpdateWallet();
    UpdateBurgerMenuNav();
    UpdateSoundSwitch();
    if (_burgerMenuPanel) {
      // The panel and the shade are activated before their tweens, so the whole movement can be
      // seen.
      _burgerMenuPanel->set_active(true);
      _anim.join(tw::anchor_pos(_burgerMenuPanel, {EdgeInset(), 0}, t).set_ease(_animEaseOut));
    }
    if (_burgerMenuBack) {
      _burgerMenuBack->node().set_active(true);
      _anim.join(tw::fade(&_burgerMenuBack->node(), 1, t).set_ease(_animEaseOut));
    }
    if (_lineCenterToogleButton) {
      _anim.join(tw::rotate(_lineCenterToogleButton, _lineCenterRotationFinal, t).set_ease(_animEaseOut));
      _anim.join(tw::size_delta(_lineCenterToogleButton, _lineCenterSizeFinal, t).set_ease(_animEaseOut));
    }
    if (_topBottomLineContain)
      _anim.join(tw::size_delta(_topBottomLineContain, _topBottomSizeFinal, t).set_ease(_animEaseOut));
    // The outer lines turn to 45 degrees and the centre one to -45, a right angle between them,
    // which makes the cross.
    for (engine::Node* line : {_lineTopToogleButton, _lineBottomToogleButton})
      if (line) _anim.join(tw::rotate(line, _lineTopRotationFinal, t).set_ease(_animEaseOut));
    if (_closeDisc) {
      _closeDisc->set_active(true);
      _anim.join(tw::fade(_closeDisc, 1, t).set_ease(_animEaseOut));
    }
    UniversalConstants::IsBurgerActive = true;
    // The wallet rows are laid out again once their new texts have been measured.
    start_task("LayoutWallet", [](BurgerMenu* self) -> engine::Task {
      // The menu comes in as a parameter because a coroutine keeps its parameters across the wait,
      // whereas captures would be lost with the temporary lambda.
      co_await engine::next_frame();
      self->LayoutWallet();
    }(this));
    return;
  }
  if (_burgerMenuPanel) {
    engine::Node* panel = _burgerMenuPanel;
    // The edge inset is added so that the panel also clears the margin beside the column: 600 wide
    // with an inset of 40, it slides from 40 to 640. It is deactivated only once the slide is
    // over.
    _anim.join(tw::anchor_pos(panel, _planePositionInitial + engine::Vec2{EdgeInset(), 0}, t)
                   .set_ease(_animEaseIn)
                   .on_complete([panel] { panel->set_active(false); }));
  }
  if (_burgerMenuBack) {
    engine::Node* shade = &_burgerMenuBack->node();
    _anim.join(tw::fade(shade, 0, t).set_ease(engine::Ease::InFlash).on_complete([shade] { shade->set_active(false); }));
  }
  for (engine::Node* line : {_lineTopToogleButton, _lineCenterToogleButton, _lineBottomToogleButton})
    if (line) _anim.join(tw::rotate(line, 0, t).set_ease(_animEaseIn));
  if (_lineCenterToogleButton)
    _anim.join(tw::size_delta(_lineCenterToogleButton, _lineCenterSizeInitial, t).set_ease(_animEaseIn));
  if (_topBottomLineContain)
    _anim.join(tw::size_delta(_topBottomLineContain, _topBottomSizeInitial, t).set_ease(_animEaseIn));
  if (engine::Node* disc = _closeDisc)
    _anim.join(tw::fade(disc, 0, t).set_ease(_animEaseIn).on_complete([disc] { disc->set_active(false); }));
  UniversalConstants::IsBurgerActive = false;
}

// The root keeps the screens in the content column; the sheet reaches past the column's margin
// to the screen's right edge, as a side sheet does.
float BurgerMenu::EdgeInset() const {
  // The inset applies only when the panel sits directly under this node and this node follows the
  // safe area. In other layouts the column's margin does not shift the panel, so there is nothing
  // to make up.
  if (!_burgerMenuPanel || _burgerMenuPanel->parent() != &node() || !node().follows_safe_area()) return 0;
  return engine().layout_insets().right;
}

void BurgerMenu::LayoutWallet() {
  if (!_walletParentRef) return;
  // Each row keeps its label left and its amount right; nothing to measure beyond the rows.
  for (std::size_t i = 0; i < _walletParentRef->child_count(); ++i) {
    // Rows are stacked by index times their own height, so they need equal heights: rows of 90
    // land at 0, -90 and -180.
    engine::Node* row = _walletParentRef->child(i);
    row->set_anchored_position({0, -static_cast<float>(i) * row->size().y});
  }
}

// The guest header needs both a guest and the locked free wallet feature. Call this after changing
// CurrentScreen, since update relies on the _backBtnActive worked out here and does not look at
// the screen itself.
void BurgerMenu::UpdateBurgerMenuNav() {
  const bool guestHeader = IsGuestUser && UniversalConstants::IsLockedFreeWalletEnabled();
  if (LogoLable) LogoLable->set_active(!guestHeader);
  if (LogoLable_Guest) LogoLable_Guest->node().set_active(guestHeader);
  _backBtnActive = CurrentScreen == Screens::CategorySelectionScreen || CurrentScreen == Screens::GameEndRewardScreen;
  if (_backButton) _backButton->set_active(_backBtnActive && !UniversalConstants::IsProfileSettingActive);
}

void BurgerMenu::UpdateWallet() {
  const GameStatusSO& status = GameStatusSO::Shared();
  if (_balanceTxt) _balanceTxt->text = FormatBalance(status.WalletBalance);
  if (_lockedBalanceTxt) _lockedBalanceTxt->text = FormatBalance(status.LockedBalance);
  if (_freeBalanceTxt) _freeBalanceTxt->text = FormatBalance(status.FreeBalance);
}

void BurgerMenu::SetNativeScreenAndUnload(NativeScreen screen) { NativeCallHandler::SetNativeScreenAndUnload(screen); }

// As in the other hand-overs from the menu, closing comes first so that IsBurgerActive is already
// cleared when the host's screen is requested.
void BurgerMenu::OpenNativeWallet() {
  CloseBurgerMenu();
  SetNativeScreenAndUnload(NativeScreen::WALLET);
}

void BurgerMenu::OpenNativeBonuses() {
  CloseBurgerMenu();
  SetNativeScreenAndUnload(NativeScreen::BONUS);
}

void BurgerMenu::OpenNativeBackOffice() {
  CloseBurgerMenu();
  SetNativeScreenAndUnload(NativeScreen::BACKOFFICE);
}

void BurgerMenu::OpenNativeCreator() {
  CloseBurgerMenu();
  SetNativeScreenAndUnload(NativeScreen::CREATOR);
}

void BurgerMenu::UnloadToOnboarding() { SetNativeScreenAndUnload(NativeScreen::ONBOARDING); }

// The loading indicator covers the one-second wait before the hand-over. A guest in the waiting
// room leaves the game first; from other screens there is no game to leave through the hub.
void BurgerMenu::GuestToOnboarding() {
  LoadingIndicatorLogo::Show("Redirecting...", LoadingReason::HostHandOver);
  if (CurrentScreen == Screens::LobbyWaitScreen)
    if (auto* hub = GameEvents::Current()) hub->LeaveGame();
  // A second tap restarts the wait, so only one redirect is sent.
  _delayed.kill();
  _delayed = tw::delayed_call(kGuestRedirectDelay, [this] { UnloadToOnboarding(); });
  _delayed.set_link(&node());
}

void BurgerMenu::OpenOfficialRules() {
  UniversalConstants::IsRulesActive = true;
  if (!_officialRulesPanel) {
    MyLogger::LogWarning("BurgerMenu: no official rules panel to show");
    return;
  }
  _officialRulesPanel->ShowScreen(Action{}, _toogleSpeed, engine::Ease::Linear);
}

void BurgerMenu::CloseOfficialRules() {
  UniversalConstants::IsRulesActive = false;
  if (_officialRulesPanel) _officialRulesPanel->HideScreen(Action{}, engine::Ease::Linear);
}

// Setting the flag also makes update hide the back button. If the menu is open, the panel is given
// the 0.5 second closing time as its delay, so that it follows the slide; otherwise it gets none.
void BurgerMenu::OnClickProfileSettingButton() {
  if (auto* hub = GameEvents::Current()) hub->OnClickProfileSettingActiveBTN();
  UniversalConstants::IsProfileSettingActive = true;
  float delay = 0;
  if (_openBurgerMenu) {
    CloseBurgerMenu();
    delay = _toogleSpeed;
  }
  if (_profileSettingPanel) _profileSettingPanel->ShowScreen(Action{}, delay, engine::Ease::Linear);
}

// Going through the audio component also stops or resumes what is playing. Without one only the
// preference changes, and the switch is then redrawn from it in both cases.
void BurgerMenu::ToggleSound() {
  const bool on = !UserPrefs::SoundActive;
  if (auto* audio = AudioManagerBase::Instance()) {
    audio->SetSoundActive(on);
  } else {
    UserPrefs::StoreSoundActive(on);
  }
  UpdateSoundSwitch();
}

void BurgerMenu::UpdateSoundSwitch() {
  if (_soundIcon) _soundIcon->text = std::string(UserPrefs::SoundActive ? Icons::SoundOn : Icons::SoundOff);
  const UiStyle& style = UiStyle::Current();
  if (_soundTrack) _soundTrack->color = UserPrefs::SoundActive ? style.primary : style.secondary;
  if (_soundKnob) {
    // Distance from the pill's centre to the knob's resting place, leaving 8 units at the end. A
    // pill of 100 and a knob of 30 give 27, so the knob sits at 27 when on and at -27 when off.
    const float travel = (_soundKnob->parent()->size().x - _soundKnob->size().x) / 2 - 8;
    _soundKnob->set_anchored_position({UserPrefs::SoundActive ? travel : -travel, 0});
  }
}

}  // namespace Varnelo::Utils
