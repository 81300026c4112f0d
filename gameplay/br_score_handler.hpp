/*
 * Declares a component whose two clock tasks and reply task share a set of per-round flags. Its
 * static values can be read without an instance and outlive any one component, which is why Init
 * resets all four of them.
 */
#pragma once
// The clock of each round and the reading of validation replies: time taken in milliseconds
// with frozen time left out, the time-out, the reply filter (each question scored once, tool
// replies not taken for answers), the running total and the losses with no lives left.
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/component.hpp"
#include "engine/task.hpp"
#include "core/records/socket_events.hpp"
#include "core/records/socket_records.hpp"
#include "core/event.hpp"
#include "session/game_types.hpp"

namespace Varnelo::BattleRoyal {
class BattleRoyalUI;
}

namespace Varnelo {

class BattleRoyalHandler;

// Units are mixed: freezeTime is compared with summed frame seconds, while timeToAnswer is set
// against elapsed milliseconds.
struct ScoreSystem {
  float freezeTime = 5;
  float maxScorePerQuestion = 10000;
  float timeToAnswer = 0;
  float currentScore = 0;
  float scoreMultiplier = 1;
};

class BRScoreHandler : public engine::Component {
 public:
  using UtcTime = std::chrono::system_clock::time_point;
  using SocketEvents = Network::SocketEvents;

  // Class-wide, read by the card input and the round engine.
  static inline float RemainingTime = 0;
  static float TimeTaken() { return _timeTaken; }
  static bool IsAnimationDone() { return _isAnimationDone; }
  static bool GetCanBeEliminated();
  static int CanBeEliminatedCount() { return _canBeEliminated; }
  float CurrentScore() const { return _scoreSystem.currentScore; }

  BattleRoyal::BattleRoyalUI* _battleRoyalUI = nullptr;

  void Init(BattleRoyalHandler* battleRoyalHandler, float timeToAnswer, float freezeTime, float maxScorePerQuestion,
            float scoreMultiplier, int playerCount);
  void StartRound(int playerCount, int life, UtcTime nextQuestionTime, int currentQuestionId);
  void PrepareForNextRound(bool isFromUser);
  void HandleQuestionSwiped(SwipeActions action);
  void HandleSocketEventReceived(SocketEvents socketEvent, const std::string& eventData);
  void HandleQuestionAnswered(int isCorrect, float score, float scoreThisQuestion, int lifeCount, int passCount,
                              int freezeCount, int showCount);
  float GetRemainingTime();
  static void SetAnimationStatusToTrue() { _isAnimationDone = true; }
  static void SetAnimationStatusToFalse() { _isAnimationDone = false; }
  void HandleValidateAnswer(const Network::ValidateAnswerEvent&) {}

  bool IsFrozen() const { return _isFrozen; }
  bool IsAnswered() const { return _isAnswered; }
  // Seconds frozen in the current round, unlike TimeTaken(), which is in milliseconds.
  float ElapsedFreezeTime() const { return _elapsedFreezeTime; }
  bool RoundClockRunning() const { return _roundClock.running(); }

 protected:
  void start() override;
  void on_destroy() override;

 private:
  engine::Task RoundClock();
  engine::Task FreezeClock();
  engine::Task TakeReply(SocketEvents kind, std::string json);
  void FreezeTime();
  double NowMs() const;

  // Written only as a side effect of GetRemainingTime(), so it is as fresh as the last call.
  static inline float _timeTaken = 0;
  static inline bool _isAnimationDone = true;
  // Counts losing replies with no lives left across rounds; Init clears it, StartRound does not.
  static inline int _canBeEliminated = 0;

  ScoreSystem _scoreSystem;
  BattleRoyalHandler* _brHandler = nullptr;
  // Milliseconds since engine startup, not wall-clock time, so it cannot be compared with
  // _nextQuestionTime.
  double _roundStartTime = 0;
  float _timeToAnswer = 0;
  bool _isAnswered = false;
  bool _isGameStarted = false;
  int _currentQuestionId = 0;
  // Starts at -1 so that a first question with id 0 is not mistaken for one already scored.
  int _lastQuestionProcessed = -1;
  bool _isFrozen = false;
  bool _isShowInUse = false;
  bool _isShowTriggered = false;
  bool _isPassInUse = false;
  UtcTime _nextQuestionTime{};
  float _elapsedFreezeTime = 0;
  engine::TaskHandle FreezeTimerHandle;
  engine::TaskHandle _roundClock;
  // Holds the hub callbacks that capture this; they must not outlast the component.
  Utils::SubscriptionSet _subscriptions;
};

}  // namespace Varnelo
