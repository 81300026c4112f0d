/*
 * Builds the tools button and panel from the "tools" layout and connects them to a handler node.
 * Layout fields supply the fixed parts, while the dots and slot items are spawned here in a loop
 * and appended to the component lists. Tool index 0, 1, 2 stands for pass, freeze, show both in
 * kTools and where a list is chosen, so the two must keep the same order.
 */
#include "tools/tools_builders.hpp"

#include <string>

#include "core/ui/screen_transitions.hpp"
#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "localization/text_binding.hpp"
#include "tools/layout_types.hpp"
#include "tools/tool_cooldown_handler.hpp"
#include "tools/tool_cooldown_ui_handler.hpp"
#include "tools/tools_indicator_button.hpp"

namespace GameToolsEditor {

using engine::Node;
using engine::Vec2;

namespace {

// Registers the component types on the way, so they are known by class name before the layout that
// receives these options is created.
engine::layout::Options Texts() {
  RegisterLayoutTypes();
  return {
      [bind = Varnelo::Localization::BindToKeys()](engine::Text* text, const std::string& key) { bind(text, key); }};
}

// Per tool, in the slots' order: its name in the files and the templates of its dot and slot.
struct ToolNames {
  const char* key;
  const char* dot;
  const char* slot;
};
// The key completes a node path in the button layout, as in "GrouptutorialAnimationPass/Dots", so
// it has to match the layout's node names.
constexpr ToolNames kTools[] = {{"tutorialAnimationPass", "PassDot", "PassSlot"},
                                {"tutorialAnimationFreeze", "FreezeDot", "FreezeSlot"},
                                {"tutorialAnimationShow", "ShowDot", "ShowSlot"}};

}  // namespace

ToolsIndicatorButton* BuildToolsButton(Node* parent, Vec2 position, int slotsPerTool) {
  const engine::layout::Instance ui = engine::layout::Spawn(parent, "tools", "ToolsButton", Texts());
  auto* indicator = ui.get<ToolsIndicatorButton>("/");
  if (!indicator) return nullptr;
  ui.root()->set_anchored_position(position);
  for (int tool = 0; tool < 3; ++tool) {
    Node* row = ui.node(std::string("Group") + kTools[tool].key + "/Dots");
    // A missing row skips that tool alone; its indicator list stays empty.
    if (!row) continue;
    auto& dots = tool == 0 ? indicator->_passIndicators : tool == 1 ? indicator->_freezeIndicators : indicator->_showIndicators;
    for (int i = 0; i < slotsPerTool; ++i) {
      // Spawned without Texts(), which is fine for the types because the button's own spawn above
      // has registered them.
      const engine::layout::Instance dot = engine::layout::Spawn(row, "tools", kTools[tool].dot);
      if (!dot.root()) continue;
      dot.root()->set_name("Dot" + std::to_string(i));
      dots.push_back(dot.root()->get_component<engine::Image>());
    }
  }
  return indicator;
}

ToolCooldownUIHandler* BuildToolsPanel(Node* content, int slotsPerTool) {
  const engine::layout::Instance ui = engine::layout::Instantiate(content, "tools", Texts());
  auto* panel = ui.get<ToolCooldownUIHandler>("/");
  if (!panel) return nullptr;
  const float canvasHeight = content->engine().canvas_size().y;
  // The sheet rests a screen height below and slides up to the bottom edge.
  if (panel->_panel) panel->_panel->set_anchored_position({0, -canvasHeight});
  if (panel->_refreshToolConfirmPanel) panel->_refreshToolConfirmPanel->screenHeight = canvasHeight;
  // The close button fades in with the header.
  if (panel->_closeButton)
    if (auto* image = panel->_closeButton->get_component<engine::Image>()) image->color.a = 0;
  // The slots, as many as the tools have.
  for (int tool = 0; tool < 3; ++tool) {
    // The pillars come from the layout and their list is only read; what grows is each pillar's
    // _toolItems.
    const auto& pillars = tool == 0   ? panel->_passToolItemPillars
                          : tool == 1 ? panel->_freezeToolItemPillars
                                      : panel->_showToolItemPillars;
    for (ToolItemPillar* pillar : pillars) {
      if (!pillar) continue;
      for (int i = 0; i < slotsPerTool; ++i) {
        const engine::layout::Instance slot =
            engine::layout::Spawn(&pillar->node(), "tools", kTools[tool].slot, Texts());
        auto* item = slot.get<ToolItem>("/");
        if (!item) continue;
        item->node().set_name("ToolItem" + std::to_string(i));
        // The order of appending is the index UpdateToolsCooldown goes by, so ToolItem0 shows the
        // first slot of the sorted list.
        pillar->_toolItems.push_back(item);
      }
    }
  }
  return panel;
}

ToolCooldownHandler* AddToolCooldownHandler(Node* parent, ToolsIndicatorButton* button, Node* panelContent) {
  Node* n = parent->add_child("ToolCooldownHandler");
  auto* handler = n->add_component<ToolCooldownHandler>();
  handler->_creditAndCooldownCTAButton = button;
  handler->_toolCooldownUIContent = panelContent;
  // Only stored here; the handler calls it when the panel is first opened. The default of
  // kSlotsShown applies, giving three items per pillar.
  handler->_panelTemplate = [](Node* content) { return BuildToolsPanel(content); };
  return handler;
}

}  // namespace GameToolsEditor
