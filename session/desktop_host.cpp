/*
 * Queues text lines from other threads and turns them, on the main thread, into calls on the
 * scene's handler. Post appends under the lock; RunPending takes the lines in order and hands each
 * to Run, whose false result leaves the line at the head for a later pass.
 */
#include "session/desktop_host.hpp"

#include "engine/engine.hpp"
#include "session/native_communications_handler.hpp"

namespace Varnelo::Utils {

const char* const DesktopHost::kEntryPoints =
    "SetUserValues, UpdateUserValues, UpdateUserValues {json}, UpdateUserValuesFromPrefs";

DesktopHost::DesktopHost(engine::Engine& engine, std::optional<std::string> userValues, Print print)
    : _engine(engine), _userValues(std::move(userValues)), _print(std::move(print)) {}

void DesktopHost::ShowMainActivity(const std::string& screenName) {
  _lastScreen = screenName;
  _print("host screen: " + screenName);
}

void DesktopHost::Unload() {
  _unloaded = true;
  _engine.quit(0);
}

void DesktopHost::Post(std::string line) {
  std::lock_guard lock(_mutex);
  _pending.push_back(std::move(line));
}

void DesktopHost::RunPending() {
  for (;;) {
    std::string line;
    {
      std::lock_guard lock(_mutex);
      if (_pending.empty()) return;
      line = _pending.front();
    }
    // The lock is free while the call runs, so Post is not held up. Post adds only at the back, so
    // the front is still this line when it is popped.
    if (!Run(line)) return;
    std::lock_guard lock(_mutex);
    _pending.pop_front();
  }
}

NativeCommucationsHandler* DesktopHost::Handler() const {
  return _engine.find_object_of_type<NativeCommucationsHandler>(false);
}

bool DesktopHost::Run(const std::string& raw) {
  const auto first = raw.find_first_not_of(" \t\r");
  // A blank line counts as done; false would keep it at the head and block the lines behind it.
  if (first == std::string::npos) return true;
  // Trims both ends, including the \r of a CRLF line: two blanks, "SetUserValues" and \r give
  // first = 2, last = 14 and a length of 13.
  const std::string line = raw.substr(first, raw.find_last_not_of(" \t\r") + 1 - first);
  const auto space = line.find_first_of(" \t");
  const std::string name = line.substr(0, space);
  // Trailing blanks are already gone, so some text must follow the first space and this search
  // finds it.
  const std::string value =
      space == std::string::npos ? std::string() : line.substr(line.find_first_not_of(" \t", space));
  const bool known = name == "SetUserValues" || name == "UpdateUserValues" || name == "UpdateUserValuesFromPrefs";
  if (!known) {
    _print("host: unknown entry point '" + name + "' (known: " + kEntryPoints + ")");
    return true;
  }
  NativeCommucationsHandler* handler = Handler();
  const std::string& scene = _engine.active_scene_name();
  const bool splashStarting = scene.empty() || scene == "SplashLite" || (scene == "Splash" && handler == nullptr);
  if (splashStarting || (handler && scene == "Splash" && !handler->SessionRecordRead())) return false;
  if (!handler) {
    _print("host: " + name + " needs the splash scene; the client is in " + scene + ", call dropped");
    return true;
  }
  if (name == "SetUserValues") {
    handler->SetUserValues();
  } else if (name == "UpdateUserValuesFromPrefs") {
    handler->UpdateUserValuesFromPrefs();
  } else if (value.empty()) {
    handler->UpdateUserValues();
  } else {
    handler->UpdateUserValues(value);
  }
  return true;
}

}  // namespace Varnelo::Utils
