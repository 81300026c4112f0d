#pragma once
// The game scene on the manual clock with a scripted server clock far from the machine's: the
// scene is built as the client builds it, server messages are raised on the hub as the socket
// would raise them, and every message the client sends is kept.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "core/records/socket_events.hpp"
#include "core/records/socket_records.hpp"
#include "support/server_process.hpp"

namespace Varnelo {
class BattleRoyalHandler;
class BRScoreHandler;
class Card;
class GameStartTimer;
namespace BattleRoyal {
class BattleRoyalUI;
class GameEndRewardScreen;
}  // namespace BattleRoyal
}  // namespace Varnelo

namespace gameplay_test {

using Varnelo::Network::SocketEvents;

struct Sent {
  std::string event;  // wire name
  std::string data;   // JSON text
};

// A component of a card that must be there.
template <class T, class C>
T& Part(C* card) {
  T* part = card ? card->template get_component<T>() : nullptr;
  if (!part) throw std::runtime_error("the card has no such component");
  return *part;
}

class GameStage {
 public:
  // The scripted server clock starts here, years away from the machine's clock.
  static constexpr std::int64_t kServerT0 = 1'500'000'000'000;

  struct Options {
    std::int64_t firstQuestionInMs = 8'000;
    float answerTimeMs = 10'000;
    int playerCount = 12;
    std::string countdownBase64;
    // The first batch of pictures, as the lobby leaves it.
    std::map<std::int32_t, std::string> images;
    // Answers each batch request; none answers nothing.
    std::function<std::optional<std::map<std::int32_t, std::string>>()> batch;
    // A batch's decoding waits in decodeJobs until the test runs it (at once otherwise).
    bool holdDecodes = false;
    // Runs on the stage's fresh preferences before the scene is built, as a previous run would.
    std::function<void()> stored;
    // The canvas of the screen the scene is built on (the design's when unset).
    std::optional<engine::Vec2> canvas;
  };

  GameStage() : GameStage(Options{}) {}
  explicit GameStage(Options options);
  ~GameStage();

  mutable engine::Headless h;
  std::vector<Sent> sent;
  int batchRequests = 0;
  bool holdDecodes = false;
  std::vector<std::function<void()>> decodeJobs;

  Varnelo::BattleRoyalHandler* handler() const;
  Varnelo::BRScoreHandler* score() const;
  Varnelo::BattleRoyal::BattleRoyalUI* ui() const;
  Varnelo::GameStartTimer* timer() const;
  Varnelo::BattleRoyal::GameEndRewardScreen* endScreen() const;
  Varnelo::Card* card() const;

  std::int64_t ServerNowMs() const;
  // The socket's way: validation replies in the late part of the frame, the rest at once.
  void Raise(SocketEvents kind, const std::string& json);
  // A question record shown at `at` (server ms).
  static Varnelo::Network::QuestionEvent Question(int id, std::int64_t at, int round, Varnelo::Network::Tools tools,
                                                  const std::string& text = "Is this statement true?");
  void RaiseQuestion(const Varnelo::Network::QuestionEvent& q, SocketEvents kind = SocketEvents::QUESTION);
  static Varnelo::Network::ValidateAnswerEvent Reply(int qusId, int isCorrect, Varnelo::Network::Tools tools,
                                                     float score, float scoreThisQuestion);
  // Frames until the server clock reaches `ms`.
  void RunToServerMs(std::int64_t ms);
  void Frames(int n);
  // Messages of one kind sent so far.
  std::vector<Sent> SentOf(const std::string& event) const;
  // Drags the card in front by canvas offset over `frames` frames.
  void Drag(engine::Vec2 from, engine::Vec2 offset, int frames);

 private:
  test_support::TempFolder _prefs{"varnelo-game"};
  std::vector<std::function<void()>> _cleanup;
};

constexpr std::int64_t T0 = GameStage::kServerT0;
// Where a finger lands on the card in front (canvas units from the centre).
inline const engine::Vec2 kOnCard{0, -250};

// A stage whose first question (41) is on screen from T0 + 1 s, with 10 s to answer.
struct Playing : GameStage {
  explicit Playing(Varnelo::Network::Tools tools = {2, 2, 2, 3},  // freeze, pass, show, life
                   Options options = {})
      : GameStage(std::move(options)) {
    RaiseQuestion(Question(41, T0 + 1000, 0, tools, "Paris is the capital of France."));
    RunToServerMs(T0 + 1000);
    Frames(12);
  }
};

}  // namespace gameplay_test
