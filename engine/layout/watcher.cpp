/*
 * Each frame's update either reloads every file on F5 or, once the interval has passed, only the
 * files reported as changed; both paths end in reload(), which calls on_reload only if Refresh
 * succeeds.
 */
#include "engine/layout/watcher.hpp"

#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"

namespace engine::layout {

void Watcher::update() {
  if (engine().input().key_down(Key::F5)) {
    reload_all();
    return;
  }
  const double now = engine().time().realtime_since_startup;
  if (next_look_ >= 0 && now < next_look_) return;
  // A negative next_look_ means no look has happened yet, so this pass only sets the schedule:
  // starting at 5.0 with interval 1.0, files are first checked on a frame at 6.0 or later.
  const bool first = next_look_ < 0;
  next_look_ = now + interval;
  // An idle game draws no frames: ask for the one that looks next.
  engine().wake_at(engine().frame_clock_time() + interval);
  if (first) return;
  if (std::vector<std::string> changed = ChangedFiles(); !changed.empty()) reload(changed);
}

void Watcher::reload_all() {
  std::vector<std::string> files;
  for (const auto& [name, path] : LoadedFiles())
    if (!path.empty()) files.push_back(name);
  reload(files);
}

void Watcher::reload(const std::vector<std::string>& files) {
  std::string names;
  for (const std::string& f : files) names += (names.empty() ? "" : ", ") + f + ".json";
  // Emptied before Refresh so errors from an earlier refusal are not counted in this warning.
  last_errors_.clear();
  if (!Refresh(engine(), files, last_errors_)) {
    Console::warning("layout: " + names + " not reloaded, the screen stays as it was (" +
                     std::to_string(last_errors_.size()) + " errors above)");
    return;
  }
  Console::log("layout: reloaded " + (names.empty() ? std::string("nothing") : names));
  if (on_reload) on_reload(files);
}

}  // namespace engine::layout
