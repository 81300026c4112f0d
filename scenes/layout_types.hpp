#pragma once
// Every layer's component types for layout files, and where the files are: called once at start
// (the programs and the tests' scene set-up); calling it again is harmless.

namespace Varnelo::Scenes {

void RegisterAllLayoutTypes();

}  // namespace Varnelo::Scenes
