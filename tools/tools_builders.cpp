/*
 * Builds the node trees for the tools button and the tools panel and stores pointers to their
 * parts in the components that drive them. The small helpers make labels, prices, slot items and
 * pillars; the two large builders place them and fill the lists that later updates walk through.
 * Colours and sizes come from the current UiStyle at build time, so a style loaded afterwards does
 * not restyle nodes already built. AddToolCooldownHandler joins the parts: it takes a finished
 * button, but passes the panel builder on as a function that the handler calls when the panel is
 * first opened.
 */
#include "tools/tools_builders.hpp"

#include <string>
#include <string_view>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "localization/localized_text_ui.hpp"
#include "tools/tool_cooldown_handler.hpp"
#include "tools/tool_cooldown_ui_handler.hpp"
#include "tools/tools_indicator_button.hpp"
#include "ui/icons.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/screen_transitions.hpp"
#include "ui/ui_style.hpp"

namespace GameToolsEditor {

using engine::Color;
using engine::Node;
using engine::Vec2;
using Varnelo::Utils::AddFill;
using Varnelo::Utils::UiStyle;
namespace Icons = Varnelo::Utils::Icons;

using Varnelo::Localization::Localize;

namespace {

// What tells one tool from another on screen. The key also becomes part of node names.
struct ToolLook {
  std::string_view icon;
  const char* key;  // translation key of the tool's name
  Color color;
};

// The index counts from 0, so it is one less than the ToolType value. Anything other than 0 or 1
// gets the look of the third tool.
ToolLook Look(int tool) {
  const UiStyle& s = UiStyle::Current();
  if (tool == 0) return {Icons::Pass, "tutorialAnimationPass", s.tool_pass};
  if (tool == 1) return {Icons::Freeze, "tutorialAnimationFreeze", s.tool_freeze};
  return {Icons::Show, "tutorialAnimationShow", s.tool_show};
}

engine::Text* Label(Node* parent, const std::string& name, std::string_view text, float size, Vec2 pos, Vec2 box,
                    Color color, bool bold = false) {
  engine::Text* t = Varnelo::Utils::BuildLabel(parent, name, std::string(text), size, color);
  t->node().place(pos, box);
  t->bold = bold;
  // Labels keep to one line unless the caller turns wrapping on, as the confirmation message does.
  t->wrap = false;
  return t;
}

engine::Text* Localized(Node* parent, const std::string& name, const char* key, float size, Vec2 pos, Vec2 box,
                        Color color, bool bold = false) {
  // The label is created empty and gets its text through the key. The text component is returned
  // so that callers can chain settings such as uppercase.
  return Localize(Label(parent, name, "", size, pos, box, color, bold), key);
}

// The button must have a child named "Label" with a Text on it; the result is dereferenced at
// once.
engine::Text* ButtonLabel(engine::Button* button) { return button->node().find_child("Label")->get_component<engine::Text>(); }

engine::Button* IconButton(Node* parent, const std::string& name, std::string_view icon, Vec2 pos, float size) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child(name);
  n->place(pos, {size, size});
  // A corner radius of half the side makes the square a circle.
  AddFill(n, s.secondary, size / 2, true);
  auto* button = n->add_component<engine::Button>();
  button->colors.normal = button->colors.highlighted = button->colors.selected = s.secondary;
  button->colors.pressed = Color::lerp(s.secondary, s.shade, 0.3f);
  // Puts the new normal colour on the image now and not at the next change of state.
  button->apply_colors_now();
  Label(n, "Icon", icon, size * 0.55f, {0, 0}, {size, size}, s.text);
  return button;
}

// The price of a refresh: a coin and a number, side by side.
engine::Text* Price(Node* parent, const std::string& name, Vec2 pos, float size, Color color) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child(name);
  // Everything scales with the font size. At 60 the box is 240 wide, the coin is centred at -45,
  // and the amount is centred at 54 and 132 wide, so it ends at 120, the edge of the box.
  n->place(pos, {size * 4, size * 1.3f});
  Label(n, "Coin", Icons::Coin, size, {-size * 0.75f, 0}, {size * 1.2f, size * 1.3f}, s.credit);
  engine::Text* t = Label(n, "Amount", "0", size, {size * 0.9f, 0}, {size * 2.2f, size * 1.3f}, color, true);
  // Left alignment keeps the number next to the coin however many digits it has.
  t->align = engine::HAlign::Left;
  return t;
}

