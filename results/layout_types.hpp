#pragma once
// The results layer's components, registered for layout files by their class names
// (with the layers' below); registering again is harmless.

namespace Varnelo::Results {

void RegisterLayoutTypes();

}  // namespace Varnelo::Results
