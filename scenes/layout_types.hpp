#pragma once
// Every layer's component types for layout files, and where the files are: called once at start
// (the programs and the tests' scene set-up); calling it again is harmless.

namespace engine {
class Engine;
namespace layout {
class Watcher;
}
}  // namespace engine

namespace Varnelo::Scenes {

void RegisterAllLayoutTypes();

// For a program run from its build tree: follows the layout files (about once a second, and F5)
// and rebuilds the current scene when one changes and still builds; a broken file keeps the
// screen and logs why. Does nothing for an installed program.
void WatchLayoutFiles(engine::Engine& engine);
// The same, wherever the files are.
engine::layout::Watcher* AttachLayoutWatcher(engine::Engine& engine);

}  // namespace Varnelo::Scenes
