#include "lobby/rules_wallet_screens.hpp"

#include <cstdio>
#include <vector>

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/layout.hpp"
#include "core/json/my_serializer.hpp"
#include "session/game_status_so.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"
#include "ui/burger_menu.hpp"
#include "ui/small_widgets.hpp"

namespace Varnelo::BattleRoyal {

std::optional<Utils::OfficialRulesPOJO> OfficialRulesScreen::rules() {
  return Network::MySerializer::Deserialize<Utils::OfficialRulesPOJO>(
      Utils::Preferences::Get().get_string(kRulesKey, ""));
}

void OfficialRulesScreen::set_rules(const Utils::OfficialRulesPOJO& value) {
  Utils::Preferences::Get().set_string(kRulesKey, Network::MySerializer::Serialize(value));
}

void OfficialRulesScreen::UpdateTexts() {
  auto stored = rules();
  if (!stored) return;  // keeps the texts it had
  if (_txtTop) _txtTop->text = stored->top;
  if (_txtBottom) _txtBottom->text = stored->bottom;
}

void OfficialRulesScreen::on_enable() {
  UpdateTexts();
  // The panel's columns fit the new texts, the innermost first, then the card takes their height.
  std::vector<engine::VerticalLayoutGroup*> groups;
  node().get_components_in_children(groups, true);
  for (int pass = 0; pass < 2; ++pass)
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
      (*it)->rebuild_now();
      if (auto* fitter = (*it)->node().get_component<engine::ContentSizeFitter>()) fitter->fit_now();
    }
}

void OfficialRulesScreen::OnClickClose() {
  // Cleared before the callback, so whatever Close runs already sees the rules as inactive.
  Utils::UniversalConstants::IsRulesActive = false;
  if (Close) Close();
}

// Money as the menu shows it: cents and thousands separators ($12.34 was cut to $12.3).
std::string WalletScreen::FormatBalance(float balance) { return Utils::BurgerMenu::FormatBalance(balance); }

void WalletScreen::on_enable() {
  const float balance = Utils::GameStatusSO::Shared().WalletBalance;
  if (txt_Balance) txt_Balance->text = FormatBalance(balance);
  // Even lines in the message's box, never a lone last word.
  if (txt_Message)
    txt_Message->text = Utils::BalancedLines(balance > 0 ? kFullMessage : kEmptyMessage, txt_Message->font_size,
                                             txt_Message->bold, txt_Message->node().size().x);
}

}  // namespace Varnelo::BattleRoyal
