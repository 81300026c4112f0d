#pragma once
// What a person playing in the window reads in the terminal: one line a round, answer and
// verdict, and the result, as the built-in player prints its own. Lines start "game: ".
#include <functional>
#include <string>

#include "core/event.hpp"
#include "engine/component.hpp"

namespace varnelo_app {

class GameTranscript : public engine::Component {
 public:
  std::function<void(const std::string&)> print;

  // The line for a card as it shows (once per card), for one socket message from the server,
  // or for one the client sent; empty when it says nothing a player follows. Tolerates any text.
  std::string OnCardShown(int round, int questionId, const std::string& text);
  std::string OnReceived(std::string_view eventName, const std::string& data);
  std::string OnSent(std::string_view eventName, const std::string& data);

 protected:
  void update() override;
  void on_destroy() override;

 private:
  void Say(const std::string& line);

  Varnelo::Utils::SubscriptionSet _hub;
  Varnelo::Utils::Subscription _sent;
  bool _observing = false;
  int _lastQuestion = 0;
  const void* _handler = nullptr;  // the round engine whose cards are told; compared only
};

}  // namespace varnelo_app
