/*
 * Keeps the accessibility preferences, the shared style and a settings row in step. A tap runs
 * Toggle, which stores the flipped preference, hands the style the whole set and redraws the row.
 * While enabled, the row also redraws on the style's change event. It keeps no state of its own:
 * on or off comes from UserPrefs, the colours from UiStyle.
 */
#include "profile/access_switch.hpp"

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "session/user_prefs.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::ProfileSetting {

using Utils::UiStyle;
using Utils::UserPrefs;

namespace {
Utils::AccessSettings StoredSettings() { return {UserPrefs::ColourSafe, UserPrefs::LargeText, UserPrefs::ReducedMotion}; }
}  // namespace

void AccessSwitch::ApplyStored(bool plainText) {
  UserPrefs::LoadAccess();
  Utils::AccessSettings settings = StoredSettings();
  // Only this local copy drops large text; the stored preference keeps its value.
  if (plainText) settings.largeText = false;
  UiStyle::SetAccess(settings);
}

bool AccessSwitch::IsOn() const {
  switch (kind) {
    case AccessKind::ColourSafe:
      return UserPrefs::ColourSafe;
    case AccessKind::LargeText:
      return UserPrefs::LargeText;
    case AccessKind::ReducedMotion:
      return UserPrefs::ReducedMotion;
  }
  return false;
}

void AccessSwitch::Toggle() {
  const bool on = !IsOn();
  switch (kind) {
    case AccessKind::ColourSafe:
      UserPrefs::StoreColourSafe(on);
      break;
    case AccessKind::LargeText:
      UserPrefs::StoreLargeText(on);
      break;
    case AccessKind::ReducedMotion:
      UserPrefs::StoreReducedMotion(on);
      break;
  }
  // Must follow the store: the settings and the look are both read from UserPrefs.
  UiStyle::SetAccess(StoredSettings());
  UpdateLook();
}

void AccessSwitch::start() {
  if (_button) _button->on_click.add_listener([this] { Toggle(); });
  UpdateLook();
}

void AccessSwitch::on_enable() {
  _styleChanged = UiStyle::Changed().Add([this](const UiStyle&) { UpdateLook(); });
  UpdateLook();
}

void AccessSwitch::on_disable() { _styleChanged.Reset(); }

void AccessSwitch::UpdateLook() {
  const UiStyle& style = UiStyle::Current();
  const bool on = IsOn();
  if (_track) _track->color = on ? style.primary : style.secondary;
  if (_knob && _knob->parent()) {
    // Half the free width less a margin of 8: a parent 100 wide and a knob 40 wide give 22, so the
    // knob sits at 22 or -22.
    const float travel = (_knob->parent()->size().x - _knob->size().x) / 2 - 8;
    _knob->set_anchored_position({on ? travel : -travel, 0});
  }
}

}  // namespace Varnelo::ProfileSetting
