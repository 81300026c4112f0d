/*
 * Passes the client's requests to one shared host bridge and logs around them. The full hand-over
 * builds on the single calls and runs them in a fixed order, with the unload last because it ends
 * the client.
 */
#include "session/native_call_handler.hpp"

#include "engine/console.hpp"
#include "core/logger/my_logger.hpp"
#include "session/game_events.hpp"
#include "core/ui/loading_indicator.hpp"

namespace Varnelo::Utils {

using engine::Console;

void NativeCallHandler::SetHost(std::shared_ptr<HostBridge> host) { _host = std::move(host); }

// The pointer is borrowed: the handler keeps its share of the bridge, and a later SetHost can
// destroy the object behind it.
HostBridge* NativeCallHandler::Host() { return _host.get(); }

void NativeCallHandler::SetNativeAndroidScreen(NativeScreen screen) {
  const std::string name(NativeScreenName(screen));
  Console::log("SetNativeAndroidScreen -- function call -- start" + name);
  Console::log("SetNativeAndroidScreen -- Calling show main activity with string : " + name);
  if (_host) {
    _host->ShowMainActivity(name);
  } else {
    Console::warning("SetNativeAndroidScreen -- no host to show " + name);
  }
  Console::log("SetNativeAndroidScreen -- function call -- end");
}

std::string NativeCallHandler::GetNativeAndroidScreen() {
  Console::log("GetNativeAndroidScreen -- function call");
  return _host ? _host->GetScreenFlag() : std::string();
}

void NativeCallHandler::Unload() {
  if (_host) _host->Unload();
}

void NativeCallHandler::SetNativeScreenAndUnload(NativeScreen screen) {
  Network::MyLogger::Log(std::string(NativeScreenName(screen)) + " - Call");
  LoadingIndicatorLogo::Show("Redirecting...", LoadingReason::HostHandOver);
  // With no current hub the hand-over simply goes on.
  if (auto* hub = GameEvents::Current()) hub->Disconnect();
  // The screen's name has to reach the host before Unload, while the client is still there to send
  // it.
  SetNativeAndroidScreen(screen);
  Unload();
}

}  // namespace Varnelo::Utils
