#pragma once
// The tools layer's components, registered for layout files by their class names
// (with the layers' below); registering again is harmless.

namespace GameToolsEditor {

void RegisterLayoutTypes();

}  // namespace GameToolsEditor
