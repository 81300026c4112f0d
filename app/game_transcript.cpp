/*
 * Turns the round engine's cards and the socket traffic into "game: " lines. update() polls for
 * the card on show and sets up two subscriptions, one to the messages the client sends and one to
 * those the hub receives. The OnCardShown, OnReceived and OnSent methods build the text, and Say
 * passes it to print. They return an empty string for what deserves no line, and Say drops it.
 */
#include "app/game_transcript.hpp"

#include <cmath>
#include <cstdio>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "core/records/socket_events.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/card.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "session/game_events.hpp"

namespace varnelo_app {
namespace {

using nlohmann::json;

// 3.0 gives "3" and 2.5 gives "2.50".
std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, v == std::floor(v) ? "%.0f" : "%.2f", v);
  return text;
}

// A member of the expected kind, else the fallback: a server's odd field never stops the line.
template <class T>
T Get(const json& object, const char* key, T fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if constexpr (std::is_same_v<T, std::string>) {
    return it->is_string() ? it->get<std::string>() : fallback;
  } else {
    // A JSON true is no number, so it gives the fallback; 3.7 read as an int gives 3.
    return it->is_number() ? it->get<T>() : fallback;
  }
}

}  // namespace

void GameTranscript::update() {
  // A card's line when it shows, not when it arrives: the next card comes ahead of its time.
  if (auto* handler = Varnelo::BattleRoyalHandler::Instance()) {
    // Each game scene has its own round engine, which may number its cards from 1 again.
    if (handler != _handler) {
      _handler = handler;
      _lastQuestion = 0;
    }
    if (auto* card = handler->CurrentCard(); card && card->node().active_in_hierarchy())
      Say(OnCardShown(handler->CurrentRound() + 1, handler->CurrentQuestionId(),
                      card->questionText ? card->questionText->text : std::string()));
  }
  // Added only while inactive: a new subscription on each frame would print one sent message many
  // times over.
  if (!_sent.Active())
    _sent = Varnelo::Network::SocketWrapper::SendEvent.Add([this](const Varnelo::Network::SocketMessageEvent& message) {
      if (message.eventName) Say(OnSent(*message.eventName, message.data.text));
    });
  auto* hub = Varnelo::Utils::GameEvents::Current();
  if (!hub) {
    // Clearing the flag lets the hub that appears after this gap get its own subscription;
    // otherwise its messages would go unread.
    _observing = false;
    return;
  }
  if (_observing) return;
  _observing = true;
  _hub.Clear();
  _hub += hub->OnSocketEventReceived.Add([this](Varnelo::Network::SocketEvents kind, const std::string& data) {
    Say(OnReceived(Varnelo::Network::SocketEventName(kind), data));
  });
}

// Both callbacks capture this, so they must be gone before the component is.
void GameTranscript::on_destroy() {
  _hub.Clear();
  _sent.Reset();
}

void GameTranscript::Say(const std::string& lines) {
  if (!lines.empty() && print) print(lines);
}

std::string GameTranscript::OnCardShown(int round, int questionId, const std::string& text) {
  // update() calls this on each frame the card shows, so the remembered id is what keeps it to one
  // line; an id of 0 yields none.
  if (questionId == 0 || questionId == _lastQuestion) return {};
  _lastQuestion = questionId;
  return "game: round " + std::to_string(round) + " question=" + std::to_string(questionId) + ": " + text;
}

std::string GameTranscript::OnReceived(std::string_view eventName, const std::string& data) {
  const json message = json::parse(data, nullptr, false);
  if (!message.is_object()) return {};
  if (eventName == "VALIDATE_ANSWER") {
    // operator[] on a const json needs the key to exist, hence the contains test. Without tools
    // the lives print as 0.
    const json tools = message.contains("tools") ? message["tools"] : json();
    return "game: verdict question=" + std::to_string(Get(message, "qusId", 0)) +
           (Get(message, "isCorrect", 0) == 1 ? " correct" : " wrong") +
           " lives=" + std::to_string(Get(tools, "life", 0)) + " score=" + Number(Get(message, "score", 0.0));
  }
  if (eventName == "ELIMINATED" || eventName == "GAME_END") {
    return std::string(eventName == "ELIMINATED" ? "game: eliminated" : "game: the game ended") +
           " rank=" + std::to_string(Get(message, "rank", 0)) + " of " +
           std::to_string(Get(message, "playerCount", 0)) + " score=" + Number(Get(message, "score", 0.0)) +
           " rounds=" + std::to_string(Get(message, "roundsCompleted", 0)) +
           " prize=" + Number(Get(message, "prize", 0.0));
  }
  return {};
}

std::string GameTranscript::OnSent(std::string_view eventName, const std::string& data) {
  const json message = json::parse(data, nullptr, false);
  if (!message.is_object()) return {};
  const std::string id = std::to_string(Get(message, "qusId", 0));
  if (eventName == "VERIFY_ANSWER") {
    const int answer = Get(message, "answer", 0);
    // The time goes from milliseconds to seconds, rounded first: 1996 becomes 199.6, then 200, and
    // prints as "2 s", where Number on a bare 1.996 would print "2.00".
    return std::string("game: answer ") +
           (answer == 1   ? "TRUE"
            : answer == 0 ? "FALSE"
                          : "none in time") +
           " question=" + id + " after " + Number(std::round(Get(message, "time", 0.0) / 10) / 100) + " s";
  }
  if (eventName == "TOOL") return "game: tool " + Get(message, "tool", std::string()) + " question=" + id;
  return {};
}

}  // namespace varnelo_app
