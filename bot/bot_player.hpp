#pragma once
// The built-in player: plays whole games unattended through the same input a person gives
// (pointer swipes and taps pushed into the engine's input queue), prints what happens, and
// ends the run after the games it was asked for, or with a reason when it cannot play.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.hpp"
#include "engine/input.hpp"
#include "core/records/socket_events.hpp"
#include "core/event.hpp"

namespace Varnelo::Bot {

enum class Strategy { Random, True, False, Idle };

std::optional<Strategy> ParseStrategy(std::string_view name);
std::string_view StrategyName(Strategy s);

struct BotOptions {
  Strategy strategy = Strategy::Random;
  int games = 1;
  std::uint64_t seed = 1;
  bool tools = false;
  // Once put out, tap Watch on the reward screen and follow the game to its end.
  bool watch = false;
};

// Exit statuses when the bot cannot play.
inline constexpr int kExitNoLobby = 3;
inline constexpr int kExitJoinRefused = 4;
inline constexpr int kExitServerGone = 5;

// A node the bot taps by its path from the scene's roots, with the scene that holds it.
struct TapPath {
  std::string_view scene;
  std::string_view path;
};
inline constexpr TapPath kJoinTap{"Lobby", "LobbySceneCanvas/Screens/LobbyScreen/Body/JoinBTN"};
inline constexpr TapPath kConfirmTap{"Lobby", "LobbySceneCanvas/Screens/CategorySelectionScreen/ConfirmBar/ConfirmBTN"};

class BotPlayer : public engine::Component {
 public:
  // Every path the bot taps, for the layout test to check against the built scenes.
  static const std::vector<TapPath>& TapPaths();

  BotOptions options;
  // Where the bot's lines go (standard output in the program).
  std::function<void(const std::string&)> print;
  // How long the server may stay out of reach before the bot gives up, seconds.
  double serverGoneLimit = 60;
  double noLobbyLimit = 60;

  int GamesPlayed() const { return _games; }

 protected:
  void awake() override;
  void update() override;
  void on_destroy() override {
    _hub.Clear();
    _sending.Reset();
  }

 private:
  struct Step {
    double at = 0;  // real time since start-up
    engine::RawInput input;
  };

  void Say(const std::string& line);
  void Observe();
  void OnSocketEvent(Network::SocketEvents kind, const std::string& data);
  void WatchConnection(double now);
  void PlayLobby(double now);
  void PlayGame(double now);
  void FinishGame(double now);
  // Taps a node's centre when it is on screen (and, for a button, interactable).
  bool TapNode(engine::Node* node, double now);
  // Gestures, one input event per step; a new one waits for the last to finish.
  bool Busy() const { return !_steps.empty(); }
  void Flush(double now);
  void Swipe(engine::Vec2 from, engine::Vec2 to, double now);
  void Tap(engine::Vec2 at, double now, double delay = 0);
  void Push(engine::RawInput::Kind kind, engine::Vec2 at, double when);

  std::vector<Step> _steps;
  std::mt19937_64 _random;
  Utils::SubscriptionSet _hub;
  Utils::Subscription _sending;
  int _toolSentFor = 0, _answerSentFor = 0;
  bool _observing = false;
  std::string _scene;
  int _games = 0;

  // The lobby.
  double _lobbySince = -1;
  double _nextTapAt = 0;
  int _joinAttempts = 0;
  bool _confirmed = false, _waiting = false;

  // The connection.
  double _offlineSince = -1;
  bool _offlineSaid = false;
  const void* _connectedSocket = nullptr;  // compared, never followed
  std::string _indicatorText;

  // The game.
  int _cardId = 0;
  double _answerDelayMs = 0;
  bool _answered = false;
  bool _toolDone = false;
  double _toolAt = 0;
  double _cardSince = 0;
  double _checkAt = -1;
  bool _lastWasTool = false;
  // The last gesture, for telling it when the card did not take it; lost ones this game.
  std::string _lastGesture;
  engine::Vec2 _lastGestureAt;
  double _lastGestureSince = 0;
  int _lost = 0;
  // The game-over line is out: later replies are not narrated.
  bool _gameEnded = false;
  std::string _action;
  bool _resultPrinted = false;
  bool _watchTapped = false;
  int _watchCard = 0;
  double _watchTapAt = 0;
  double _backAt = 0;
};

}  // namespace Varnelo::Bot
