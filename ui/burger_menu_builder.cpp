// The burger menu from its layout file (assets/ui/layouts/burger_menu.json), given the pieces
// the lobby hands it.
#include <string>

#include "engine/layout/layout.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "session/universal_constants.hpp"
#include "ui/burger_menu.hpp"
#include "ui/layout_types.hpp"

namespace Varnelo::Utils {

BurgerMenu* BuildBurgerMenu(engine::Node* parent, const BurgerMenuOptions& options) {
  RegisterLayoutTypes();
  engine::layout::Options layout;
  if (options.bindText)
    layout.bind_text = [bind = options.bindText](engine::Text* text, const std::string& key) { bind(text, key); };
  const auto ui = engine::layout::Instantiate(parent, "burger_menu", layout);
  auto* menu = ui.get<BurgerMenu>("/");
  if (!menu) return nullptr;
  // The screen's own back button when it has one; the file's stands in otherwise.
  if (options.backButton) {
    if (menu->_backButton) menu->_backButton->destroy();
    menu->_backButton = options.backButton;
  }
  menu->_officialRulesPanel = options.officialRulesPanel;
  menu->_profileSettingPanel = options.profileSettingPanel;
  if (auto* name = ui.get<engine::Text>("Panel/PlayerName")) name->text = UniversalConstants::PlayerName();
  return menu;
}

}  // namespace Varnelo::Utils
