#pragma once
// The client's calls on its host: which host screen to show, and the shared hand-over that
// ends the client in front of that screen.
#include <memory>
#include <string>

#include "session/host_bridge.hpp"
#include "session/native_screen.hpp"

namespace Varnelo::Utils {

class NativeCallHandler {
 public:
  // The host of this run; without one the calls only log.
  static void SetHost(std::shared_ptr<HostBridge> host);
  static HostBridge* Host();

  static void SetNativeAndroidScreen(NativeScreen screen);
  static std::string GetNativeAndroidScreen();
  static void Unload();

  // The hand-over the burger menu and the other screens share: the "Redirecting..." indicator
  // (never released, the client leaves), OnDisconnect on the hub so the socket closes, the
  // screen's name to the host, then the unload.
  static void SetNativeScreenAndUnload(NativeScreen screen);

 private:
  static inline std::shared_ptr<HostBridge> _host;
};

}  // namespace Varnelo::Utils
