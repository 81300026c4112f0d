#pragma once
// The lobby's side menu: a three-line toggle in the corner slides the menu in from the right
// over a dark shade while its lines turn into a cross. The menu shows the wallet balances, hands
// over to the host's wallet, bonus, back-office and creator screens, opens the official rules and
// the profile settings, sends a guest to onboarding, switches the sound, and shows or hides the
// screen's back button for the lobby screen that is current.
#include <functional>
#include <string>
#include <string_view>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"
#include "engine/tween/ease.hpp"
#include "engine/tween/handle.hpp"
#include "session/game_types.hpp"
#include "session/native_screen.hpp"
#include "ui/text_binder.hpp"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace Varnelo::Utils {

class ScreenTransistions;

class BurgerMenu : public engine::Component {
 public:
  // Shared by every menu.
  static constexpr float _toogleSpeed = 0.5f;
  static constexpr engine::Ease _animEaseOut = engine::Ease::OutQuad;
  static constexpr engine::Ease _animEaseIn = engine::Ease::InQuad;
  static constexpr float _lineCenterRotationFinal = -45;
  static constexpr engine::Vec2 _lineCenterSizeFinal{63.5f, 3};
  static constexpr engine::Vec2 _topBottomSizeFinal{42.8f, 0};
  static constexpr float _lineTopRotationFinal = 45;
  static constexpr float _lineBottomRotationFinal = 45;
  static constexpr engine::Vec2 _lineCenterSizeInitial{66, 3};
  static constexpr engine::Vec2 _topBottomSizeInitial{66, 0};
  static constexpr float kGuestRedirectDelay = 1.0f;

  bool _openBurgerMenu = false;
  Screens CurrentScreen = Screens::LobbyScreen;
  bool IsGuestUser = false;
  bool _backBtnActive = false;
  engine::Vec2 _planePositionInitial{1125, 0};

  engine::Node* _burgerMenuPanel = nullptr;
  engine::Button* _burgerMenuBack = nullptr;  // the shade
  engine::Button* _toogleButton = nullptr;
  engine::Node* _lineTopToogleButton = nullptr;
  engine::Node* _lineCenterToogleButton = nullptr;
  engine::Node* _lineBottomToogleButton = nullptr;
  engine::Node* _topBottomLineContain = nullptr;
  engine::Node* _closeDisc = nullptr;  // behind the lines: shown open, so the cross is a round close button
  engine::Node* _walletParentRef = nullptr;
  engine::Text* _balanceTxt = nullptr;
  engine::Text* _lockedBalanceTxt = nullptr;
  engine::Text* _freeBalanceTxt = nullptr;
  engine::Node* LogoLable = nullptr;
  engine::Button* LogoLable_Guest = nullptr;
  engine::Node* _backButton = nullptr;
  ScreenTransistions* _officialRulesPanel = nullptr;
  ScreenTransistions* _profileSettingPanel = nullptr;
  engine::Button* _userAvatar = nullptr;
  engine::Image* _userAvatarImage = nullptr;
  engine::Button* _walletButton = nullptr;
  engine::Button* _bonusButton = nullptr;
  engine::Button* _backOfficeButton = nullptr;
  engine::Button* _creatorButton = nullptr;
  engine::Button* _rulesButton = nullptr;
  engine::Button* _profileButton = nullptr;
  engine::Button* _soundButton = nullptr;
  engine::Text* _soundIcon = nullptr;
  engine::Image* _soundTrack = nullptr;  // the switch's pill; its knob is its child
  engine::Node* _soundKnob = nullptr;

  static constexpr auto layout_fields() {
    using M = BurgerMenu;
    return std::tuple{engine::layout::field("_burgerMenuPanel", &M::_burgerMenuPanel),
                      engine::layout::field("_burgerMenuBack", &M::_burgerMenuBack),
                      engine::layout::field("_toogleButton", &M::_toogleButton),
                      engine::layout::field("_lineTopToogleButton", &M::_lineTopToogleButton),
                      engine::layout::field("_lineCenterToogleButton", &M::_lineCenterToogleButton),
                      engine::layout::field("_lineBottomToogleButton", &M::_lineBottomToogleButton),
                      engine::layout::field("_topBottomLineContain", &M::_topBottomLineContain),
                      engine::layout::field("_closeDisc", &M::_closeDisc),
                      engine::layout::field("_walletParentRef", &M::_walletParentRef),
                      engine::layout::field("_balanceTxt", &M::_balanceTxt),
                      engine::layout::field("_lockedBalanceTxt", &M::_lockedBalanceTxt),
                      engine::layout::field("_freeBalanceTxt", &M::_freeBalanceTxt),
                      engine::layout::field("LogoLable", &M::LogoLable),
                      engine::layout::field("LogoLable_Guest", &M::LogoLable_Guest),
                      engine::layout::field("_backButton", &M::_backButton),
                      engine::layout::field("_userAvatar", &M::_userAvatar),
                      engine::layout::field("_userAvatarImage", &M::_userAvatarImage),
                      engine::layout::field("_walletButton", &M::_walletButton),
                      engine::layout::field("_bonusButton", &M::_bonusButton),
                      engine::layout::field("_backOfficeButton", &M::_backOfficeButton),
                      engine::layout::field("_creatorButton", &M::_creatorButton),
                      engine::layout::field("_rulesButton", &M::_rulesButton),
                      engine::layout::field("_profileButton", &M::_profileButton),
                      engine::layout::field("_soundButton", &M::_soundButton),
                      engine::layout::field("_soundIcon", &M::_soundIcon),
                      engine::layout::field("_soundTrack", &M::_soundTrack),
                      engine::layout::field("_soundKnob", &M::_soundKnob)};
  }

  void ToggleBurgerMenuState(bool doOpen);
  void CloseBurgerMenu() { ToggleBurgerMenuState(false); }
  void UpdateBurgerMenuNav();
  void UpdateWallet();
  void OpenNativeWallet();
  void OpenNativeBonuses();
  void OpenNativeBackOffice();
  void OpenNativeCreator();
  void UnloadToOnboarding();
  void SetNativeScreenAndUnload(NativeScreen screen);
  void OpenOfficialRules();
  void CloseOfficialRules();
  void OnClickProfileSettingButton();
  // The sound switch: flips UserPrefs::SoundActive through the audio component and stores it.
  void ToggleSound();
  void UpdateSoundSwitch();

  bool IsAnimating() const { return _anim.is_active(); }
  // "$" and the amount with thousands separators and two decimals: 1234.5 -> "$1,234.50".
  static std::string FormatBalance(double amount);
  // How far past the content column the open sheet reaches to meet the screen's right edge (a
  // tablet's margin; 0 on a phone).
  float EdgeInset() const;

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void on_destroy() override;

 private:
  void GuestToOnboarding();
  void LayoutWallet();

  engine::SequenceHandle _anim;
  engine::SequenceHandle _delayed;
};

// The pieces the lobby hands to the menu; any left empty is made or skipped by the builder.
struct BurgerMenuOptions {
  TextBinder bindText;
  engine::Node* backButton = nullptr;               // the screen's back button; one is made if empty
  ScreenTransistions* officialRulesPanel = nullptr;  // the lobby's rules screen
  ScreenTransistions* profileSettingPanel = nullptr;
};

// The toggle, shade and panel (assets/ui/layouts/burger_menu.json) under `parent`, a full-screen
// node drawn above the lobby's screens; the BurgerMenu on their root, or null when that file is
// broken (its errors are logged).
BurgerMenu* BuildBurgerMenu(engine::Node* parent, const BurgerMenuOptions& options);

}  // namespace Varnelo::Utils
