/*
 * Returns a binder that gives a text's node one LocalizedTextUI, reusing one already there so that
 * binding again replaces its key, and refreshes the text at once.
 */
#include "localization/text_binding.hpp"

#include <string>

#include "engine/ui/drawables.hpp"
#include "localization/localized_text_ui.hpp"

namespace Varnelo::Localization {

Utils::TextBinder BindToKeys() {
  return [](engine::Text* text, std::string_view key) {
    if (!text) return;
    auto* bound = text->node().get_component<LocalizedTextUI>();
    if (!bound) bound = text->node().add_component<LocalizedTextUI>();
    bound->key = LocalizedString(std::string(key));
    bound->UpdateText();
  };
}

}  // namespace Varnelo::Localization
