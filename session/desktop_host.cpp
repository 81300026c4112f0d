/*
 * Plays the host application for the client, in two independent directions. Outward,
 * ShowMainActivity records a screen name and Unload acts on it, so the name has to be set first;
 * the hand-over then goes to the installed serve function or ends the client. Inward, Post queues
 * text lines under a mutex, and RunPending feeds them in order to Run, which calls the handler
 * found in the scene.
 */
#include "session/desktop_host.hpp"

#include "core/ui/loading_indicator.hpp"
#include "engine/engine.hpp"
#include "session/native_communications_handler.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo::Utils {

const char* const DesktopHost::kEntryPoints =
    "SetUserValues, UpdateUserValues, UpdateUserValues {json}, UpdateUserValuesFromPrefs";

DesktopHost::DesktopHost(engine::Engine& engine, std::optional<std::string> userValues, Print print)
    : _engine(engine), _userValues(std::move(userValues)), _print(std::move(print)) {}

void DesktopHost::ShowMainActivity(const std::string& screenName) {
  _lastScreen = screenName;
  _print("host screen: " + screenName);
}

// Screens without a case of their own fall to Show, so a newly added one is announced and does not
// end the client.
DesktopHost::HandOver DesktopHost::KindOf(NativeScreen screen) {
  switch (screen) {
    case NativeScreen::AVATAR_EDIT:
    case NativeScreen::USERNAME_EDIT: return HandOver::Serve;
    case NativeScreen::LOGOUT:
    case NativeScreen::DELETE_ACCOUNT: return HandOver::End;
    default: return HandOver::Show;
  }
}

void DesktopHost::Unload() {
  const auto screen = NativeScreenFromName(_lastScreen);
  // Without a serve function, or with a name that matches no screen, the hand-over ends the
  // client.
  if (!_serve || !screen) return End();
  Request request;
  request.screen = *screen;
  request.kind = KindOf(*screen);
  // Both callbacks capture this, so the request must not be used after the host is gone.
  request.backToGame = [this] { BackToGame(); };
  request.end = [this] { End(); };
  // Indexed by HandOver's numeric value, so the texts must keep the enum's order: Serve, Show,
  // End.
  static constexpr const char* kSaid[] = {"serving it here", "showing what the host would open", "the client ends"};
  _print("host: " + _lastScreen + ", " + kSaid[static_cast<int>(request.kind)]);
  // The host's screen is in front now, not the client's "Redirecting...".
  LoadingIndicatorLogo::Hide(LoadingReason::HostHandOver);
  _serve(request);
}

void DesktopHost::End() {
  _unloaded = true;
  _engine.quit(0);
}

void DesktopHost::BackToGame() {
  _print("host: back to the game");
  LoadingIndicatorLogo::Hide(LoadingReason::HostHandOver);
  // The hand-over closed the connection; a fresh lobby opens a new one, as a new start would.
  _engine.load_scene(std::string(UniversalConstants::LobbySceneName));
}

void DesktopHost::Post(std::string line) {
  std::lock_guard lock(_mutex);
  _pending.push_back(std::move(line));
}

// The line is copied and the lock released before Run, so Post never waits on a handler call. The
// line leaves the queue only once Run returns true; a waiting call therefore stays in front and
// holds back those behind it.
void DesktopHost::RunPending() {
  for (;;) {
    std::string line;
    {
      std::lock_guard lock(_mutex);
      if (_pending.empty()) return;
      line = _pending.front();
    }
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
  if (first == std::string::npos) return true;
  // Drops the carriage return too: "  SetUserValues\r" has first 2 and last 14, giving 13
  // characters.
  const std::string line = raw.substr(first, raw.find_last_not_of(" \t\r") + 1 - first);
  const auto space = line.find_first_of(" \t");
  const std::string name = line.substr(0, space);
  const std::string value =
      space == std::string::npos ? std::string() : line.substr(line.find_first_not_of(" \t", space));
  const bool known = name == "SetUserValues" || name == "UpdateUserValues" || name == "UpdateUserValuesFromPrefs";
  if (!known) {
    _print("host: unknown entry point '" + name + "' (known: " + kEntryPoints + ")");
    // True means finished with, not succeeded: false would leave the line blocking the queue.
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
