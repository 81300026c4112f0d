#pragma once
// Two panels of the lobby scene: the official rules (two server texts kept in the stored
// preferences, so the panel opens without a request) and the wallet balance.
#include <optional>
#include <string>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "core/records/rest_records.hpp"
#include "engine/layout/field.hpp"

namespace engine {
class Text;
}

namespace Varnelo::BattleRoyal {

class OfficialRulesScreen : public engine::Component {
 public:
  static constexpr const char* kRulesKey = "OfficialRulesPOJO";

  engine::Text* _txtTop = nullptr;
  engine::Text* _txtBottom = nullptr;
  // Closes the panel (the lobby controller's close, set by the scene).
  std::function<void()> Close;

  static constexpr auto layout_fields() {
    using engine::layout::field;
    return std::tuple{field("_txtTop", &OfficialRulesScreen::_txtTop), field("_txtBottom", &OfficialRulesScreen::_txtBottom)};
  }

  // The stored rules; none before the first successful fetch.
  static std::optional<Utils::OfficialRulesPOJO> rules();
  static void set_rules(const Utils::OfficialRulesPOJO& value);

  void UpdateTexts();
  void OnClickClose();

 protected:
  void on_enable() override;
};

class WalletScreen : public engine::Component {
 public:
  static constexpr const char* kFullMessage =
      "The wallet is under construction and will be made available to all users soon.";
  static constexpr const char* kEmptyMessage =
      "Your wallet is currently empty. You will see your balance increase if you win a prize.";

  engine::Text* txt_Balance = nullptr;
  engine::Text* txt_Message = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("txt_Balance", &WalletScreen::txt_Balance),
                      engine::layout::field("txt_Message", &WalletScreen::txt_Message)};
  }

  // "$12.3" for 12.34.
  static std::string FormatBalance(float balance);

 protected:
  void on_enable() override;
};

}  // namespace Varnelo::BattleRoyal
