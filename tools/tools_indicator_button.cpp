/*
 * Shows the credits and fades the tool dots by slot value. The first record to reach
 * UpdateCreditAndCooldownCTA lifts the touch blocker and fades out the loading veil; until then
 * on_enable puts the veil back up. The hub subscription that hides the button lasts from on_enable
 * to on_disable.
 */
#include "tools/tools_indicator_button.hpp"

#include <string>

#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "session/game_events.hpp"

namespace GameToolsEditor {

namespace tw = engine::tween;
using Varnelo::Utils::GameEvents;

void ToolsIndicatorButton::on_enable() {
  if (_dataLoadingImg && !_currentlyLoaded) {
    _dataLoadingImg->set_active(true);
    _dataLoadingImg->set_group_opacity(1);
  }
  if (auto* hub = GameEvents::Current()) _onProfileSetting = hub->OnProfileSettingActive.Add([this] { HideButton(); });
}

void ToolsIndicatorButton::on_disable() { _onProfileSetting.Reset(); }

void ToolsIndicatorButton::UpdateCreditAndCooldownCTA(const CreditAndToolCooldown& creditAndToolCooldown) {
  _currentlyLoaded = true;
  if (_touchBlocker) _touchBlocker->set_active(false);
  if (_dataLoadingImg && _dataLoadingImg->active_self()) {
    engine::Node* veil = _dataLoadingImg;
    // A second record during the fade finds the veil still active and restarts the fade.
    tw::kill(veil);
    tw::fade(veil, 0, 0.25f).on_complete([veil] { veil->set_active(false); });
  }
  UpdateCredit(creditAndToolCooldown.credits);
  const auto& tools = creditAndToolCooldown.tools;
  // Credits are already updated here; a record lacking any of the three lists leaves the dots as
  // they were.
  if (!tools || !tools->pass || !tools->freeze || !tools->show) return;
  auto dim = [](const std::vector<engine::Image*>& dots, const std::vector<std::int64_t>& slots) {
    // Slots {-1, 50} over three dots give opacities 1 and 0.2 and leave the third dot untouched.
    for (std::size_t i = 0; i < dots.size() && i < slots.size(); ++i)
      if (dots[i]) dots[i]->color.a = slots[i] == -1 ? 1.0f : kCoolingOpacity;
  };
  dim(_passIndicators, *tools->pass);
  dim(_freezeIndicators, *tools->freeze);
  dim(_showIndicators, *tools->show);
}

void ToolsIndicatorButton::UpdateCredit(std::int64_t credit) {
  _userCredits = credit;
  if (_userCreditTxt) _userCreditTxt->text = std::to_string(credit);
}

void ToolsIndicatorButton::ShowButton() { node().set_active(true); }

void ToolsIndicatorButton::HideButton() { node().set_active(false); }

}  // namespace GameToolsEditor
