#pragma once
// The gameplay layer's components, registered for layout files by their class names
// (with the layers' below); registering again is harmless.

namespace Varnelo::Gameplay {

void RegisterLayoutTypes();

}  // namespace Varnelo::Gameplay
