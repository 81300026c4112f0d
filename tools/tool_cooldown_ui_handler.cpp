/*
 * Draws the tools panel: slot items counting down on real time, the credit balance, the refresh
 * price and the slide in and out. UpdateData is where a record enters; it passes remaining
 * milliseconds by index through the pillars to their items, then prices the refresh from the slot
 * times themselves. ShowUI and HideUi share one motion handle, so starting one cancels the other.
 * IsActive is static, shared by all panels, and items read it to choose between fading a badge and
 * hiding it at once.
 */
#include "tools/tool_cooldown_ui_handler.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "core/logger/my_logger.hpp"
#include "core/ui/screen_transitions.hpp"

namespace GameToolsEditor {

namespace tw = engine::tween;
using engine::Ease;
using Varnelo::Network::MyLogger;

namespace {
// The two ends of the background's vertical move: ShowUI runs from down to up, HideUi from up to
// down.
constexpr float kBackgroundDown = -132;
constexpr float kBackgroundUp = 200;
}  // namespace

// ---- one slot

void ToolItem::UpdateToolItem(std::int64_t _cooldownRemainTime, std::int64_t maxCooldownDuration) {
  _maxCooldownDuration = maxCooldownDuration;
  // An earlier fill would go on writing fill_amount over the value set below.
  _fill.kill();
  _cooling = _cooldownRemainTime != 0;
  // Kept as a moment in real time, so the text counts down without new data: 90000 ms received at
  // 12 s gives an end at 102 s.
  _endsAt = engine().time().realtime_since_startup + static_cast<double>(std::max<std::int64_t>(0, _cooldownRemainTime)) / 1000.0;
  if (_remainingText) _remainingText->node().set_active(_cooling);
  ShowRemaining();
  if (_cooldownRemainTime == 0) {
    if (_toolCooldownProgressImg) _toolCooldownProgressImg->fill_amount = 1;
    if (_toolAvailableImg) {
      _badge.kill();
      _toolAvailableImg->set_active(true);
      _badge = tw::fade(_toolAvailableImg, 1, kBadgeFade);
    }
    return;
  }
  if (_toolAvailableImg) {
    _badge.kill();
    // Only a badge visible on a fully open panel fades, and its node stays active until the fade
    // completes. Otherwise opacity drops to 0 at once, so a later fade-in starts from transparent.
    if (ToolCooldownUIHandler::IsActive && _toolAvailableImg->active_self()) {
      engine::Node* badge = _toolAvailableImg;
      _badge = tw::fade(badge, 0, kBadgeFade).on_complete([badge] { badge->set_active(false); });
    } else {
      _toolAvailableImg->set_group_opacity(0);
      _toolAvailableImg->set_active(false);
    }
  }
  if (!_toolCooldownProgressImg) return;
  // A zero duration would divide by zero: such a slot shows as just started.
  const float startAt =
      _maxCooldownDuration > 0
          ? 1.0f - static_cast<float>(static_cast<double>(_cooldownRemainTime) / static_cast<double>(_maxCooldownDuration))
          : 0.0f;
  // With 30000 ms left of 120000 the fill starts at 0.75. In a hidden hierarchy it stays there
  // until the next UpdateToolItem call.
  if (_toolCooldownProgressImg->node().active_in_hierarchy()) {
    _toolCooldownProgressImg->fill_amount = startAt;
    // Integer division drops the part second: 30500 ms gives 30, plus the overrun a tween of 40
    // seconds.
    const float seconds = static_cast<float>(_cooldownRemainTime / 1000) + kFillOverrun;
    _fill = tw::fill_amount(_toolCooldownProgressImg, 1, std::max(0.0f, seconds));
  } else {
    _toolCooldownProgressImg->fill_amount = startAt;
  }
}

void ToolItem::update() {
  if (_cooling) ShowRemaining();
}

void ToolItem::ShowRemaining() {
  if (!_remainingText || !_cooling) return;
  // Clamped at zero, so after the end the text holds 0:00 until new data arrives.
  const double left = std::max(0.0, _endsAt - engine().time().realtime_since_startup);
  // Whole seconds rounded up, so the last second reads 0:01 until the slot is free.
  const auto seconds = static_cast<std::int64_t>(std::ceil(left));
  // A frame when the shown second turns: an idle window sleeps until then.
  if (seconds > 0) engine().wake_at_realtime(_endsAt - static_cast<double>(seconds - 1));
  // With 65.2 s left, seconds is 66 and the text reads 1:06; the wake-up is set for 65 s before
  // the end, 0.2 s from now.
  const std::int64_t s = seconds % 60;
  _remainingText->text = std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

// Stops at the shorter of the two lists. Items without a time keep what they show, so an empty
// list changes nothing.
void ToolItemPillar::UpdateToolsCooldown(const std::vector<std::int64_t>& cooldownTime, std::int64_t cooldownTimeDuration) {
  for (std::size_t i = 0; i < cooldownTime.size() && i < _toolItems.size(); ++i)
    if (_toolItems[i]) _toolItems[i]->UpdateToolItem(cooldownTime[i], cooldownTimeDuration);
}

// ---- the panel

void ToolCooldownUIHandler::start() { start_task("BindButtons", BindButtons()); }

// The refresh button is not bound here: ToolCooldownHandler adds that listener when it builds the
// panel.
engine::Task ToolCooldownUIHandler::BindButtons() {
  co_await engine::next_frame();
  if (_closeButton) _closeButton->on_click.add_listener([this] { HideUi(); });
  if (_openRefreshToolConfirmPanel) _openRefreshToolConfirmPanel->on_click.add_listener([this] { ShowRefreshToolConfirmPanel(); });
  if (_closeRefreshToolConfirmPanel) _closeRefreshToolConfirmPanel->on_click.add_listener([this] { HideRefreshToolPanel(); });
}

void ToolCooldownUIHandler::on_disable() {
  _backEntry.Reset();
  _confirmBackEntry.Reset();
  // Under a hidden panel no fade would run: the confirmation goes at once.
  if (IsConfirmPanelShown()) {
    _refreshToolConfirmPanel->node().set_group_opacity(0);
    _refreshToolConfirmPanel->node().set_active(false);
  }
}

float ToolCooldownUIHandler::ScreenHeight() const { return engine().canvas_size().y; }

void ToolCooldownUIHandler::ShowUI() {
  node().set_active(true);
  _backEntry = Varnelo::Utils::BackKeyStack::Push([this] { HideUi(); });
  _motion.kill();
  _motion = tw::sequence();
  _motion.set_link(&node());
  if (_panel) _motion.append(tw::anchor_pos_y(_panel, 0, 0.6f).set_ease(Ease::Linear));
  // Runs once the panel has slid in: the background rises from its fixed start, the close button
  // appears, and only then does IsActive turn true.
  _motion.append_callback([this] {
    if (_background) {
      _background->set_anchored_position({_background->anchored_position().x, kBackgroundDown});
      tw::anchor_pos_y(_background, kBackgroundUp, 0.15f);
    }
    if (_closeButton) {
      _closeButton->node().set_active(true);
      if (auto* image = _closeButton->get_component<engine::Image>()) tw::fade(image, 1, 0.1f);
    }
    IsActive = true;
  });
}

void ToolCooldownUIHandler::HideUi() {
  MyLogger::Log("Hide call");
  // Both back entries go before the motion starts, so the back key cannot call into a panel that
  // is already closing.
  _backEntry.Reset();
  _confirmBackEntry.Reset();
  _motion.kill();
  if (_closeButton)
    if (auto* image = _closeButton->get_component<engine::Image>()) tw::fade(image, 0, 0.1f);
  _motion = tw::sequence();
  _motion.set_link(&node());
  if (_background) {
    _background->set_anchored_position({_background->anchored_position().x, kBackgroundUp});
    _motion.append(tw::anchor_pos_y(_background, kBackgroundDown, 0.1f).set_ease(Ease::Linear));
  }
  // Ends one canvas height down, the same resting place BuildToolsPanel gives a new panel.
  if (_panel) _motion.append(tw::anchor_pos_y(_panel, -ScreenHeight(), 0.5f));
  _motion.append_callback([this] {
    if (_closeButton) _closeButton->node().set_active(true);
    IsActive = false;
    // Comes last, since the node has to stay active for the closing motion to be seen.
    node().set_active(false);
  });
}

bool ToolCooldownUIHandler::IsConfirmPanelShown() const {
  return _refreshToolConfirmPanel && _refreshToolConfirmPanel->node().active_self() && _refreshToolConfirmPanel->IsShown();
}

void ToolCooldownUIHandler::ShowRefreshToolConfirmPanel() {
  if (!_refreshToolConfirmPanel) return;
  _refreshToolConfirmPanel->ShowScreen({}, 0, Ease::Linear);
  // A separate entry from the panel's own, so that going back here closes just the confirmation.
  _confirmBackEntry = Varnelo::Utils::BackKeyStack::Push([this] { HideRefreshToolPanel(); });
}

void ToolCooldownUIHandler::HideRefreshToolPanel() {
  _confirmBackEntry.Reset();
  if (_refreshToolConfirmPanel) _refreshToolConfirmPanel->HideScreen({}, Ease::Linear);
}

void ToolCooldownUIHandler::UpdateCredit(std::int64_t credit) {
  _userCredits = credit;
  if (_userCreditsText) _userCreditsText->text = std::to_string(credit);
}

void ToolCooldownUIHandler::UpdateData(const CreditAndToolCooldown& creditAndToolCooldown) {
  // Credits are updated even when the slot lists are missing; everything after the check below
  // then keeps its previous state.
  UpdateCredit(creditAndToolCooldown.credits);
  const auto& tools = creditAndToolCooldown.tools;
  if (!tools || !tools->pass || !tools->freeze || !tools->show) return;
  const std::vector<std::int64_t> none;
  auto feed = [&](const std::vector<ToolItemPillar*>& pillars, const auto& remain) {
    for (auto* pillar : pillars)
      if (pillar) pillar->UpdateToolsCooldown(remain ? *remain : none, creditAndToolCooldown.cooldownTimeDuration);
  };
  feed(_passToolItemPillars, tools->passRemainSeconds);
  feed(_freezeToolItemPillars, tools->freezeRemainSeconds);
  feed(_showToolItemPillars, tools->showRemainSeconds);

  // Counted from the slot times, not the remaining times, so the price is right even before
  // SetupTask has filled those.
  std::int64_t cooling = 0;
  for (const auto* list : {&*tools->pass, &*tools->freeze, &*tools->show})
    cooling += std::count_if(list->begin(), list->end(), [](std::int64_t t) { return t != -1; });
  // One credit per cooling slot, capped by the balance: 5 cooling with 3 credits costs 3. With no
  // credits the price is 0, which hides the button, while the note stays hidden too because slots
  // are still cooling. The clamp keeps a negative balance at 0 and the cast in range.
  const std::int64_t price = std::clamp<std::int64_t>(std::min(cooling, _userCredits), 0, INT32_MAX);
  _toolRefreshCreditRequired = static_cast<std::int32_t>(price);
  if (_openRefreshToolConfirmPanel) _openRefreshToolConfirmPanel->node().set_active(price > 0);
  if (_allReadyNote) _allReadyNote->set_active(cooling == 0);
  for (auto* text : _refreshAllToolButtonCreditTxt)
    if (text) text->text = std::to_string(price);
  // With nothing left to pay for, an open confirmation is closed as well.
  if (price == 0 && IsConfirmPanelShown()) HideRefreshToolPanel();
}

}  // namespace GameToolsEditor
