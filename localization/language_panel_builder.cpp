// The language button and the sliding language panel (assets/ui/layouts/language_panel.json),
// wired to the language chooser.
#include <string>

#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/text_input.hpp"
#include "localization/language_selection.hpp"
#include "localization/layout_types.hpp"

namespace Varnelo::Localization {

using engine::Node;
namespace layout = engine::layout;

namespace {

constexpr std::string_view kFile = "language_panel";

layout::Options Bound(const Utils::TextBinder& bind) {
  layout::Options options;
  if (bind) options.bind_text = [bind](engine::Text* text, const std::string& key) { bind(text, key); };
  return options;
}

}  // namespace

LanguagePanelParts BuildLanguagePanel(Node* parent, const Utils::TextBinder& bind) {
  RegisterLayoutTypes();
  const layout::Options options = Bound(bind);
  LanguagePanelParts parts;

  layout::Instance button = layout::Spawn(parent, kFile, "LanguageButton", options);
  // Before the panel, so it is drawn under the sheet.
  layout::Instance shade = layout::Spawn(parent, kFile, "LanguageShade", options);
  layout::Instance ui = layout::Instantiate(parent, kFile, options);
  auto* listPanel = ui.get<LanguageListPanel>("/");
  parts.languageButton = button.get<engine::Button>("/");
  parts.search = ui.get<engine::TextInput>("Sheet/Search");
  auto* close = ui.get<engine::Button>("Sheet/CloseBTN");
  if (!listPanel || !parts.languageButton || !parts.search || !close) return parts;

  // The panel rests half a screen and more below the canvas, stretched over it with a negative
  // height; the sheet hangs from its top edge at the canvas's height, so it rises with the panel
  // and never takes a negative size.
  const float canvasHeight = parent->engine().canvas_size().y;
  const float screenHeight = canvasHeight * 1.5f;
  Node* panel = ui.root();
  panel->set_anchored_position({0, -0.5f * screenHeight});
  panel->set_size_delta({0, -screenHeight});
  if (Node* sheet = ui.node("Sheet")) sheet->set_size_delta({0, canvasHeight});

  listPanel->_languageListItemPrefab = [options](Node* p) -> LanguageListItem* {
    auto* item = layout::Spawn(p, kFile, "LanguageRow", options).get<LanguageListItem>("/");
    if (auto* b = item ? item->get_component<engine::Button>() : nullptr)
      b->on_click.add_listener([item] { item->OnClickThisItem(); });
    return item;
  };
  parts.search->on_value_changed.add_listener([listPanel](const std::string& text) {
    listPanel->OnSearchStringChanges(text);
  });

  auto* handler = parent->add_component<LanguageSelectionHandler>();
  handler->_languageListPanel = listPanel;
  handler->_languageListPanelRect = panel;
  handler->_flagImage = button.get<engine::Image>("Flag");
  handler->screenHeight = screenHeight;
  parts.languageButton->on_click.add_listener([handler] { handler->ShowLanguagePanel(); });
  close->on_click.add_listener([handler] { handler->HideLanguagePanel(); });
  handler->_shade = shade.root();
  if (auto* tap = shade.get<engine::Button>("/")) tap->on_click.add_listener([handler] { handler->HideLanguagePanel(); });
  parts.handler = handler;
  return parts;
}

}  // namespace Varnelo::Localization
