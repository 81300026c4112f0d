#pragma once
// The lobby's compact tools button: the credit balance and one dot per tool slot, dimmed while
// the slot cools down. Taps are blocked and a veil covers it until the first record arrives.
#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "core/records/rest_records.hpp"
#include "core/event.hpp"

namespace engine {
class Image;
class Text;
class Button;
}  // namespace engine

namespace GameToolsEditor {

using Varnelo::Utils::CreditAndToolCooldown;

class ToolsIndicatorButton : public engine::Component {
 public:
  static constexpr float kCoolingOpacity = 0.2f;

  std::int64_t _userCredits = 0;
  engine::Text* _userCreditTxt = nullptr;
  std::vector<engine::Image*> _passIndicators;
  std::vector<engine::Image*> _freezeIndicators;
  std::vector<engine::Image*> _showIndicators;
  engine::Node* _dataLoadingImg = nullptr;  // its own opacity group
  engine::Node* _touchBlocker = nullptr;
  engine::Button* _button = nullptr;
  // The dots are lists, filled by the builder.
  static constexpr auto layout_fields() {
    using B = ToolsIndicatorButton;
    return std::tuple{engine::layout::field("_userCreditTxt", &B::_userCreditTxt),
                      engine::layout::field("_dataLoadingImg", &B::_dataLoadingImg),
                      engine::layout::field("_touchBlocker", &B::_touchBlocker),
                      engine::layout::field("_button", &B::_button)};
  }

  void UpdateCreditAndCooldownCTA(const CreditAndToolCooldown& creditAndToolCooldown);
  void UpdateCredit(std::int64_t credit);
  void ShowButton();
  void HideButton();

 protected:
  void on_enable() override;
  void on_disable() override;

 private:
  bool _currentlyLoaded = false;
  Varnelo::Utils::Subscription _onProfileSetting;
};

}  // namespace GameToolsEditor