ToolItem* Item(Node* parent, int tool, int index, float size) {
  const UiStyle& s = UiStyle::Current();
  const ToolLook look = Look(tool);
  Node* n = parent->add_child("ToolItem" + std::to_string(index));
  n->place({0, 0}, {size, size});
  AddFill(n, s.background, size * 0.22f);
  auto* item = n->add_component<ToolItem>();
  // The fill rises from the bottom as the slot cools down.
  Node* fill = n->add_child("Progress");
  // Inset by 8 on each side, so the slot's background stays visible as a frame around the fill.
  fill->stretch(8, 8, 8, 8);
  engine::Image* progress = AddFill(fill, look.color.with_alpha(0.35f), size * 0.18f);
  progress->fill_method = engine::FillMethod::Vertical;
  progress->fill_origin = 0;
  item->_toolCooldownProgressImg = progress;
  Label(n, "Icon", look.icon, size * 0.5f, {0, size * 0.08f}, {size, size * 0.7f}, look.color);
  item->_remainingText = Label(n, "Remaining", "", size * 0.2f, {0, -size * 0.3f}, {size, size * 0.26f}, s.text, true);
  // Hidden until UpdateToolItem reports a cooling slot.
  item->_remainingText->node().set_active(false);
  Node* badge = n->add_child("Available");
  // Sits over the top right corner. For a slot of 170 the centre is at 61.2 and the half-width
  // 30.6, so the badge reaches 91.8 and stands 6.8 out over the slot's edge at 85.
  badge->place({size * 0.36f, size * 0.36f}, {size * 0.36f, size * 0.36f});
  AddFill(badge, s.background, size * 0.18f);
  Label(badge, "Check", Icons::CheckCircle, size * 0.32f, {0, 0}, {size * 0.36f, size * 0.36f}, s.success);
  // The opacity belongs to the group, so the backing and the check mark fade together when
  // ToolItem tweens it.
  badge->set_group_opacity(1);
  item->_toolAvailableImg = badge;
  return item;
}

ToolItemPillar* Pillar(Node* parent, int tool, float x, float top, int slots) {
  const UiStyle& s = UiStyle::Current();
  const ToolLook look = Look(tool);
  constexpr float kWidth = 280, kItem = 170, kGap = 30;
  // Room for the name plus one item and gap per slot: 3 slots give 170 + 3 * 200 = 770.
  const float height = 170 + slots * (kItem + kGap);
  Node* n = parent->add_child(std::string("Pillar") + look.key);
  // The centre is half the height below top, so pillars line up at their upper edges whatever the
  // number of slots.
  n->place({x, top - height / 2}, {kWidth, height});
  n->set_pivot({0.5f, 0.5f});
  AddFill(n, s.secondary.with_alpha(0.55f), 40);
  Localized(n, "Name", look.key, s.small_size, {0, height / 2 - 70}, {kWidth, 60}, look.color, true)->uppercase = true;
  auto* pillar = n->add_component<ToolItemPillar>();
  for (int i = 0; i < slots; ++i) {
    ToolItem* item = Item(n, tool, i, kItem);
    // Counts down from the upper edge. With 3 slots half the height is 385, so the centres are
    // 130, -70 and -270, and the last item ends 30 above the pillar's lower edge, the same as the
    // gap.
    item->node().set_anchored_position({0, height / 2 - 170 - kItem / 2 - i * (kItem + kGap)});
    // The order matters: UpdateToolsCooldown matches times to items by index, and with sorted
    // lists the available slots fill from the top.
    pillar->_toolItems.push_back(item);
  }
  return pillar;
}

}  // namespace

