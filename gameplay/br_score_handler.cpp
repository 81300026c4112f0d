/*
 * Times each round and turns swipes and server replies into scoring. StartRound clears the
 * per-round flags and launches RoundClock, which recomputes the remaining time every frame and
 * reports a failed question if nobody answered. A swipe closes the question or starts a tool, and
 * the flags it leaves behind decide how TakeReply treats the next server message. Accepted replies
 * end in HandleQuestionAnswered, which updates the tally and the display. Init has to run before
 * StartRound, since it supplies the time limit and freeze length.
 */
#include "gameplay/br_score_handler.hpp"

#include "engine/engine.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "core/json/my_serializer.hpp"
#include "core/logger/my_logger.hpp"
#include "session/game_events.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo {

using Network::MyLogger;

// One losing reply with no lives left gives a count of 1 and still returns false; the second gives
// 2 and returns true.
bool BRScoreHandler::GetCanBeEliminated() {
  MyLogger::Log("_canBeEliminated: " + std::to_string(_canBeEliminated));
  return _canBeEliminated > 1;
}

void BRScoreHandler::start() {
  _isGameStarted = false;
  if (auto* hub = Utils::GameEvents::Current()) {
    // The lambdas hold this, so on_destroy must clear the subscriptions or the hub would call into
    // a destroyed handler.
    _subscriptions += hub->OnQuestionSwiped.Add([this](SwipeActions a) { HandleQuestionSwiped(a); });
    _subscriptions += hub->OnSocketEventReceived.Add(
        [this](SocketEvents kind, const std::string& data) { HandleSocketEventReceived(kind, data); });
  }
}

void BRScoreHandler::on_destroy() { _subscriptions.Clear(); }

// A double keeps milliseconds exact over long sessions; a float would begin to skip whole
// milliseconds past 16,777,216, after about 4.7 hours.
double BRScoreHandler::NowMs() const { return engine().time().realtime_since_startup * 1000.0; }

void BRScoreHandler::Init(BattleRoyalHandler* battleRoyalHandler, float timeToAnswer, float freezeTime,
                          float maxScorePerQuestion, float scoreMultiplier, int playerCount) {
  RemainingTime = 0;
  _timeTaken = 0;
  _brHandler = battleRoyalHandler;
  _timeToAnswer = timeToAnswer;
  // Filled by position, so the order must match the fields of ScoreSystem. They are all floats,
  // and the compiler would not notice a swap.
  _scoreSystem = ScoreSystem{freezeTime, maxScorePerQuestion, timeToAnswer, 0, scoreMultiplier};
  _canBeEliminated = 0;
  if (_battleRoyalUI) _battleRoyalUI->Init(timeToAnswer, playerCount, freezeTime, [] { SetAnimationStatusToTrue(); });
  _isAnimationDone = true;
}

void BRScoreHandler::StartRound(int playerCount, int life, UtcTime nextQuestionTime, int currentQuestionId) {
  _isAnswered = _isFrozen = _isShowInUse = _isShowTriggered = _isPassInUse = false;
  _isGameStarted = true;
  _roundStartTime = NowMs();
  _nextQuestionTime = nextQuestionTime;
  if (_battleRoyalUI) _battleRoyalUI->UpdateRound(playerCount, life, nextQuestionTime);
  _currentQuestionId = currentQuestionId;
  _elapsedFreezeTime = 0;
  // A freeze clock left from the previous round would keep adding to the total just zeroed and
  // lengthen the new round.
  FreezeTimerHandle.stop();
  if (auto* hub = Utils::GameEvents::Current()) hub->StartRoundAudio();
  // Only one clock may run, or an old one could report a time-out against the new question.
  if (_roundClock.running()) {
    MyLogger::Log("Starting TImer| " + std::to_string(_timeTaken) + "  RT: " + std::to_string(RemainingTime));
    _roundClock.stop();
  }
  _roundClock = start_task("RoundClock", RoundClock());
  _isAnimationDone = true;
}

// Frozen seconds are converted to milliseconds and taken off the elapsed time. With a 10000 ms
// limit, 4000 ms since the start and 1.5 s frozen, the time taken is 2500 and 7500 remains; a SHOW
// in use raises that to 10500.
float BRScoreHandler::GetRemainingTime() {
  _timeTaken = static_cast<float>(NowMs() - _roundStartTime - static_cast<double>(_elapsedFreezeTime) * 1000.0);
  Utils::UniversalConstants::ElapsedTimeToAnswer = _timeTaken;
  return _timeToAnswer + (_isShowInUse ? 3000.0f : 0.0f) - _timeTaken;
}

engine::Task BRScoreHandler::RoundClock() {
  while (true) {
    RemainingTime = GetRemainingTime();
    // The time-out comes slightly after zero: the clock runs on until 250 ms past it, or 200 ms
    // once a freeze was used.
    const float limit = _isFrozen ? -200.0f : -250.0f;
    // Holds off the time-out while the freeze lasts, whatever the remaining time says.
    const bool freezeRunning = _isFrozen && _elapsedFreezeTime < _scoreSystem.freezeTime;
    if (RemainingTime > limit || freezeRunning) {
      co_await engine::next_frame();
      continue;
    }
    FreezeTimerHandle.stop();
    // Gives an answer that lands in this last frame the chance to set _isAnswered before it is
    // tested.
    co_await engine::next_frame();
    if (_isGameStarted && !_isAnswered) {
      MyLogger::Log("Starting Time Remaining: " + std::to_string(RemainingTime) + "  isAnswered: false");
      if (_brHandler) _brHandler->QuestionFailed();
      if (_battleRoyalUI) _battleRoyalUI->HidePercent();
    }
    co_return;
  }
}

