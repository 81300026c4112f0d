#pragma once
// The head-up display of the game: the answer bar and the intermission bar, score, lives, tool
// counts, players left, the answer indicator's animations, the SHOW percentages and the FREEZE
// tick. It holds no rules: the round engine and the scoring handler hand it what it shows.
#include <chrono>
#include <cstdint>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "engine/audio/clip_slot.hpp"
#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/math.hpp"
#include "ui/room_fit.hpp"
#include "engine/task.hpp"
#include "engine/tween/handle.hpp"
#include "core/records/socket_events.hpp"
#include "core/records/socket_records.hpp"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace Varnelo::BattleRoyal {

class GameEndRewardScreen;

// Colour along a bar's fill: stops from 0 (empty) to 1 (full).
struct ColorRamp {
  struct Stop {
    float at;
    engine::Color color;
  };
  std::vector<Stop> stops;
  engine::Color Evaluate(float t) const;
};

// The answer indicator: one named animation at a time ("CorrectAnim", "IncorrectAnim",
// "PassAnim", "FreezeAnim", "ShowAnim", "BlankAnim"), drawn as an icon in a coloured disc.
class AnswerIndicator : public engine::Component {
 public:
  engine::Node* disc = nullptr;
  engine::Image* discImage = nullptr;
  engine::Text* icon = nullptr;
  engine::Text* caption = nullptr;
  engine::Color correct, incorrect, pass, freeze, show;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("disc", &AnswerIndicator::disc),
                      engine::layout::field("discImage", &AnswerIndicator::discImage),
                      engine::layout::field("icon", &AnswerIndicator::icon),
                      engine::layout::field("caption", &AnswerIndicator::caption),
                      engine::layout::field("correct", &AnswerIndicator::correct),
                      engine::layout::field("incorrect", &AnswerIndicator::incorrect),
                      engine::layout::field("pass", &AnswerIndicator::pass),
                      engine::layout::field("freeze", &AnswerIndicator::freeze),
                      engine::layout::field("show", &AnswerIndicator::show)};
  }
  bool Play(const std::string& state);
  void Stop();
  const std::string& State() const { return _state; }
  // The indicator's own opacity.
  float Opacity() const;
  void SetOpacity(float alpha);

 private:
  // Starts on a real animation name, so State() is meaningful before the first Play.
  std::string _state = "BlankAnim";
  engine::TweenHandle _pop;
};

// The SHOW panel: "Percentage" 0 shows it fully, 1 hides it; "Open" opens and closes it. It pops
// with a scale of its own, about the scale the card's room gives it.
class PercentPanel : public engine::Component, public FittedScale {
 public:
  float Percentage = 1;
  bool Open = false;
  // The panel's size at rest, as large as the card it lies on.
  float BaseScale = 1;
  void SetFittedScale(float scale) override { BaseScale = scale; }
  // Shown amount, 0..1, eased toward the target each frame.
  float Shown() const { return _shown; }

 protected:
  void update() override;

 private:
  float _shown = 0;
};

class BattleRoyalUI : public engine::Component {
 public:
  using UtcTime = std::chrono::system_clock::time_point;

  float _maxTime = 0;
  float _maxTimeFactor = 0;
  float _showTimeFactor = 0;
  float _freezeTime = 5;
  // Kept as floats although the setters take ints; small whole numbers are exact in a float, so
  // the comparison with 0 in CheckIfCanBeEliminated is reliable.
  float _lifeCount = 0, _passCount = 0, _freezeCount = 0, _showCount = 0;
  // The score handler has its own _isFrozen and _isShowInUse. These are separate copies, and cards
  // read this _isShowInUse, so changing one side does not change the other.
  bool _isFrozen = false, _isShowInUse = false, _isDone = false;
  // Starts true so that CheckIfCanBeEliminated returns false before any answer, even though
  // _lifeCount starts at 0.
  bool _isCorrectlyAnsweredThisRound = true;
  bool _gameComplete = false;
  bool _isSim = false;
  UtcTime _nextQuestionTime{};
  float _elapsedTime = 0;
  float _timerImageFillAmount = 1;
  // The score handler passes a lambda without captures that sets a static flag, so calling it does
  // not depend on that handler still existing.
  std::function<void()> _onAnimationDone;

