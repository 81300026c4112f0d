#pragma once
// The tools panel that slides up from the bottom: one column per tool whose items show each
// slot's cooldown, the credit balance, and the refresh of every cooling slot, whose price is
// confirmed in a small panel first.
#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/task.hpp"
#include "engine/tween/handle.hpp"
#include "core/records/rest_records.hpp"
#include "ui/back_key.hpp"

namespace engine {
class Image;
class Text;
class Button;
}  // namespace engine

namespace Varnelo::Utils {
class ScreenTransistions;
}

namespace GameToolsEditor {

using Varnelo::Utils::CreditAndToolCooldown;

// One slot: a fill that grows to 1 as the cooldown ends, and the badge of an available slot.
class ToolItem : public engine::Component {
 public:
  static constexpr float kBadgeFade = 0.5f;
  // The fill runs on this long past the cooldown's end.
  static constexpr float kFillOverrun = 10.0f;

  engine::Image* _toolCooldownProgressImg = nullptr;
  engine::Node* _toolAvailableImg = nullptr;  // its own opacity group
  engine::Text* _remainingText = nullptr;     // the time left of a cooling slot, "m:ss"
  std::int64_t _maxCooldownDuration = 0;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("_toolCooldownProgressImg", &ToolItem::_toolCooldownProgressImg),
                      engine::layout::field("_toolAvailableImg", &ToolItem::_toolAvailableImg),
                      engine::layout::field("_remainingText", &ToolItem::_remainingText)};
  }

  void UpdateToolItem(std::int64_t _cooldownRemainTime, std::int64_t maxCooldownDuration);

 protected:
  void update() override;

 private:
  void ShowRemaining();

  engine::TweenHandle _fill, _badge;
  bool _cooling = false;
  double _endsAt = 0;  // real time since start-up
};

class ToolItemPillar : public engine::Component {
 public:
  std::vector<ToolItem*> _toolItems;

  void UpdateToolsCooldown(const std::vector<std::int64_t>& cooldownTime, std::int64_t cooldownTimeDuration);
};

class ToolCooldownUIHandler : public engine::Component {
 public:
  // The panel is fully open.
  static inline bool IsActive = false;

  engine::Text* _userCreditsText = nullptr;
  std::vector<ToolItemPillar*> _passToolItemPillars;
  std::vector<ToolItemPillar*> _freezeToolItemPillars;
  std::vector<ToolItemPillar*> _showToolItemPillars;
  Varnelo::Utils::ScreenTransistions* _refreshToolConfirmPanel = nullptr;
  engine::Button* _openRefreshToolConfirmPanel = nullptr;
  engine::Button* _closeRefreshToolConfirmPanel = nullptr;
  engine::Button* _refreshAllToolButton = nullptr;
  std::vector<engine::Text*> _refreshAllToolButtonCreditTxt;
  // Said where the refresh button would be while no slot is cooling.
  engine::Node* _allReadyNote = nullptr;
  engine::Button* _closeButton = nullptr;
  engine::Node* _background = nullptr;
  engine::Node* _panel = nullptr;
  std::int64_t _userCredits = 0;
  std::int32_t _toolRefreshCreditRequired = 0;
  static constexpr auto layout_fields() {
    using H = ToolCooldownUIHandler;
    return std::tuple{engine::layout::field("_userCreditsText", &H::_userCreditsText),
                      engine::layout::field("_refreshToolConfirmPanel", &H::_refreshToolConfirmPanel),
                      engine::layout::field("_openRefreshToolConfirmPanel", &H::_openRefreshToolConfirmPanel),
                      engine::layout::field("_closeRefreshToolConfirmPanel", &H::_closeRefreshToolConfirmPanel),
                      engine::layout::field("_refreshAllToolButton", &H::_refreshAllToolButton),
                      engine::layout::field("_closeButton", &H::_closeButton),
                      engine::layout::field("_background", &H::_background),
                      engine::layout::field("_panel", &H::_panel),
                      engine::layout::field("_passToolItemPillars", &H::_passToolItemPillars),
                      engine::layout::field("_freezeToolItemPillars", &H::_freezeToolItemPillars),
                      engine::layout::field("_showToolItemPillars", &H::_showToolItemPillars),
                      engine::layout::field("_refreshAllToolButtonCreditTxt", &H::_refreshAllToolButtonCreditTxt),
                      engine::layout::field("_allReadyNote", &H::_allReadyNote)};
  }

  engine::Button* OpenRefreshToolConfirmPanel() const { return _openRefreshToolConfirmPanel; }
  engine::Button* RefreshAllToolButton() const { return _refreshAllToolButton; }

  void UpdateData(const CreditAndToolCooldown& creditAndToolCooldown);
  void UpdateCredit(std::int64_t credit);
  void ShowUI();
  void HideUi();
  void ShowRefreshToolConfirmPanel();
  void HideRefreshToolPanel();
  bool IsConfirmPanelShown() const;

 protected:
  void start() override;
  void on_disable() override;

 private:
  engine::Task BindButtons();
  float ScreenHeight() const;

  engine::SequenceHandle _motion;
  Varnelo::Utils::BackKeyStack::Entry _backEntry, _confirmBackEntry;
};

}  // namespace GameToolsEditor
