#pragma once
// The tool numbering of the REST tool slots ("1", "2", "3" in the slot record).
#include <cstdint>

namespace GameToolsEditor {

enum class ToolType : std::int32_t { NONE = 0, PASS = 1, FREEZE = 2, SHOW = 3 };

}  // namespace GameToolsEditor
