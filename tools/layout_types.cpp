// The tools components that screens carry, by their class names.
#include "tools/layout_types.hpp"

#include "engine/layout/registry.hpp"
#include "localization/layout_types.hpp"
#include "tools/tool_cooldown_handler.hpp"
#include "tools/tool_cooldown_ui_handler.hpp"
#include "tools/tools_indicator_button.hpp"

namespace GameToolsEditor {

void RegisterLayoutTypes() {
  // The layers below first, so that a builder of this layer may call this alone.
  Varnelo::Localization::RegisterLayoutTypes();
  static bool done = false;
  if (done) return;
  done = true;
  engine::layout::Register<GameToolsEditor::ToolCooldownHandler>("ToolCooldownHandler");
  engine::layout::Register<GameToolsEditor::ToolItem>("ToolItem");
  engine::layout::Register<GameToolsEditor::ToolItemPillar>("ToolItemPillar");
  engine::layout::Register<GameToolsEditor::ToolCooldownUIHandler>("ToolCooldownUIHandler");
  engine::layout::Register<GameToolsEditor::ToolsIndicatorButton>("ToolsIndicatorButton");
}

}  // namespace GameToolsEditor
