/*
 * Turns a session record into the global identity, then takes one of two ways on: the user-name
 * panel when the name is not usable, or the lobby. In "Splash" the start-up task reads the stored
 * record; the host can also have its value fetched, or push one that reloads the scene. The panel
 * step can itself lead to the lobby, when this device holds a name for the player. The waits run
 * in engine tasks, so the entry points return at once.
 */
#include "session/native_communications_handler.hpp"

#include <exception>

#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "core/json/my_serializer.hpp"
#include "core/logger/secret_mask.hpp"
#include "session/native_call_handler.hpp"
#include "session/preferences.hpp"
#include "session/session_keys.hpp"
#include "session/startup_services.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo::Utils {

using engine::Console;

namespace {

constexpr std::string_view kSplashLite = "SplashLite";
constexpr std::string_view kSplash = "Splash";
constexpr const char* kNoUserData = "No user data in the stored preferences";

// Callers meet two kinds of failure: an empty result means no identity, and an exception goes to
// their catch block.
std::optional<UserIdentifier> ParseRecord(const std::string& value) {
  return Network::MySerializer::Deserialize<UserIdentifier>(value);
}

}  // namespace

void NativeCommucationsHandler::start() { start_task("SplashStart", SplashStart()); }

engine::Task NativeCommucationsHandler::SplashStart() {
  co_await engine::next_frame();
  const std::string& scene = engine().active_scene_name();
  // "SplashLite" is only a stop on the way: it loads "Splash" after 0.4 s and leaves the stored
  // record for that scene to read.
  if (scene == kSplashLite) {
    co_await engine::seconds(kSplashLiteDelay);
    engine().load_scene(std::string(kSplash));
    co_return;
  }
  if (scene != kSplash) co_return;
  co_await engine::next_frame();
  // A missing key gives empty text, which takes the same path as a real record. A std::exception
  // from the parse is caught inside, so the flag below is set after a failed parse too.
  SetUserValues(Preferences::Get().get_string(SessionKeys::UserData, ""));
  _recordRead = true;
}

// The default name counts wherever it appears in the text: "DefMax" and "DefMax42" both need a new
// name, while "defmax" passes because the search is case-sensitive. No identity also counts as no
// name.
bool NativeCommucationsHandler::NeedsUserName() {
  const auto& id = UniversalConstants::UserIdentifier();
  return !id || !id->userName || id->userName->empty() ||
         id->userName->find(UniversalConstants::kDefaultPlayerName) != std::string::npos;
}

// The flag belongs to the scene's UniversalConstants instance; without one the call does nothing.
void NativeCommucationsHandler::SetUservaluesUpdated(bool value) {
  if (auto* constants = UniversalConstants::Instance()) constants->IsUservaluesUpdated = value;
}

void NativeCommucationsHandler::SetUserValues(const std::string& value) {
  // The record carries the access token; the console's mask keeps it out of the line.
  Network::SecretMask::InstallConsoleFilter();
  Console::log("Setting Value from Native " + value);
  try {
    UniversalConstants::SetUserIdentifier(ParseRecord(value));
    // An empty parse result has already cleared the identity at this point, and then neither the
    // panel nor the lobby is scheduled.
    if (UniversalConstants::UserIdentifier()) {
      if (NeedsUserName()) {
        ScheduleUserNamePanel();
      } else {
        GotToLobbyWithDelay();
        SetUservaluesUpdated(true);
      }
    }
    // Reached only when nothing above threw, so a record that failed to parse stays in the store.
    Preferences::Get().delete_key(SessionKeys::UserData);
  } catch (const std::exception& e) {
    Console::log("Failed De-serialization of userData from " + value + " || " + e.what());
    SetUservaluesUpdated(false);
    // When the parse threw, the identity from before is still set, and the panel step looks up the
    // stored name of that player.
    ScheduleUserNamePanel();
  }
}

