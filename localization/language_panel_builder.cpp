// The language button and the sliding language panel, in the current UiStyle.
#include <string>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "engine/widgets/text_input.hpp"
#include "localization/language_selection.hpp"
#include "ui/icons.hpp"
#include "ui/overlay_builders.hpp"
#include "ui/small_widgets.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Localization {

using engine::Node;
using engine::Vec2;
using Utils::UiStyle;

namespace {

constexpr float kRowWidth = 940;
constexpr float kRowHeight = 150;

// Pins a node's top centre to its parent's top centre. y counts downwards, so 200 becomes an
// anchored y of -200, while x shifts the node right of centre.
void top(Node* n, float y, Vec2 size, float x = 0) {
  n->set_anchors({0.5f, 1}, {0.5f, 1});
  n->set_pivot({0.5f, 1});
  n->set_anchored_position({x, -y});
  n->set_size_delta(size);
}

LanguageListItem* MakeRow(Node* parent) {
  const UiStyle& s = UiStyle::Current();
  Node* row = parent->add_child("LanguageRow");
  // The row is 134 high; with the list's spacing of 16, rows repeat every 150 units, which is
  // kRowHeight.
  row->set_size_delta({kRowWidth, kRowHeight - 16});
  auto* bg = row->add_component<engine::Image>();
  bg->color = s.secondary;
  bg->corner_radius = s.button_corner_radius;
  auto* button = row->add_component<engine::Button>();
  button->target_graphic = bg;
  Utils::SetButtonColors(button, s.secondary);
  Node* flagNode = row->add_child("Flag");
  // Measured from the row's centre: x is -370, so the 120-wide flag covers 40 to 160 from the left
  // edge, and the name starts after it at 200.
  flagNode->place({-kRowWidth / 2 + 100, 0}, {120, 90});
  auto* flag = flagNode->add_component<engine::Image>();
  flag->preserve_aspect = true;
  // The picture stays out of raycasts, leaving presses over it to the row's button.
  flag->raycast = false;
  engine::Text* name = Utils::BuildLabel(row, "Name", "", s.body_size, s.text);
  name->align = engine::HAlign::Left;
  name->node().stretch(200, 0, 90, 0);
  engine::Text* chevron = Utils::BuildLabel(row, "Chevron", "\uE5CC", 52, s.muted_text);
  chevron->node().place({kRowWidth / 2 - 60, 0}, {70, 70});
  auto* item = row->add_component<LanguageListItem>();
  item->_name = name;
  item->_flag = flag;
  // The raw pointer is good for as long as the button is, because item and button sit on the same
  // node.
  button->on_click.add_listener([item] { item->OnClickThisItem(); });
  return item;
}

engine::TextInput* SearchField(Node* sheet, const Utils::TextBinder& bind) {
  const UiStyle& s = UiStyle::Current();
  Node* box = sheet->add_child("Search");
  // The field covers 200 to 320 below the sheet's top, leaving 60 units before the list viewport
  // begins at 380.
  top(box, 200, {kRowWidth, 120});
  auto* bg = box->add_component<engine::Image>();
  bg->color = s.background;
  // Half of the 120 height, which makes both ends full half circles.
  bg->corner_radius = 60;
  engine::Text* glass = Utils::BuildLabel(box, "Icon", std::string(Utils::Icons::Search), 60, s.muted_text);
  glass->node().place({-kRowWidth / 2 + 70, 0}, {84, 84});
  auto* input = box->add_component<engine::TextInput>();
  input->text_component = Utils::BuildLabel(box, "Text", "", s.body_size, s.text);
  input->text_component->node().stretch(130, 0, 40, 0);
  input->text_component->align = engine::HAlign::Left;
  input->placeholder = Utils::BuildLabel(box, "Placeholder", "Search", s.body_size, s.muted_text);
  input->placeholder->node().stretch(130, 0, 40, 0);
  input->placeholder->align = engine::HAlign::Left;
  // The binder is optional; without one the English placeholder stays.
  if (bind) bind(input->placeholder, "searchLanguage");
  Node* caret = box->add_child("Caret");
  caret->place({0, 0}, {4, 60});
  caret->add_component<engine::Image>()->color = s.text;
  caret->set_active(false);
  input->caret = caret;
  input->character_limit = 30;
  return input;
}

}  // namespace

