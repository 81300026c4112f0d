// The localization components that screens carry, by their class names.
#include "localization/layout_types.hpp"

#include "engine/layout/registry.hpp"
#include "engine/ui/drawables.hpp"
#include "ui/layout_types.hpp"
#include "localization/language_selection.hpp"
#include "localization/localized_text_ui.hpp"

namespace Varnelo::Localization {

void RegisterLayoutTypes() {
  // The layers below first, so that a builder of this layer may call this alone.
  Varnelo::Utils::RegisterLayoutTypes();
  static bool done = false;
  if (done) return;
  done = true;
  engine::layout::Register<Varnelo::Localization::LanguageListItem>("LanguageListItem");
  engine::layout::Register<Varnelo::Localization::LanguageListPanel>("LanguageListPanel");
  engine::layout::Register<Varnelo::Localization::LanguageSelectionHandler>("LanguageSelectionHandler");
  engine::layout::Register<Varnelo::Localization::LocalizedTextUI>("LocalizedTextUI");
}

}  // namespace Varnelo::Localization
