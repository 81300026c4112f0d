#pragma once
// The tools button and the tools panel (assets/ui/layouts/tools.json). The scene places the
// button and gives the handler the panel builder as its template.
#include "engine/math.hpp"

namespace engine {
class Node;
}

namespace GameToolsEditor {

class ToolsIndicatorButton;
class ToolCooldownUIHandler;
class ToolCooldownHandler;

inline constexpr int kSlotsShown = 3;

// A 960 x 120 pill: the credit balance and a dot per slot of each tool.
ToolsIndicatorButton* BuildToolsButton(engine::Node* parent, engine::Vec2 position, int slotsPerTool = kSlotsShown);
// The full-screen panel (hidden, below the screen) under content.
ToolCooldownUIHandler* BuildToolsPanel(engine::Node* content, int slotsPerTool = kSlotsShown);
// The handler on its own node under parent, wired to the button and to a panel built on first use.
ToolCooldownHandler* AddToolCooldownHandler(engine::Node* parent, ToolsIndicatorButton* button, engine::Node* panelContent);

}  // namespace GameToolsEditor
