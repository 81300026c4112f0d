#pragma once
// The host on a desktop: the varnelo program plays the host application. It hands the session
// record over (the "userValues" value given on the command line), takes the host's entry-point
// calls as text lines ("UpdateUserValues {json}", from standard input or a test), and on a
// hand-over prints the screen's name and ends the client with success.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "engine/component.hpp"
#include "session/host_bridge.hpp"

namespace engine {
class Engine;
}

namespace Varnelo::Utils {

class NativeCommucationsHandler;

class DesktopHost final : public HostBridge {
 public:
  using Print = std::function<void(const std::string&)>;

  DesktopHost(engine::Engine& engine, std::optional<std::string> userValues, Print print);

  void ShowMainActivity(const std::string& screenName) override;
  std::string GetScreenFlag() override { return _lastScreen; }
  std::optional<std::string> UserValues() override { return _userValues; }
  void Unload() override;

  const std::string& LastScreen() const { return _lastScreen; }
  bool Unloaded() const { return _unloaded; }

  // Queues one entry-point call; safe from any thread (the standard-input reader's).
  void Post(std::string line);
  // Runs the queued calls that can run now, on the main thread. A call waits while the splash
  // scene has not read its stored record yet, as a host calls only once the client is up.
  void RunPending();

  // The entry points a line may name.
  static const char* const kEntryPoints;

 private:
  // False when the call has to wait for the splash scene.
  bool Run(const std::string& line);
  NativeCommucationsHandler* Handler() const;

  engine::Engine& _engine;
  std::optional<std::string> _userValues;
  Print _print;
  std::string _lastScreen;
  bool _unloaded = false;
  std::mutex _mutex;
  std::deque<std::string> _pending;
};

// Runs the desktop host's queued calls every frame; lives across scenes.
class DesktopHostDriver : public engine::Component {
 public:
  DesktopHost* host = nullptr;

 protected:
  void update() override {
    if (host) host->RunPending();
  }
};

}  // namespace Varnelo::Utils
