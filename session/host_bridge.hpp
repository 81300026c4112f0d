#pragma once
// The one seam between the client and the application that hosts it. On a phone the host is
// an activity reached over JNI; on a desktop it is the varnelo program itself (DesktopHost).
// Game code never talks to a host directly: it goes through NativeCallHandler and
// NativeCommucationsHandler.
#include <memory>
#include <optional>
#include <string>

namespace Varnelo::Utils {

class HostBridge {
 public:
  virtual ~HostBridge() = default;
  // The host's screen to show next, by its NativeScreen name.
  virtual void ShowMainActivity(const std::string& screenName) = 0;
  // The host's own screen flag; nothing in the client relies on its value.
  virtual std::string GetScreenFlag() = 0;
  // The "userValues" value the host started the client with, when it gave one.
  virtual std::optional<std::string> UserValues() = 0;
  // Stops the client and leaves the host in front.
  virtual void Unload() = 0;
};

}  // namespace Varnelo::Utils
