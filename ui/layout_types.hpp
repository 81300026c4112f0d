#pragma once
// The ui layer's components, registered for layout files by their class names
// (with the layers' below); registering again is harmless.

namespace Varnelo::Utils {

void RegisterLayoutTypes();

}  // namespace Varnelo::Utils
