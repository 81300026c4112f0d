#pragma once
// The host on a desktop: the varnelo program plays the host application. It hands the session
// record over (the "userValues" value given on the command line), takes the host's entry-point
// calls as text lines ("UpdateUserValues {json}", from standard input or a test), and on a
// hand-over prints the screen's name. Then, by default (headless, the bot, tests), it ends the
// client with success; in a window it stands in for the host's screen (ServeInPlace): the
// editors it can serve itself, a notice of what the host would open for the others, and an
// explained end where the host keeps control for good.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "engine/component.hpp"
#include "session/host_bridge.hpp"
#include "session/native_screen.hpp"

namespace engine {
class Engine;
}

namespace Varnelo::Utils {

class NativeCommucationsHandler;

class DesktopHost final : public HostBridge {
 public:
  using Print = std::function<void(const std::string&)>;

  DesktopHost(engine::Engine& engine, std::optional<std::string> userValues, Print print);

  // What a window does with a hand-over: serve the screen in place (the avatar and user-name
  // editors), show what the host would open and go back to the game (wallet, bonus, back
  // office, onboarding, creator), or end, explained (log-out and account deletion hand control
  // back for good).
  enum class HandOver { Serve, Show, End };
  static HandOver KindOf(NativeScreen screen);

  struct Request {
    NativeScreen screen = NativeScreen::WALLET;
    HandOver kind = HandOver::End;
    // The host starts the client again: the lobby, with a new connection.
    std::function<void()> backToGame;
    // The client ends with success, as after a hand-over headless.
    std::function<void()> end;
  };
  using Serve = std::function<void(const Request&)>;

  void ShowMainActivity(const std::string& screenName) override;
  std::string GetScreenFlag() override { return _lastScreen; }
  std::optional<std::string> UserValues() override { return _userValues; }
  void Unload() override;

  // Stands in for the host's screens from now on instead of ending the client at each
  // hand-over; an empty function restores the ending.
  void ServeInPlace(Serve serve) { _serve = std::move(serve); }

  const std::string& LastScreen() const { return _lastScreen; }
  // The client was ended by a hand-over.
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
  void End();
  void BackToGame();

  engine::Engine& _engine;
  std::optional<std::string> _userValues;
  Print _print;
  std::string _lastScreen;
  bool _unloaded = false;
  Serve _serve;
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