ToolsIndicatorButton* BuildToolsButton(Node* parent, Vec2 position, int slotsPerTool) {
  const UiStyle& s = UiStyle::Current();
  constexpr float kWidth = 960, kHeight = 120;
  Node* n = parent->add_child("ToolsButton");
  n->place(position, {kWidth, kHeight});
  AddFill(n, s.panel, kHeight / 2, true);
  auto* indicator = n->add_component<ToolsIndicatorButton>();
  auto* button = n->add_component<engine::Button>();
  // Highlighted and selected use the resting colour, so only a press changes how the button looks.
  button->colors.normal = button->colors.highlighted = button->colors.selected = s.panel;
  button->colors.pressed = Color::lerp(s.panel, s.shade, 0.3f);
  button->apply_colors_now();
  indicator->_button = button;

  // Credits on the left.
  Node* credits = n->add_child("Credits");
  // Centred at -350 and 220 wide, it covers -460 to -240 and leaves the first tool group, which
  // begins at -215, clear.
  credits->place({-kWidth / 2 + 130, 0}, {220, kHeight - 24});
  AddFill(credits, s.background, (kHeight - 24) / 2);
  Label(credits, "Coin", Icons::Coin, 50, {-62, 0}, {60, 60}, s.credit);
  indicator->_userCreditTxt = Label(credits, "Amount", "0", 44, {28, 0}, {120, 60}, s.text, true);
  indicator->_userCreditTxt->align = engine::HAlign::Left;

  // A group per tool: its icon and one dot per slot.
  constexpr float kGroup = 210;
  for (int tool = 0; tool < 3; ++tool) {
    const ToolLook look = Look(tool);
    Node* g = n->add_child(std::string("Group") + look.key);
    // The groups are centred at -120, 90 and 300, each 190 wide with 20 between them.
    g->place({-120 + tool * kGroup, 0}, {kGroup - 20, kHeight - 24});
    Label(g, "Icon", look.icon, 50, {-58, 0}, {60, 60}, look.color);
    // A reference, so the dots go straight into the indicator's own list for this tool.
    auto& dots = tool == 0 ? indicator->_passIndicators : tool == 1 ? indicator->_freezeIndicators : indicator->_showIndicators;
    for (int i = 0; i < slotsPerTool; ++i) {
      Node* d = g->add_child("Dot" + std::to_string(i));
      // Dots are 34 apart: three of them stand at -4, 30 and 64 and end at 76, inside the group's
      // half-width of 95. A fourth would end at 110, past it.
      d->place({-4 + i * 34.0f, 0}, {24, 24});
      engine::Image* dot = AddFill(d, look.color, 12);
      dots.push_back(dot);
    }
  }
  Label(n, "Open", Icons::ExpandLess, 64, {kWidth / 2 - 70, 0}, {80, 80}, s.muted_text);

  // Until the first record: a veil over it and a blocker that takes the taps.
  Node* veil = n->add_child("Loading");
  veil->stretch();
  AddFill(veil, s.panel.with_alpha(0.85f), kHeight / 2);
  Label(veil, "Dots", "...", 56, {0, 8}, {200, 80}, s.muted_text, true);
  veil->set_group_opacity(1);
  indicator->_dataLoadingImg = veil;
  Node* blocker = n->add_child("TouchBlocker");
  blocker->stretch();
  AddFill(blocker, Color::clear(), 0, true);
  indicator->_touchBlocker = blocker;
  return indicator;
}

