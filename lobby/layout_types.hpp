#pragma once
// The lobby layer's components, registered for layout files by their class names
// (with the layers' below); registering again is harmless.

namespace Varnelo::Lobby {

void RegisterLayoutTypes();

}  // namespace Varnelo::Lobby
