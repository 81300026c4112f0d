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
#include "gameplay/game_end_screen.hpp"
#include "network/api/api_handler.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/scene_handler.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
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
// The longest a joined lobby may take to start before the bot joins another.
constexpr double kLongestWait = 180;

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
      case SocketEvents::LOBBY_DATA: {
        const auto& lobbies = message.value("lobbyData", json::array());
        if (lobbies.is_array() && !lobbies.empty() && lobbies[0].is_object())
          _lobbyId = lobbies[0].value("lobbyId", std::string());
        break;
      }
      case SocketEvents::START_GAME:
        // The join's reply and the start may come in either order.
        if ((_lobby == LobbyState::Joining || _lobby == LobbyState::Joined) &&
            (_joinedLobby.empty() || message.value("lobbyId", std::string()) == _joinedLobby)) {
          _startReceived = true;
          _startData = data;
        }
        break;
      case SocketEvents::VALIDATE_ANSWER: {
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

// The lobby screen the scenes have today shows the lobby data only, so the bot joins the way
// that screen's successor will: the first topic of the first category, the open lobby, then
// the game scene once the server starts the game.
void BotPlayer::PlayLobby(double now) {
  if (_lobbySince < 0) {
    _lobbySince = now;
    _lobby = LobbyState::Waiting;
    _startReceived = false;
    _joinedLobby.clear();
    _lobbyId.clear();  // the lobby data this scene's connection brings
    _joinAttempts = 0;
  }
  auto* api = Network::APIHandler::Instance();
  switch (_lobby) {
    case LobbyState::Waiting:
      if (api && api->IsInitialized() && !_lobbyId.empty() && now >= _retryAt) {
        _lobby = LobbyState::Categories;
        api->GetCategories("en", [this](bool ok, std::optional<Utils::CategoryPOJO> categories, int) {
          if (!ok || !categories || categories->categories.empty() ||
              categories->categories[0].subCategories.empty() ||
              categories->categories[0].subCategories[0].parentTags.empty()) {
            Say("cannot play: the server offers no topic to pick");
            engine().quit(kExitNoLobby);
            return;
          }
          const auto& sub = categories->categories[0].subCategories[0];
          _subCategory = sub.subCategoryId;
          _parentTag = sub.parentTags[0].id;
          Say("topic " + sub.parentTags[0].name + " in " + categories->categories[0].category);
          Join();
        });
      } else if (_lobbyId.empty() && _offlineSince < 0 && now - _lobbySince > noLobbyLimit) {
        Say("cannot play: no lobby to join after " + Number(noLobbyLimit) + " s");
        engine().quit(kExitNoLobby);
      }
      break;
    case LobbyState::Joined:
      if (!_startReceived && now - _joinedAt > kLongestWait) {
        // A lobby that never started (too few players): join the one open now.
        Say("the lobby did not start; joining again");
        _lobby = LobbyState::Waiting;
        _joinedLobby.clear();
        break;
      }
      if (_startReceived && _pendingFetches == 0) {
        _startReceived = false;
        const json start = json::parse(_startData, nullptr, false);
        auto& status = GameStatusSO::Shared();
        try {
          status.NextQuestionTime = start.at("nextQuesTime").is_string() ? start.at("nextQuesTime").get<std::string>()
                                                                          : start.at("nextQuesTime").dump();
          status.AnswerTime = start.value("answerTime", 0.0f);
          status.PlayerCount = start.value("playerCount", 0);
        } catch (const json::exception&) {
          Say("the game's start was malformed; waiting for the next one");
          break;
        }
        Say("game starting in lobby " + _joinedLobby + " with " + std::to_string(status.PlayerCount) + " players");
        if (auto* scenes = Utils::SceneHandler::Instance()) scenes->GoToBattleRoyalScene();
      }
      break;
    default:
      break;
  }
}

void BotPlayer::Join() {
  auto* api = Network::APIHandler::Instance();
  if (!api) return;
  _lobby = LobbyState::Joining;
  ++_joinAttempts;
  const std::string lobbyId = _lobbyId;
  api->JoinLobby(_parentTag, _subCategory, UniversalConstants::PlayerId(), UniversalConstants::PlayerName(), lobbyId,
                 "en", [this, lobbyId](bool ok, std::optional<Utils::LobbyDataPOJO>, bool) {
                   if (!ok) {
                     if (_joinAttempts >= 5) {
                       Say("cannot play: the server refused to let us join (" + std::to_string(_joinAttempts) +
                           " tries)");
                       engine().quit(kExitJoinRefused);
                       return;
                     }
                     Say("join refused; trying the next lobby");
                     _lobby = LobbyState::Waiting;
                     _retryAt = engine().time().realtime_since_startup + 1.0;
                     return;
                   }
                   _joinedLobby = lobbyId;
                   _joinedAt = engine().time().realtime_since_startup;
                   GameStatusSO::Shared().LobbyId = lobbyId;
                   Say("joined lobby " + lobbyId);
                   _lobby = LobbyState::Joined;
                   auto* rest = Network::APIHandler::Instance();
                   if (!rest) return;
                   _pendingFetches = 2;
                   rest->GetGameplayImages([this](bool got, std::optional<Utils::GameplayImagesBufferPOJO> batch) {
                     if (got && batch)
                       if (auto* constants = UniversalConstants::Instance())
                         for (const auto& [id, text] : batch->images) constants->GameplayImagesDict64[id] = text;
                     --_pendingFetches;
                   });
                   rest->LoadCountdownImage(_parentTag, _subCategory,
                                           [this](bool got, std::optional<Utils::CountdownImages> images) {
                                             if (got && images && !images->images.empty())
                                               GameStatusSO::Shared().CountdownImageAsBase64 = images->images[0];
                                             --_pendingFetches;
                                           });
                 });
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
  Card* card = handler->CurrentCard();
  if (!card) return;
  const int id = handler->CurrentQuestionId();
  if (id != _cardId) {
    _cardId = id;
    _answered = false;
    _toolDone = !options.tools;
    _toolAt = -1;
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
  if (Busy() || !atRest) return;
  const Vec2 on = card->node().world_position() + Vec2{0, -220};

  if (!_toolDone) {
    _toolDone = true;
    if (handler->CurrentToolEnum() != SwipeActions::NONE) return;
    if (BattleRoyalHandler::PassCount > 0) {
      Say("round " + std::to_string(handler->CurrentRound() + 1) + " tool PASS (swipe up)");
      Swipe(on, on + Vec2{0, kUpDown}, now);
      _answered = true;
    } else if (BattleRoyalHandler::FreezeCount > 0) {
      Say("round " + std::to_string(handler->CurrentRound() + 1) + " tool FREEZE (swipe down)");
      Swipe(on, on - Vec2{0, kUpDown}, now);
    } else if (BattleRoyalHandler::ShowCount > 0) {
      Say("round " + std::to_string(handler->CurrentRound() + 1) + " tool SHOW (double tap)");
      Tap(on, now);
      Tap(on, now, kDoubleTapGap);
    } else {
      return;
    }
    _toolAt = now;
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
}

void BotPlayer::FinishGame(double now) {
  auto* end = engine().find_object_of_type<BattleRoyal::GameEndRewardScreen>(true);
  if (!end) return;
  if (!_resultPrinted) {
    _resultPrinted = true;
    _cardId = 0;
    _steps.clear();
    const auto& r = end->Result();
    Say("game over lobby=" + GameStatusSO::Shared().LobbyId.Get() + " rank=" + std::to_string(r.rank) +
        " players=" + std::to_string(r.playerCount) + " score=" + Number(r.score) +
        " rounds=" + std::to_string(r.roundsCompleted) + " prize=" + Number(r.prize));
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
