#include "bot/bot_player.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/card.hpp"
#include "results/game_end_reward_screen.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_handler.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "scenes/connection_overlay.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "ui/message_dialog.hpp"
#include "core/ui/loading_indicator.hpp"

namespace Varnelo::Bot {

using engine::RawInput;
using engine::Vec2;
using Network::SocketEvents;
using Utils::GameStatusSO;
using Utils::UniversalConstants;
using json = nlohmann::json;

namespace {

constexpr std::string_view kLobbyScene = "Lobby";
constexpr std::string_view kGameScene = "BattleRoyalGamePlay";
// Far enough for the card to take the gesture (a quarter of the width, a fifth of the height).
constexpr float kSideways = 450;
constexpr float kUpDown = 560;
constexpr double kStepSeconds = 1.0 / 60;
// Two taps this far apart are a double tap (between 0.1 s and 0.5 s).
constexpr double kDoubleTapGap = 0.22;
// After a tool, the card settles before it is answered.
constexpr double kAfterTool = 0.7;
// Between taps on the lobby's screens: their fades take about half a second.
constexpr double kSettle = 0.8;
// Seconds of the lobby's countdown the bot wants left before it starts to join.
constexpr int kJoinMargin = 7;
constexpr int kJoinTries = 5;
// A new card settles (its entrance, the last one's exit) before the first gesture.
constexpr double kCardSettle = 0.3;
// When a gesture's effect is looked for, counted from the gesture's start.
constexpr double kCheckAfter = 0.4;

std::string Number(double v) {
  char text[32];
  if (std::fabs(v - std::round(v)) < 1e-6) {
    std::snprintf(text, sizeof text, "%.0f", v);
  } else {
    std::snprintf(text, sizeof text, "%.2f", v);
  }
  return text;
}

double ServerNowMs() {
  auto* keeper = Utils::ServerTimeKeeper::Instance();
  const auto now = keeper ? keeper->GetUtc() : std::chrono::system_clock::now();
  return std::chrono::duration<double, std::milli>(now.time_since_epoch()).count();
}

double Ms(BattleRoyalHandler::UtcTime t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

}  // namespace

std::optional<Strategy> ParseStrategy(std::string_view name) {
  if (name == "random") return Strategy::Random;
  if (name == "true") return Strategy::True;
  if (name == "false") return Strategy::False;
  if (name == "idle") return Strategy::Idle;
  return std::nullopt;
}

std::string_view StrategyName(Strategy s) {
  switch (s) {
    case Strategy::Random: return "random";
    case Strategy::True: return "true";
    case Strategy::False: return "false";
    case Strategy::Idle: return "idle";
  }
  return "random";
}

void BotPlayer::awake() { _random.seed(options.seed); }

void BotPlayer::Say(const std::string& line) {
  if (print) print("bot: " + line);
}

void BotPlayer::update() {
  const double now = engine().time().realtime_since_startup;
  const std::string& scene = engine().active_scene_name();
  if (scene != _scene) {
    _scene = scene;
    _connectedSocket = nullptr;  // the new scene's connection is its own
  }
  Observe();
  Flush(now);
  WatchConnection(now);
  if (engine().quit_requested()) return;
  if (scene == kLobbyScene) {
    PlayLobby(now);
  } else if (scene == kGameScene) {
    PlayGame(now);
  }
}

void BotPlayer::Observe() {
  if (!_sending.Active())
    _sending = Network::SocketWrapper::SendEvent.Add([this](const Network::SocketMessageEvent& message) {
      // What left for which card: a tool or an answer sent is a gesture the card took.
      if (!message.eventName || (*message.eventName != "TOOL" && *message.eventName != "VERIFY_ANSWER")) return;
      const json data = json::parse(message.data.text, nullptr, false);
      if (!data.is_object() || !data.contains("qusId") || !data["qusId"].is_number_integer()) return;
      (*message.eventName == "TOOL" ? _toolSentFor : _answerSentFor) = data["qusId"].get<int>();
    });
  auto* hub = Utils::GameEvents::Current();
  if (!hub) {
    _observing = false;
    return;
  }
  if (_observing) return;
  _observing = true;
  _hub.Clear();
  _hub += hub->OnSocketEventReceived.Add(
      [this](SocketEvents kind, const std::string& data) { OnSocketEvent(kind, data); });
}

void BotPlayer::OnSocketEvent(SocketEvents kind, const std::string& data) {
  const json message = json::parse(data, nullptr, false);
  if (message.is_discarded() || !message.is_object()) return;
  try {
    switch (kind) {
      case SocketEvents::VALIDATE_ANSWER: {
        // The game-over line is the game's last: a reply that comes later (to a time-out sent
        // after the server had ended the game) is not told.
        if (_gameEnded) break;
        const bool correct = message.value("isCorrect", 0) == 1;
        const auto& tools = message.value("tools", json::object());
        Say("verdict question=" + std::to_string(message.value("qusId", 0)) + (correct ? " correct" : " wrong") +
            " lives=" + std::to_string(tools.is_object() ? tools.value("life", 0) : 0) +
            " score=" + Number(message.value("score", 0.0)));
        break;
      }
      case SocketEvents::ELIMINATED:
        Say("eliminated");
        break;
      case SocketEvents::GAME_END:
        Say("the game ended");
        break;
      default:
        break;
    }
  } catch (const json::exception&) {
    // A field of the wrong type: the game itself reports it; the bot only narrates.
  }
}

void BotPlayer::WatchConnection(double now) {
  auto* socket = Network::SocketWrapper::Instance();
  const bool connected = socket && socket->IsConnected();
  if (connected) {
    if (_offlineSaid) Say("reconnected after " + Number(std::round((now - _offlineSince) * 10) / 10) + " s");
    _offlineSince = -1;
    _offlineSaid = false;
    _connectedSocket = socket;
  } else {
    if (_offlineSince < 0) _offlineSince = now;
    // Each scene opens its own connection: only the one that was open going down is a loss.
    if (!_offlineSaid && socket && socket == _connectedSocket) {
      _offlineSaid = true;
      Say("connection lost, reconnecting");
    }
    if (now - _offlineSince > serverGoneLimit) {
      Say("cannot play: the server has been out of reach for " + Number(serverGoneLimit) + " s");
      engine().quit(kExitServerGone);
      return;
    }
  }
  // What the loading indicator tells a person (the reconnecting message among them).
  auto* indicator = Utils::LoadingIndicatorLogo::Instance();
  const std::string shown = indicator && indicator->isActive && indicator->_txt_message ? indicator->_txt_message->text : "";
  if (shown != _indicatorText) {
    _indicatorText = shown;
    if (!shown.empty()) Say("screen: " + shown);
  }
}

// The lobby as a person goes through it: PLAY NOW while the lobby's countdown leaves time to
// join, the first topic of the category selection, CONFIRM, then the wait screen until the
// lobby takes the player into the game. An error dialog is closed and the way tried again.
void BotPlayer::PlayLobby(double now) {
  using Utils::Screens;
  using BattleRoyal::LobbyCountdown;
  if (_lobbySince < 0) {
    _lobbySince = now;
    _nextTapAt = now + kSettle;
    _joinAttempts = 0;
    _waiting = false;
  }
  // The loading indicator covers the screens while it shows: a tap then would be lost.
  if (Busy() || now < _nextTapAt || Utils::LoadingIndicatorLogo::IsShowing()) return;
  auto* handler = engine().find_object_of_type<BattleRoyal::LobbyHandler>();
  if (!handler) return;
  if (auto* dialog = engine().find_object_of_type<Utils::MessageDialogBox>();
      dialog && dialog->CloseBTN && dialog->CloseBTN->node().active_in_hierarchy()) {
    Say("closing the message \"" + (dialog->MessageText ? dialog->MessageText->text : std::string()) + "\"");
    if (_confirmed && ++_joinAttempts >= kJoinTries) {
      Say("cannot play: the server refused the join " + std::to_string(_joinAttempts) + " times");
      engine().quit(kExitJoinRefused);
      return;
    }
    _confirmed = false;
    TapNode(&dialog->CloseBTN->node(), now);
    return;
  }
  const Screens screen = UniversalConstants::CurrentScreen;
  if (screen == Screens::LobbyWaitScreen) {
    if (!_waiting) {
      _waiting = true;
      _confirmed = false;
      Say("waiting in lobby " + GameStatusSO::Shared().LobbyId.Get());
    }
    _lobbySince = now;  // joined: the wait is the lobby's own
    return;
  }
  _waiting = false;
  if (now - _lobbySince > noLobbyLimit) {
    Say("cannot play: no lobby could be joined for " + Number(noLobbyLimit) + " s");
    engine().quit(kExitNoLobby);
    return;
  }
  if (screen == Screens::LobbyScreen) {
    // The countdown must leave time to join, as the screen shows a person.
    if (!handler->CurrentLobby() || !LobbyCountdown::IsSafeToJoinLobby ||
        LobbyCountdown::AbsoluteTimeRemainingSeconds < kJoinMargin)
      return;
    if (TapNode(engine().find(kJoinTap.path), now))
      Say("PLAY NOW in lobby " + handler->CurrentLobby()->lobbyId);
    return;
  }
  if (screen == Screens::CategorySelectionScreen) {
    auto* categories = engine().find_object_of_type<BattleRoyal::CategorySelectionScreen>();
    if (!categories || categories->Cards().empty()) return;
    engine::Node* confirm = engine().find(kConfirmTap.path);
    if (confirm && confirm->active_in_hierarchy()) {
      if (TapNode(confirm, now)) {
        _confirmed = true;
        Say("CONFIRM");
      }
      return;
    }
    if (TapNode(&categories->Cards()[0]->node(), now)) Say("topic 1 of " + std::to_string(categories->Cards().size()));
  }
}

const std::vector<TapPath>& BotPlayer::TapPaths() {
  static const std::vector<TapPath> paths{kJoinTap, kConfirmTap};
  return paths;
}

bool BotPlayer::TapNode(engine::Node* node, double now) {
  if (!node || !node->active_in_hierarchy()) return false;
  if (auto* button = node->get_component<engine::Button>(); button && !button->interactable()) return false;
  Tap(node->world_position(), now);
  _nextTapAt = now + kSettle;
  return true;
}

void BotPlayer::PlayGame(double now) {
  _lobbySince = -1;
  auto* end = engine().find_object_of_type<BattleRoyal::GameEndRewardScreen>(true);
  if (end && end->IsShown()) {
    FinishGame(now);
    return;
  }
  _resultPrinted = false;
  auto* handler = BattleRoyalHandler::Instance();
  if (!handler) return;
  if (handler->IsWatching()) {
    // A watcher's card is only looked at: each is told once, and no gesture is made.
    if (handler->CurrentCard() && handler->WatchedCards() != _watchCard) {
      _watchCard = handler->WatchedCards();
      Say("watch round " + std::to_string(handler->CurrentRound() + 1) + " question=" +
          std::to_string(handler->CurrentQuestionId()) + ": " + handler->CurrentCard()->questionText->text);
    }
    return;
  }
  Card* card = handler->CurrentCard();
  if (!card) return;
  const int id = handler->CurrentQuestionId();
  if (id != _cardId) {
    _cardId = id;
    _gameEnded = false;
    _answered = false;
    _toolDone = !options.tools;
    _toolAt = -1;
    _cardSince = now;
    _checkAt = -1;
    // A moment within the first 60% of the answer window, drawn for every card so that a run
    // with a seed answers the same way whatever the strategy.
    const double window = std::max(0.0, static_cast<double>(GameStatusSO::Shared().AnswerTime));
    _answerDelayMs = std::uniform_real_distribution<double>(0, 0.6 * window)(_random);
    const bool heads = std::bernoulli_distribution(0.5)(_random);
    _action = options.strategy == Strategy::True    ? "TRUE"
              : options.strategy == Strategy::False ? "FALSE"
              : options.strategy == Strategy::Idle  ? ""
              : heads                              ? "TRUE"
                                                   : "FALSE";
    Say("round " + std::to_string(handler->CurrentRound() + 1) + " question=" + std::to_string(id) + ": " +
        card->questionText->text);
  }
  auto* swipe = card->get_component<SwipeEffect>();
  const bool atRest = card->node().active_in_hierarchy() && swipe && swipe->IsAlive() &&
                      card->node().effective_opacity() > 0.99f;
  if (Busy()) return;
  // A gesture the card did not take is not made again: it is told and counted, so that lost
  // input shows in the game's result instead of being covered up.
  if (_checkAt >= 0 && now >= _checkAt) {
    _checkAt = -1;
    const bool toolMissed = _lastWasTool && _toolSentFor != id && handler->CurrentToolEnum() == SwipeActions::NONE;
    const bool answerMissed = !_lastWasTool && _answerSentFor != id && !handler->HasPendingAnswer();
    if (toolMissed || answerMissed) {
      ++_lost;
      Say("lost gesture " + _lastGesture + " on question=" + std::to_string(id) + " round=" +
          std::to_string(handler->CurrentRound() + 1) + " at " + Number(std::round(_lastGestureAt.x)) + "," +
          Number(std::round(_lastGestureAt.y)) + ", " + Number(std::round(_lastGestureSince * 100) / 100) +
          " s after the card showed");
      // A tool that did not take leaves the card to be answered.
      if (toolMissed) _answered = false;
    }
  }
  if (!atRest || now - _cardSince < kCardSettle) return;
  const Vec2 on = card->node().world_position() + Vec2{0, -220};

  if (!_toolDone) {
    _toolDone = true;
    if (handler->CurrentToolEnum() != SwipeActions::NONE) return;
    if (BattleRoyalHandler::PassCount > 0) {
      _lastGesture = "PASS (swipe up)";
      Swipe(on, on + Vec2{0, kUpDown}, now);
      _answered = true;
    } else if (BattleRoyalHandler::FreezeCount > 0) {
      _lastGesture = "FREEZE (swipe down)";
      Swipe(on, on - Vec2{0, kUpDown}, now);
    } else if (BattleRoyalHandler::ShowCount > 0) {
      _lastGesture = "SHOW (double tap)";
      Tap(on, now);
      Tap(on, now, kDoubleTapGap);
    } else {
      return;
    }
    Say("round " + std::to_string(handler->CurrentRound() + 1) + " tool " + _lastGesture);
    _lastGestureAt = on;
    _lastGestureSince = now - _cardSince;
    _toolAt = now;
    _lastWasTool = true;
    _checkAt = now + kCheckAfter;
    return;
  }
  if (_answered || _action.empty()) return;
  if (_toolAt >= 0 && now - _toolAt < kAfterTool) return;
  const double shownMs = Ms(handler->QuestionScheduledAt());
  if (ServerNowMs() < shownMs + _answerDelayMs) return;
  _answered = true;
  Say("round " + std::to_string(handler->CurrentRound() + 1) + " answer " + _action + " after " +
      Number(std::round((ServerNowMs() - shownMs) / 10) / 100) + " s");
  Swipe(on, on + Vec2{_action == "TRUE" ? kSideways : -kSideways, 0}, now);
  _lastGesture = "answer " + _action + (_action == "TRUE" ? " (swipe right)" : " (swipe left)");
  _lastGestureAt = on;
  _lastGestureSince = now - _cardSince;
  _lastWasTool = false;
  _checkAt = now + kCheckAfter;
}

void BotPlayer::FinishGame(double now) {
  auto* end = engine().find_object_of_type<BattleRoyal::GameEndRewardScreen>(true);
  if (!end) return;
  auto* handler = BattleRoyalHandler::Instance();
  if (options.watch && !_resultPrinted && !_watchTapped && end->IsWatchable()) {
    if (Busy() || !end->_watchButton || !end->_watchButton->node().active_in_hierarchy()) return;
    _watchTapped = true;
    _steps.clear();
    Say("watching lobby=" + GameStatusSO::Shared().LobbyId.Get() + " after elimination rank=" +
        std::to_string(end->Result().rank));
    Tap(end->_watchButton->node().world_position(), now);
    _watchTapAt = now;
    return;
  }
  // The tap is on its way: the screen stays until the watch begins. A tap it did not take is
  // told, and the game ends as without watching.
  if (_watchTapped && !_resultPrinted && handler && !handler->WatchEnded() && !handler->IsWatching()) {
    if (now - _watchTapAt < 3) return;
    ++_lost;
    Say("lost gesture tap Watch on the reward screen");
    _watchTapped = false;
  }
  if (!_resultPrinted) {
    if (_watchTapped && handler && handler->WatchEnded())
      Say("watched to the end lobby=" + GameStatusSO::Shared().LobbyId.Get() + " winner=" +
          (handler->WatchWinner().empty() ? std::string("none") : handler->WatchWinner()) +
          " cards=" + std::to_string(handler->WatchedCards()));
    _watchTapped = false;
    _watchCard = 0;
    _resultPrinted = true;
    _cardId = 0;
    _steps.clear();
    const auto& r = end->Result();
    Say("game over lobby=" + GameStatusSO::Shared().LobbyId.Get() + " rank=" + std::to_string(r.rank) +
        " players=" + std::to_string(r.playerCount) + " score=" + Number(r.score) +
        " rounds=" + std::to_string(r.roundsCompleted) + " prize=" + Number(r.prize) +
        " lost=" + std::to_string(_lost));
    // The connection overlay's figures, so a run without a window shows how the link did.
    if (auto* overlay = Scenes::ConnectionOverlay::Instance()) Say("link " + overlay->Summary());
    _lost = 0;
    _gameEnded = true;
    ++_games;
    if (_games >= options.games) {
      engine().quit(0);
      return;
    }
    _backAt = now + 1.0;
  }
  if (_backAt > 0 && now >= _backAt && end->_backButton && !Busy()) {
    _backAt = 0;
    Say("back to the lobby for game " + std::to_string(_games + 1) + " of " + std::to_string(options.games));
    Tap(end->_backButton->node().world_position(), now);
  }
}

void BotPlayer::Flush(double now) {
  // One event a frame: the input phase turns each frame's pointer events into one gesture step.
  if (_steps.empty() || _steps.front().at > now) return;
  engine().input().push(_steps.front().input);
  _steps.erase(_steps.begin());
}

void BotPlayer::Push(RawInput::Kind kind, Vec2 at, double when) {
  Step step;
  step.at = when;
  step.input.kind = kind;
  step.input.position = at;
  if (!_steps.empty()) step.at = std::max(step.at, _steps.back().at + kStepSeconds);
  _steps.push_back(step);
}

void BotPlayer::Swipe(Vec2 from, Vec2 to, double now) {
  constexpr int kMoves = 6;
  Push(RawInput::Kind::PointerDown, from, now);
  for (int i = 1; i <= kMoves; ++i)
    Push(RawInput::Kind::PointerMove, Vec2::lerp(from, to, static_cast<float>(i) / kMoves), now);
  Push(RawInput::Kind::PointerUp, to, now);
}

void BotPlayer::Tap(Vec2 at, double now, double delay) {
  Push(RawInput::Kind::PointerDown, at, now + delay);
  Push(RawInput::Kind::PointerUp, at, now + delay);
}

}  // namespace Varnelo::Bot