// Builds the button, the hidden panel and their wiring under `parent`. A press on the button goes
// to LanguageSelectionHandler, which slides the panel in and has LanguageListPanel create its rows
// through the MakeRow factory. The search field feeds the same list panel. The caller gets the
// main parts back with the panel inactive, and no language rows exist until the first show.
LanguagePanelParts BuildLanguagePanel(Node* parent, const Utils::TextBinder& bind) {
  const UiStyle& s = UiStyle::Current();
  const float canvasHeight = parent->engine().canvas_size().y;
  const float screenHeight = canvasHeight * 1.5f;
  LanguagePanelParts parts;

  // The button: the current language's flag in a rounded frame.
  Node* buttonNode = parent->add_child("LanguageButton");
  buttonNode->set_anchors({1, 1}, {1, 1});
  buttonNode->set_anchored_position({-270, -110});
  buttonNode->set_size_delta({150, 120});
  auto* frame = buttonNode->add_component<engine::Image>();
  frame->color = s.secondary;
  frame->corner_radius = 28;
  auto* button = buttonNode->add_component<engine::Button>();
  button->target_graphic = frame;
  Utils::SetButtonColors(button, s.secondary);
  Node* flagNode = buttonNode->add_child("Flag");
  flagNode->place({0, 0}, {116, 87});
  auto* flag = flagNode->add_component<engine::Image>();
  flag->preserve_aspect = true;
  flag->raycast = false;
  parts.languageButton = button;

  // The panel: stretched over the screen, resting below it; the sheet hangs from its top edge,
  // so it rises with the panel and never takes a negative size.
  Node* panel = parent->add_child("LanguagePanel");
  panel->stretch();
  // On a parent 2000 high, screenHeight is 3000: the offset is -1500 and the height 2000 - 3000 =
  // -1000, so the top edge lies 2000 below the centre, 1000 under the screen's bottom. Sliding
  // both values to zero brings that edge to the screen's top. HideLanguagePanel returns to the
  // same pair, so the two must change together.
  panel->set_anchored_position({0, -0.5f * screenHeight});
  panel->set_size_delta({0, -screenHeight});
  Node* sheet = panel->add_child("Sheet");
  // Both vertical anchors are at the top, so the sheet's height comes from its size delta alone
  // and ignores the panel's changing height.
  sheet->set_anchors({0, 1}, {1, 1});
  sheet->set_pivot({0.5f, 1});
  sheet->set_anchored_position({0, -40});
  sheet->set_size_delta({0, canvasHeight});
  auto* sheetImage = sheet->add_component<engine::Image>();
  sheetImage->color = s.panel;
  sheetImage->corner_radius = s.corner_radius * 1.5f;

  Node* handle = sheet->add_child("Handle");
  top(handle, 24, {140, 12});
  auto* handleImage = handle->add_component<engine::Image>();
  handleImage->color = s.panel_outline;
  handleImage->corner_radius = 6;
  engine::Text* title = Utils::BuildLabel(sheet, "Title", "Choose your language", s.title_size * 0.9f, s.text);
  title->bold = true;
  title->align = engine::HAlign::Left;
  top(&title->node(), 70, {800, 100}, -60);
  // As with the search field, the label keeps its English text when no binder is given.
  if (bind) bind(title, "selectLanguage");
  Node* close = sheet->add_child("CloseBTN");
  close->set_anchors({1, 1}, {1, 1});
  close->set_anchored_position({-100, -120});
  close->set_size_delta({110, 110});
  auto* closeBg = close->add_component<engine::Image>();
  closeBg->color = s.secondary;
  closeBg->corner_radius = 55;
  auto* closeButton = close->add_component<engine::Button>();
  closeButton->target_graphic = closeBg;
  Utils::SetButtonColors(closeButton, s.secondary);
  Utils::BuildLabel(close, "Icon", std::string(Utils::Icons::Close), 60, s.text)->node().set_size({80, 80});

  parts.search = SearchField(sheet, bind);

  Node* viewport = sheet->add_child("Viewport");
  viewport->set_anchors({0, 0}, {1, 1});
  // Reserves 380 units at the top for the title and search field and 140 at the bottom: the height
  // shrinks by 520, and moving the centre down by (380 - 140) / 2 = 120 splits that unevenly.
  viewport->set_size_delta({0, -380 - 140});
  viewport->set_anchored_position({0, -(380 - 140) / 2.0f});
  // Clips rows to the viewport without drawing anything itself; the image added next is fully
  // transparent too.
  viewport->add_component<engine::Mask>()->show_graphic = false;
  viewport->add_component<engine::Image>()->color = engine::Color{0, 0, 0, 0};
  Node* content = viewport->add_child("Content");
  content->set_anchors({0, 1}, {1, 1});
  // With the pivot on the top edge, the content grows downwards as rows arrive. Its height starts
  // at zero and is left to the layout group and the size fitter.
  content->set_pivot({0.5f, 1});
  content->set_size_delta({0, 0});
  auto* list = content->add_component<engine::VerticalLayoutGroup>();
  list->spacing = 16;
  list->child_alignment = engine::Alignment::UpperCenter;
  list->padding.top = 10;
  list->padding.bottom = 40;
  content->add_component<engine::ContentSizeFitter>();
  auto* scroll = viewport->add_component<engine::ScrollView>();
  scroll->content = content;
  scroll->horizontal = false;

  auto* listPanel = panel->add_component<LanguageListPanel>();
  listPanel->_parent = content;
  // A function stands in for a prefab: each call builds a new row under the node it is given.
  listPanel->_languageListItemPrefab = [](Node* p) { return MakeRow(p); };
  // The search field is a descendant of the panel that carries listPanel, so the captured pointer
  // shares its lifetime.
  parts.search->on_value_changed.add_listener([listPanel](const std::string& text) {
    listPanel->OnSearchStringChanges(text);
  });
  panel->set_active(false);

  // The handler sits on the parent because the panel is switched off while hidden, and the handler
  // has to act in that state.
  auto* handler = parent->add_component<LanguageSelectionHandler>();
  handler->_languageListPanel = listPanel;
  handler->_languageListPanelRect = panel;
  handler->_flagImage = flag;
  // Set here so that the value matches the resting position above; the handler's start() derives
  // it again with the same factor of 1.5.
  handler->screenHeight = screenHeight;
  button->on_click.add_listener([handler] { handler->ShowLanguagePanel(); });
  closeButton->on_click.add_listener([handler] { handler->HideLanguagePanel(); });
  parts.handler = handler;
  return parts;
}

}  // namespace Varnelo::Localization