  // Scene references.
  engine::Node* _mainPanel = nullptr;
  engine::Node* _lifeIndicator = nullptr;
  engine::Node* _passIndicator = nullptr;
  engine::Node* _freezeIndicator = nullptr;
  engine::Node* _showIndicator = nullptr;
  engine::Text* txt_Life = nullptr;
  engine::Text* txt_Pass = nullptr;
  engine::Text* txt_Freeze = nullptr;
  engine::Text* txt_Show = nullptr;
  engine::Text* txt_playerCount = nullptr;
  engine::Text* txt_Score = nullptr;
  engine::Text* txt_currentAnswerScore = nullptr;
  engine::Image* _timerFill = nullptr;
  ColorRamp _timerGradient;
  engine::Image* _timerFill_2 = nullptr;
  engine::Color _timerBaseColor = engine::Color::hex(0x5B6CFF);
  AnswerIndicator* _answerIndicatorAnimator = nullptr;
  PercentPanel* _showPercentAnimator = nullptr;
  engine::Text* _showLeftText = nullptr;
  engine::Text* _showRightText = nullptr;
  engine::ClipSlot _freezeTickSound{this, "_freezeTickSound"};
  engine::ClipSlot _freezeOuttro{this, "_freezeOuttro"};
  GameEndRewardScreen* _gameEndRewardScreen = nullptr;
  // Watching after elimination: the banner in place of the tools, and what it hides.
  engine::Node* _watchPanel = nullptr;
  engine::Text* _txtWatchAnswer = nullptr;
  std::vector<engine::Node*> _hiddenWhileWatching;
  // The swipe hints beside the card: hidden while a card that can no longer be answered shows.
  std::vector<engine::Node*> _answerHints;

  engine::Color _passColor{0.85882354f, 0.76862746f, 0.26666668f, 1};
  engine::Color _incorrectColor{0.7921569f, 0.10980392f, 0.10980392f, 1};
  engine::Color _correctColor{0.20392157f, 0.7019608f, 0.20392157f, 1};
  engine::Color _showColor{0.7372549f, 0.30588236f, 0.89411765f, 1};
  engine::Color _freezeColor = engine::Color::hex(0x4FC3F7);
  engine::Color _watchTrueColor = _correctColor, _watchFalseColor = _incorrectColor;
  // The timer's colour ramp is a property of its own (gameplay/layout_types.cpp).
  static constexpr auto layout_fields() {
    using U = BattleRoyalUI;
    return std::tuple{engine::layout::field("_mainPanel", &U::_mainPanel),
                      engine::layout::field("_lifeIndicator", &U::_lifeIndicator),
                      engine::layout::field("_passIndicator", &U::_passIndicator),
                      engine::layout::field("_freezeIndicator", &U::_freezeIndicator),
                      engine::layout::field("_showIndicator", &U::_showIndicator),
                      engine::layout::field("txt_Life", &U::txt_Life),
                      engine::layout::field("txt_Pass", &U::txt_Pass),
                      engine::layout::field("txt_Freeze", &U::txt_Freeze),
                      engine::layout::field("txt_Show", &U::txt_Show),
                      engine::layout::field("txt_playerCount", &U::txt_playerCount),
                      engine::layout::field("txt_Score", &U::txt_Score),
                      engine::layout::field("txt_currentAnswerScore", &U::txt_currentAnswerScore),
                      engine::layout::field("_timerFill", &U::_timerFill),
                      engine::layout::field("_timerFill_2", &U::_timerFill_2),
                      engine::layout::field("_timerBaseColor", &U::_timerBaseColor),
                      engine::layout::field("_answerIndicatorAnimator", &U::_answerIndicatorAnimator),
                      engine::layout::field("_showPercentAnimator", &U::_showPercentAnimator),
                      engine::layout::field("_showLeftText", &U::_showLeftText),
                      engine::layout::field("_showRightText", &U::_showRightText),
                      engine::layout::field("_watchPanel", &U::_watchPanel),
                      engine::layout::field("_txtWatchAnswer", &U::_txtWatchAnswer),
                      engine::layout::field("_passColor", &U::_passColor),
                      engine::layout::field("_incorrectColor", &U::_incorrectColor),
                      engine::layout::field("_correctColor", &U::_correctColor),
                      engine::layout::field("_showColor", &U::_showColor),
                      engine::layout::field("_freezeColor", &U::_freezeColor),
                      engine::layout::field("_watchTrueColor", &U::_watchTrueColor),
                      engine::layout::field("_watchFalseColor", &U::_watchFalseColor),
                      engine::layout::field("_freezeTime", &U::_freezeTime),
                      engine::layout::field("_hiddenWhileWatching", &U::_hiddenWhileWatching),
                      engine::layout::field("_answerHints", &U::_answerHints)};
  }