ToolCooldownUIHandler* BuildToolsPanel(Node* content, int slotsPerTool) {
  const UiStyle& s = UiStyle::Current();
  const Vec2 canvas = content->engine().canvas_size();
  Node* root = content->add_child("ToolsPanel");
  // The root covers the whole content node, and its dark fill dims what lies behind the sheet.
  root->stretch();
  auto* panel = root->add_component<ToolCooldownUIHandler>();
  AddFill(root, s.shade.with_alpha(0.6f), 0, true);

  // The sheet rests a screen height below and slides up to the bottom edge.
  constexpr float kSheetHeight = 1240;
  Node* sheet = root->add_child("Panel");
  // Anchor and pivot are both at the bottom centre, so a y of 0 puts the sheet's lower edge on the
  // screen's lower edge, which is where ShowUI moves it.
  sheet->set_anchors({0.5f, 0}, {0.5f, 0});
  sheet->set_pivot({0.5f, 0});
  sheet->set_size_delta({1040, kSheetHeight});
  // Must agree with the end of the slide in HideUi, or the first opening would start from a
  // different height than later ones.
  sheet->set_anchored_position({0, -canvas.y});
  panel->_panel = sheet;

  // The header rises from behind the sheet once the sheet is in place: at its top position
  // it sits on the sheet's top edge, at its low one it is hidden behind the sheet.
  constexpr float kHeaderHeight = 220;
  Node* slot = sheet->add_child("HeaderSlot");
  slot->set_anchors({0.5f, 1}, {0.5f, 1});
  slot->set_size_delta({900, 0});
  slot->set_anchored_position({0, -200});
  Node* header = slot->add_child("Background");
  header->set_pivot({0.5f, 0});
  header->set_size_delta({900, kHeaderHeight});
  header->set_anchored_position({0, -132});
  panel->_background = header;
  AddFill(header, s.panel_outline, 60, true);
  const float headerRow = 0;  // from the header's centre
  Localized(header, "Title", "toolsTitle", s.title_size, {-190, headerRow}, {440, 90}, s.text, true)->uppercase = true;
  Node* credits = header->add_child("Credits");
  // Shares the header with the title, which is centred at -190 and ends at 30; this box begins at
  // 50.
  credits->place({170, headerRow}, {240, 96});
  AddFill(credits, s.background, 48);
  Label(credits, "Coin", Icons::Coin, 52, {-80, 0}, {64, 70}, s.credit);
  panel->_userCreditsText = Label(credits, "Amount", "0", 48, {30, 0}, {160, 70}, s.text, true);
  panel->_userCreditsText->align = engine::HAlign::Left;

  Node* body = sheet->add_child("Body");
  body->stretch();
  AddFill(body, s.panel, 60, true);
  Localized(body, "Hint", "toolsCooldownHint", s.small_size, {0, kSheetHeight / 2 - 80}, {940, 60}, s.muted_text);
  for (int tool = 0; tool < 3; ++tool) {
    // Columns are centred at -320, 0 and 320. At 280 wide they leave 40 between them, and the
    // outer edges at 460 stay inside the sheet's half-width of 520.
    ToolItemPillar* pillar = Pillar(body, tool, (tool - 1) * 320.0f, kSheetHeight / 2 - 150, slotsPerTool);
    auto& list = tool == 0 ? panel->_passToolItemPillars : tool == 1 ? panel->_freezeToolItemPillars : panel->_showToolItemPillars;
    // The lists allow several pillars per tool, and UpdateData feeds each of them the same times;
    // here each gets one.
    list.push_back(pillar);
  }

  // Refresh all: the button that opens the confirmation shows the price too.
  engine::Button* open = Varnelo::Utils::BuildButton(body, "OpenRefreshConfirm", "", true, {760, s.button_height});
  open->node().set_anchored_position({0, -kSheetHeight / 2 + 130});
  engine::Text* openText = Localize(ButtonLabel(open), "toolsRefreshAll");
  openText->uppercase = true;
  openText->node().place({-90, 0}, {440, s.button_height});
  // The first of two price labels, the other being in the confirmation. UpdateData writes both
  // from the same value, so they cannot show different prices.
  panel->_refreshAllToolButtonCreditTxt.push_back(Price(&open->node(), "Price", {200, 0}, 46, s.primary_text));
  panel->_openRefreshToolConfirmPanel = open;
  // Stays hidden until UpdateData finds a price above 0.
  open->node().set_active(false);

  panel->_closeButton = IconButton(root, "CloseBTN", Icons::Close, {0, 0}, 110);
  Node* close = &panel->_closeButton->node();
  // The button moves with the header from here on. Its position is set after the change of parent
  // because it is relative to the parent.
  close->set_parent(header);
  close->set_anchored_position({375, headerRow});
  // Starts transparent because ShowUI fades it in once the sheet has arrived.
  if (auto* image = panel->_closeButton->get_component<engine::Image>()) image->color.a = 0;

  // The confirmation: a small dialog above the sheet.
  Node* confirm = root->add_child("RefreshConfirm");
  confirm->stretch();
  // Covers the sheet as well, so the dialog stands out against the panel behind it.
  AddFill(confirm, s.shade.with_alpha(0.55f), 0, true);
  auto* transition = confirm->add_component<Varnelo::Utils::ScreenTransistions>();
  transition->transitionType = Varnelo::Utils::ScreenTransitionType::FADE;
  transition->_duration = 0.25f;
  // The transition works on the full-screen node, so the dimming and the dialog fade as one.
  transition->rectTransform = confirm;
  transition->screenHeight = canvas.y;
  panel->_refreshToolConfirmPanel = transition;
  Node* box = Varnelo::Utils::BuildPanel(confirm, "Box", {880, 700});
  Label(box, "Icon", Icons::Refresh, 120, {0, 230}, {160, 160}, s.credit);
  Localized(box, "Title", "toolsRefreshTitle", s.title_size * 0.85f, {0, 110}, {800, 90}, s.text, true)->uppercase = true;
  engine::Text* message = Localized(box, "Message", "toolsRefreshMessage", s.body_size * 0.9f, {0, -10}, {780, 130}, s.muted_text);
  // The one label here that may run over several lines, in a box 130 high.
  message->wrap = true;
  panel->_refreshAllToolButtonCreditTxt.push_back(Price(box, "Price", {0, -110}, 60, s.text));
  Node* row = box->add_child("Buttons");
  row->place({0, -250}, {800, s.button_height});
  auto* layout = row->add_component<engine::HorizontalLayoutGroup>();
  layout->spacing = s.button_spacing;
  layout->child_alignment = engine::Alignment::MiddleCenter;
  // Two halves and the spacing fill the row exactly: with a spacing of 40 each button is 380 wide,
  // and 380 + 40 + 380 = 800.
  const Vec2 half{(800 - s.button_spacing) / 2, s.button_height};
  panel->_closeRefreshToolConfirmPanel = Varnelo::Utils::BuildButton(row, "CancelBTN", "", false, half);
  Localize(ButtonLabel(panel->_closeRefreshToolConfirmPanel), "toolsRefreshCancel")->uppercase = true;
  panel->_refreshAllToolButton = Varnelo::Utils::BuildButton(row, "RefreshBTN", "", true, half);
  Localize(ButtonLabel(panel->_refreshAllToolButton), "toolsRefreshConfirm")->uppercase = true;
  // Places the two buttons now, while the row is still active, before the dialog is switched off
  // below.
  layout->rebuild_now();
  confirm->set_group_opacity(0);
  // Built closed, with opacity 0 and inactive, so IsConfirmPanelShown is false from the start and
  // the first ShowScreen has something to fade in.
  confirm->set_active(false);
  return panel;
}

ToolCooldownHandler* AddToolCooldownHandler(Node* parent, ToolsIndicatorButton* button, Node* panelContent) {
  Node* n = parent->add_child("ToolCooldownHandler");
  auto* handler = n->add_component<ToolCooldownHandler>();
  handler->_creditAndCooldownCTAButton = button;
  handler->_toolCooldownUIContent = panelContent;
  // Passes only the content node, so the panel uses the default slot count of BuildToolsPanel. A
  // button built with a different count would show another number of dots than the panel has
  // items.
  handler->_panelTemplate = [](Node* content) { return BuildToolsPanel(content); };
  return handler;
}

}  // namespace GameToolsEditor
