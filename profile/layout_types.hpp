#pragma once
// The profile layer's components, registered for layout files by their class names
// (with the layers' below); registering again is harmless.

namespace Varnelo::Profile {

void RegisterLayoutTypes();

}  // namespace Varnelo::Profile