  void Init(float maxTimeToAnswer, int playerCount, float freezeTime, std::function<void()> onAnimationDone);
  void InitializeLifeAndTools(int lifeCount, int passCount, int freezeCount, int showCount);
  void initToolsAndLife(const Network::Tools& tools);
  void HideIndicator();
  void SetShowPercentages(int left, int right);
  void UpdateRound(int playerCount, int life, UtcTime nextQuestiontime);
  // The card's time ran out: nothing is left to swipe until the next round.
  void TimeUp();
  bool AnswerHintsShown() const;
  void PauseTimer() { _isDone = true; }
  void ScoreUpdate(int isCorrect, float score, float scoreThisQuestion, int lifeCount, int passCount, int freezeCount,
                   int showCount);
  void UpdatePassIndicator(int passCount);
  void UpdateFreezeIndicator(int freezeCount);
  void UpdateShowIndicator(int showCount);
  void FreezeTimer(int count);
  void UseShow();
  void HidePercent();
  void HidePercentSwipeAmount(float value);
  bool CheckIfCanBeEliminated() const { return _lifeCount == 0 && !_isCorrectlyAnsweredThisRound; }
  float GetTimeToNextQuestion();
  void SimTimer() { _isSim = true; }
  void SetGameComplete() { _gameComplete = true; }
  void SetNextQuestionTime(UtcTime t) { _nextQuestionTime = t; }
  void UpdateLobby(const Network::LobbyDatum& lobbyDatum);
  void SetWatching(bool watching);
  // The closed round's right answer (1 TRUE, 0 FALSE; anything else clears it) and who is left.
  void ShowWatchAnswer(int answer, int playerCount);
  void GameEnd(Network::SocketEvents eventName, const Network::EliminatedEvent& eliminatedEvent, int clubId);

  bool TimerRunning() const { return _timerCoroutine.running(); }
  bool FreezeTransitionRunning() const { return FreezeTransitionCorotine.running(); }
  int FreezeTicks() const { return _freezeTicks; }
  // "1,234,567": whole part only, comma thousands separators.
  static std::string FormatThousands(double value);

 protected:
  void on_destroy() override;

 private:
  engine::Task TimerSequence(float startElapsed);
  engine::Task FreezeTransition(float duration);
  engine::Task ShowFade();
  engine::Task IndicatorSequence(int code);
  void Indicator(int code, float scoreThisQuestion);
  void StartTimer(float fromElapsed);
  void StopTimer();
  void SetFill(float fill);
  void Punch(engine::Node* badge, int vibrato);
  void SetCount(engine::Text* text, float value);
  // Takes the stored count by reference, so one routine can serve the separate tool fields.
  void ToolCountChange(float& stored, int count, engine::Node* badge, engine::Text* text, const engine::Color* barColor);
  void PlaySfx(const engine::AudioClipPtr& clip);
  double UnscaledDelta() const;

  // Each coroutine has its own handle, so the timer and the freeze transition can be queried
  // separately through TimerRunning() and FreezeTransitionRunning().
  engine::TaskHandle _timerCoroutine;
  engine::TaskHandle _showCorotine;
  engine::TaskHandle FreezeTransitionCorotine;
  engine::TaskHandle _indicatorTask;
  engine::TweenHandle freezeTimerFillTween;
  engine::TweenHandle _freezeFadeAnim;
  engine::TweenHandle sequence;
  engine::TweenHandle _answerBarTween;
  engine::TweenHandle _answerBarColorTween;
  engine::TweenHandle _intermissionTween;
  int _freezeTicks = 0;
};

}  // namespace Varnelo::BattleRoyal
