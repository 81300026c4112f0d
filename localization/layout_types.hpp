#pragma once
// The localization layer's components, registered for layout files by their class names
// (with the layers' below); registering again is harmless.

namespace Varnelo::Localization {

void RegisterLayoutTypes();

}  // namespace Varnelo::Localization