// Makes the same choice with a value fetched from the host. Here an empty parse result counts as a
// missing name, so the panel is scheduled.
void NativeCommucationsHandler::SetUserValues() {
  try {
    HostBridge* host = NativeCallHandler::Host();
    std::optional<std::string> value = host ? host->UserValues() : std::nullopt;
    // A missing host and a host without a value are one case; the throw sends both to the catch
    // block.
    if (!value) throw std::runtime_error("the host gave no userValues");
    Network::SecretMask::InstallConsoleFilter();
    Console::log("userValues from the host " + *value);
    UniversalConstants::SetUserIdentifier(ParseRecord(*value));
    if (NeedsUserName()) {
      ScheduleUserNamePanel();
    } else {
      GotToLobbyWithDelay();
      SetUservaluesUpdated(true);
    }
  } catch (const std::exception& e) {
    Console::error(std::string("Unable to read userValues: ") + e.what());
    SetUservaluesUpdated(true);
    // A failed fetch or parse leaves an earlier identity in force, so the panel is needed only
    // when there is none.
    if (!UniversalConstants::UserIdentifier()) ScheduleUserNamePanel();
  }
}

void NativeCommucationsHandler::UpdateUserValues() {
  try {
    HostBridge* host = NativeCallHandler::Host();
    std::optional<std::string> value = host ? host->UserValues() : std::nullopt;
    if (!value) throw std::runtime_error("the host gave no userValues");
    UpdateUserValues(*value);
  } catch (const std::exception& e) {
    Console::error(std::string("Unable to Set Values: ") + e.what());
    // The splash scene is loaded even when the host gave nothing; the value pushed last then stays
    // stored as it was.
    engine().load_scene(std::string(kSplash));
  }
}

void NativeCommucationsHandler::UpdateUserValues(const std::string& value) {
  Network::SecretMask::InstallConsoleFilter();
  Console::log("Received Value from Native " + value);
  Preferences::Get().set_string(SessionKeys::NativeData, value);
  engine().load_scene(std::string(kSplash));
}

// Writes the stored record to the console, and changes neither the identity nor the store.
void NativeCommucationsHandler::UpdateUserValuesFromPrefs() {
  const auto& prefs = Preferences::Get();
  Network::SecretMask::InstallConsoleFilter();
  Console::log(prefs.has_key(SessionKeys::UserData) ? prefs.get_string(SessionKeys::UserData) : kNoUserData);
}

void NativeCommucationsHandler::ScheduleUserNamePanel() {
  start_task("EnableUserNamePanel", UserNamePanelAfterDelay());
}

engine::Task NativeCommucationsHandler::UserNamePanelAfterDelay() {
  co_await engine::seconds(kUserNamePanelDelay);
  // The identity and the stored name are read after the wait, so a change made during that second
  // still counts.
  EnableUserNamePanel();
}

void NativeCommucationsHandler::EnableUserNamePanel() {
  const auto& id = UniversalConstants::UserIdentifier();
  // The key holds the player id, so players sharing a device keep separate names: player 42 reads
  // "_LOCAL_USER_NAME_42_". Without an identity there is no key to read, and the panel opens.
  const std::string stored =
      id ? Preferences::Get().get_string(SessionKeys::LocalUserName(id->playerId), "") : std::string();
  if (stored.empty()) {
    if (_splashBanner) _splashBanner->set_active(false);
    if (UsernamePanel) UsernamePanel->set_active(true);
    return;
  }
  // A stored name implies an identity, which SetUserName needs, as it changes nothing without one.
  UniversalConstants::SetUserName(stored);
  SetUservaluesUpdated(true);
  GotToLobbyWithDelay();
}

void NativeCommucationsHandler::GotToLobbyWithDelay() {
  // Without the stop, a second request during the wait would leave two tasks that each load the
  // lobby. The new task starts its waits from the beginning.
  GoToLobbyTaskHandle.stop();
  GoToLobbyTaskHandle = start_task("GoToLobby", GoToLobby());
}

engine::Task NativeCommucationsHandler::GoToLobby() {
  // This wait has no time limit: the splash stays until the translations report ready, and the 0.5
  // s are counted from then.
  co_await engine::until([] { return StartupServices::IsTranslationReady(); });
  co_await engine::seconds(kLobbyDelay);
  StartupServices::RunStartLogger();
  engine().load_scene(std::string(UniversalConstants::LobbySceneName));
}

}  // namespace Varnelo::Utils