engine::Task BRScoreHandler::FreezeClock() {
  // Continues from the round's total, which only StartRound zeroes, and may pass freezeTime by
  // part of a frame.
  while (_elapsedFreezeTime < _scoreSystem.freezeTime) {
    co_await engine::next_frame();
    _elapsedFreezeTime += engine().time().delta_time;
  }
}

void BRScoreHandler::FreezeTime() {
  _isFrozen = true;
  FreezeTimerHandle.stop();
  FreezeTimerHandle = start_task("FreezeClock", FreezeClock());
}

// With isFromUser false the round clock keeps running, but _isAnswered stops it from reporting a
// failure when it expires.
void BRScoreHandler::PrepareForNextRound(bool isFromUser) {
  _isAnswered = true;
  _isFrozen = _isShowInUse = _isShowTriggered = _isPassInUse = false;
  if (_battleRoyalUI) _battleRoyalUI->SimTimer();
  FreezeTimerHandle.stop();
  if (isFromUser) _roundClock.stop();
}

void BRScoreHandler::HandleQuestionSwiped(SwipeActions action) {
  MyLogger::Log("Tool use -- HandleQuestionSwiped : " + std::to_string(static_cast<int>(action)) + " " +
                std::to_string(BattleRoyalHandler::PassCount));
  switch (action) {
    case SwipeActions::TRUE:
    case SwipeActions::FALSE:
    case SwipeActions::FAIL:
      MyLogger::Log("SWIPED::: " + std::to_string(static_cast<int>(action)));
      PrepareForNextRound(true);
      break;
    case SwipeActions::FREEZE:
      if (BattleRoyalHandler::FreezeCount > 0) {
        if (_battleRoyalUI) _battleRoyalUI->FreezeTimer(BattleRoyalHandler::FreezeCount);
        FreezeTime();
      }
      break;
    case SwipeActions::PASS:
      MyLogger::Log("Tool use pass : " + std::to_string(BattleRoyalHandler::PassCount));
      if (BattleRoyalHandler::PassCount > 0) {
        PrepareForNextRound(true);
        // Must follow PrepareForNextRound, which clears this flag; TakeReply needs it to read the
        // reply as a pass.
        _isPassInUse = true;
      }
      break;
    case SwipeActions::SHOW:
      if (BattleRoyalHandler::ShowCount > 0) {
        if (_battleRoyalUI) _battleRoyalUI->UseShow();
        // Two flags with different lives: this one keeps the 3000 ms bonus until the question
        // closes, while _isShowTriggered is spent on the next reply.
        _isShowInUse = true;
        _isShowTriggered = true;
      }
      break;
    default:
      break;
  }
}

void BRScoreHandler::HandleSocketEventReceived(SocketEvents socketEvent, const std::string& eventData) {
  const bool take = socketEvent == SocketEvents::VALIDATE_ANSWER ||
                    (socketEvent == SocketEvents::VERIFY_TOOL && _isPassInUse);
  if (!take) return;
  MyLogger::Log("Tool use received -- brscore handler event received");
  start_task("TakeReply", TakeReply(socketEvent, eventData));
}

// Takes the text by value because the task resumes in later frames, when the caller's string may
// be gone.
engine::Task BRScoreHandler::TakeReply(SocketEvents, std::string json) {
  co_await engine::next_frame();
  // While a freeze or fresh SHOW is pending, the reply is dropped as not being an answer. Swiping
  // an answer clears both flags, so its own reply gets through.
  if (_isFrozen || _isShowTriggered) {
    _isShowTriggered = false;
    co_return;
  }
  auto reply = Network::MySerializer::Deserialize<Network::ValidateAnswerEvent>(json);
  if (!reply) co_return;
  co_await engine::next_frame();
  MyLogger::Log("_lastQuestionProcessed   " + std::to_string(_lastQuestionProcessed) + "    ---   " +
                std::to_string(reply->qusId));
  // With question 12 current, a late reply for 11 is dropped, and so is a second reply for 12.
  if (reply->qusId != _currentQuestionId || reply->qusId == _lastQuestionProcessed) co_return;
  _lastQuestionProcessed = reply->qusId;
  if (_isPassInUse) {
    // Overrides the server's result so that a pass with no lives left is not counted as a loss.
    reply->isCorrect = 2;
    if (_battleRoyalUI) _battleRoyalUI->UpdatePassIndicator(reply->tools.pass);
  }
  HandleQuestionAnswered(reply->isCorrect, reply->score, reply->scoreThisQuestion, reply->tools.life,
                         reply->tools.pass, reply->tools.freeze, reply->tools.show);
}

void BRScoreHandler::HandleQuestionAnswered(int isCorrect, float score, float scoreThisQuestion, int lifeCount,
                                            int passCount, int freezeCount, int showCount) {
  _isAnswered = true;
  if (_battleRoyalUI) _battleRoyalUI->PauseTimer();
  _roundClock.stop();
  if (lifeCount <= 0 && isCorrect != 1 && isCorrect != 2) ++_canBeEliminated;
  // A score of 0 leaves the running total as it was, though the display still receives the 0.
  if (score != 0) _scoreSystem.currentScore = score;
  if (_battleRoyalUI)
    _battleRoyalUI->ScoreUpdate(isCorrect, score, scoreThisQuestion, lifeCount, passCount, freezeCount, showCount);
}

}  // namespace Varnelo
