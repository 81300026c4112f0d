/*
 * Draws the player's side of a round: the answer bar, the countdown to the next question, the
 * badges, the result disc and the watcher's view. UpdateRound resets the round's flags and starts
 * TimerSequence, which empties the bar and then runs down the wait for the next question. Scores,
 * SHOW and FREEZE go through Indicator, which cancels the previous disc before starting
 * IndicatorSequence; that task restarts the timer, or leaves this to FreezeTransition. The tasks
 * share _elapsedTime in milliseconds and flags such as _isShowInUse, so those must be set before a
 * task that reads them starts. Init has to supply the time scales first.
 */
#include "gameplay/battle_royal_ui.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/engine.hpp"
#include "engine/platform/device.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "core/logger/my_logger.hpp"
#include "localization/localization_system.hpp"
#include "results/game_end_reward_screen.hpp"
#include "network/monitoring/monitoring.hpp"
#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "ui/icons.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::BattleRoyal {

using engine::Color;
using Network::MyLogger;
namespace Icons = Utils::Icons;

// ---- ColorRamp

Color ColorRamp::Evaluate(float t) const {
  // A ramp with no stops gives white, which also keeps front() and back() below from being called
  // on an empty list.
  if (stops.empty()) return Color::white();
  t = std::clamp(t, 0.0f, 1.0f);
  if (t <= stops.front().at) return stops.front().color;
  // Stops must be in ascending order of at, because the first one at or beyond t ends the search.
  // With stops at 0.2 and 0.6, t = 0.3 blends a quarter of the way from the first colour to the
  // second.
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (t <= stops[i].at) {
      const float span = stops[i].at - stops[i - 1].at;
      return Color::lerp(stops[i - 1].color, stops[i].color, span > 0 ? (t - stops[i - 1].at) / span : 1);
    }
  }
  return stops.back().color;
}

// ---- AnswerIndicator

bool AnswerIndicator::Play(const std::string& state) {
  // One row per visible state. The colours are pointers to the indicator's own fields, so a
  // changed field shows at the next Play.
  struct Look {
    const char* name;
    std::string_view icon;
    const Color* color;
    const char* caption;
  };
  // Captions are translation keys, looked up as each one shows.
  const Look looks[] = {{"CorrectAnim", Icons::CheckCircle, &correct, "answerCorrect"},
                        {"IncorrectAnim", Icons::Cancel, &incorrect, "answerWrong"},
                        {"PassAnim", Icons::Pass, &pass, "answerPassed"},
                        {"FreezeAnim", Icons::Freeze, &freeze, "answerFrozen"},
                        {"ShowAnim", Icons::Show, &show, "tutorialAnimationShow"}};
  // BlankAnim has no row in the table: it hides the disc through Stop and still counts as a known
  // state.
  if (state == "BlankAnim") {
    Stop();
    return true;
  }
  for (const auto& look : looks) {
    if (state != look.name) continue;
    // The state is recorded even when there is no disc to draw. An unknown name falls out of the
    // loop, changes nothing and returns false.
    _state = state;
    if (disc) {
      disc->set_active(true);
      if (discImage) discImage->color = *look.color;
      if (icon) icon->text = std::string(look.icon);
      if (caption) caption->text = Localization::LocalizationSystem::GetLocalizedValue(look.caption);
      // The running pop is killed before the scale is reset, otherwise the old tween would go on
      // writing to the same disc.
      _pop.kill(false);
      disc->set_scale(0.4f);
      _pop = engine::tween::scale(disc, 1.0f, 0.35f).set_ease(engine::Ease::OutBack).set_update(engine::UpdateType::Normal, true);
    }
    return true;
  }
  return false;
}

void AnswerIndicator::Stop() {
  _state = "BlankAnim";
  _pop.kill(false);
  if (disc) disc->set_active(false);
}

float AnswerIndicator::Opacity() const { return node().group_opacity(); }
void AnswerIndicator::SetOpacity(float alpha) { node().set_group_opacity(std::clamp(alpha, 0.0f, 1.0f)); }

// ---- PercentPanel

void PercentPanel::update() {
  // Percentage is how far the panel is hidden, not how far it is shown: 0 gives full opacity when
  // open, 1 gives none. A closed panel heads for 0 whatever the percentage.
  const float target = Open ? std::clamp(1 - Percentage, 0.0f, 1.0f) : 0.0f;
  const float dt = engine().time().unscaled_delta_time;
  // Each frame closes a share of the remaining gap, about a fifth at 60 frames a second. The cap
  // at 1 keeps a long frame from overshooting the target.
  const float step = std::min(1.0f, dt * 12);
  _shown += (target - _shown) * step;
  // Easing by shares never quite arrives, so the last hundredth is snapped.
  if (std::fabs(target - _shown) < 0.01f) _shown = target;
  node().set_group_opacity(_shown);
  node().set_scale(BaseScale * (0.85f + 0.15f * _shown));
}

// ---- BattleRoyalUI

std::string BattleRoyalUI::FormatThousands(double value) {
  // Casting an infinity or NaN to an integer is undefined, so those print as 0.
  if (!std::isfinite(value)) return "0";
  const bool negative = value < 0;
  auto whole = static_cast<long long>(std::trunc(std::fabs(value)));
  std::string digits = std::to_string(whole);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three: 1234567 gets one with 6
    // left and one with 3 left, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  // The fraction has been cut off by now, so -0.4 has a whole part of 0 and prints as 0 without a
  // minus sign.
  return negative && whole != 0 ? "-" + out : out;
}

void BattleRoyalUI::on_destroy() {
  _timerCoroutine.stop();
  _showCorotine.stop();
  FreezeTransitionCorotine.stop();
}

double BattleRoyalUI::UnscaledDelta() const { return engine().time().unscaled_delta_time; }

void BattleRoyalUI::Init(float maxTimeToAnswer, int playerCount, float freezeTime,
                         std::function<void()> onAnimationDone) {
  _maxTime = maxTimeToAnswer;
  // Reciprocals turn elapsed milliseconds into a share of the bar. For 10000 ms the factor is
  // 1/10000, and the SHOW factor below is 1/13000 because SHOW adds 3000 ms. A limit of zero or
  // less gives a factor of 0 instead of a division by zero.
  _maxTimeFactor = maxTimeToAnswer > 0 ? 1 / maxTimeToAnswer : 0;
  _showTimeFactor = 1 / (maxTimeToAnswer + 3000);
  _freezeTime = freezeTime;
  _onAnimationDone = std::move(onAnimationDone);
  MyLogger::Log("freeze" + std::to_string(freezeTime));
  if (txt_Score) txt_Score->text = "0";
  if (txt_playerCount) txt_playerCount->text = std::to_string(playerCount);
  if (_answerIndicatorAnimator) _answerIndicatorAnimator->Stop();
}

void BattleRoyalUI::SetCount(engine::Text* text, float value) {
  // Negative counts, such as the -1 used for no figure, display as 0.
  if (text) text->text = std::to_string(static_cast<int>(std::max(0.0f, value)));
}

void BattleRoyalUI::InitializeLifeAndTools(int lifeCount, int passCount, int freezeCount, int showCount) {
  // The stored counts are set without any punch. Later updates compare against them, so only a
  // real change animates a badge.
  _lifeCount = static_cast<float>(lifeCount);
  _passCount = static_cast<float>(passCount);
  _freezeCount = static_cast<float>(freezeCount);
  _showCount = static_cast<float>(showCount);
  SetCount(txt_Life, _lifeCount);
  SetCount(txt_Pass, _passCount);
  SetCount(txt_Freeze, _freezeCount);
  SetCount(txt_Show, _showCount);
}

void BattleRoyalUI::initToolsAndLife(const Network::Tools& tools) {
  InitializeLifeAndTools(tools.life, tools.pass, tools.freeze, tools.show);
}

void BattleRoyalUI::HideIndicator() {
  // Stopping these tasks also drops what they had left to do: a cut-off FreezeTransition no longer
  // restarts the timer, and a cut-off IndicatorSequence no longer calls _onAnimationDone.
  FreezeTransitionCorotine.stop();
  _showCorotine.stop();
  _indicatorTask.stop();
  sequence.kill(false);
  if (_answerIndicatorAnimator) {
    _answerIndicatorAnimator->Play("BlankAnim");
    _answerIndicatorAnimator->SetOpacity(1);
  }
  if (txt_currentAnswerScore) txt_currentAnswerScore->node().set_active(false);
}

void BattleRoyalUI::SetShowPercentages(int left, int right) {
  if (_showLeftText) _showLeftText->text = std::to_string(left) + "%";
  if (_showRightText) _showRightText->text = std::to_string(right) + "%";
}

void BattleRoyalUI::StopTimer() {
  _timerCoroutine.stop();
  _answerBarTween.kill(true);
  _intermissionTween.kill(false);
}

void BattleRoyalUI::StartTimer(float fromElapsed) {
  // Only one TimerSequence may run at a time, since two would both write the same bars.
  _timerCoroutine.stop();
  _timerCoroutine = start_task("TimerSequence", TimerSequence(fromElapsed));
}

void BattleRoyalUI::UpdateRound(int playerCount, int life, UtcTime) {
  StopTimer();
  _isDone = _isFrozen = _isShowInUse = _isSim = false;
  if (_mainPanel) _mainPanel->set_active(true);
  // Only a drop in lives is drawn and punched here; a higher or equal value leaves the badge and
  // the stored count alone.
  if (_lifeCount > static_cast<float>(life)) {
    SetCount(txt_Life, static_cast<float>(life));
    Punch(_lifeIndicator, 3);
    _lifeCount = static_cast<float>(life);
  }
  if (txt_playerCount) txt_playerCount->text = std::to_string(playerCount);
  if (_timerFill_2) {
    _timerFill_2->fill_amount = 1;
    _timerFill_2->color = _timerBaseColor;
  }
  if (_timerFill) _timerFill->color = _timerGradient.Evaluate(1);
  // A watcher's hints stay hidden with the tools.
  const bool watching = _watchPanel && _watchPanel->active_self();
  for (auto* n : _answerHints)
    if (n) n->set_active(!watching);
  StartTimer(0);
}

void BattleRoyalUI::TimeUp() {
  for (auto* n : _answerHints)
    if (n) n->set_active(false);
}

bool BattleRoyalUI::AnswerHintsShown() const {
  return std::any_of(_answerHints.begin(), _answerHints.end(), [](engine::Node* n) { return n && n->active_self(); });
}

void BattleRoyalUI::SetFill(float fill) {
  // The raw value is kept while the drawn one is clamped; FreezeTransition later animates the bar
  // around the kept value.
  _timerImageFillAmount = fill;
  if (_timerFill) _timerFill->fill_amount = std::clamp(fill, 0.0f, 1.0f);
}

engine::Task BattleRoyalUI::TimerSequence(float startElapsed) {
  _elapsedTime = startElapsed;
  co_await engine::next_frame();
  while (true) {
    // Outside simulation the elapsed time is read afresh from the shared value each pass, so the
    // start value passed in matters only until the first read. A restarted timer therefore catches
    // up with time that went by while it was stopped.
    if (_isSim)
      _elapsedTime += engine().time().delta_time * 1000.0f;
    else
      _elapsedTime = Utils::UniversalConstants::ElapsedTimeToAnswer;
    // At 2500 ms of 10000 the bar stands at 0.75; with SHOW in use the same moment gives about
    // 0.81, as the range is 13000.
    const float fill = 1 - _elapsedTime * (_isShowInUse ? _showTimeFactor : _maxTimeFactor);
    if (_elapsedTime > _maxTime + (_isShowInUse ? 3000.0f : 0.0f)) break;
    co_await engine::next_frame();
    SetFill(fill);
    if (_timerFill) {
      if (_isDone)
        _timerFill->color = Color::white();
      else if (_isShowInUse)
        _timerFill->color = _elapsedTime < _maxTime ? _showColor : _timerGradient.Evaluate(0);
      else
        _timerFill->color = _timerGradient.Evaluate(fill);
    }
  }
  // A player still in the game waits here until the next question's time lies in the future, so
  // the countdown has a positive length. One with no lives left and no right answer or pass this
  // round skips the wait.
  if ((_lifeCount > 0 || _isCorrectlyAnsweredThisRound) && !_gameComplete) {
    while (GetTimeToNextQuestion() <= 0 && !_gameComplete) co_await engine::fixed();
  }
  const float total = GetTimeToNextQuestion();
  MyLogger::Log("TIME TO QUESITON::::: " + std::to_string(total));
  SetFill(0);
  float accumulated = 0;
  // With 4 seconds to go and 1 second accumulated the second bar is at 0.75. A total of zero or
  // less skips the loop, which also avoids dividing by it.
  while (total > 0 && accumulated <= total) {
    if (_timerFill_2) _timerFill_2->fill_amount = std::clamp(1 - accumulated / total, 0.0f, 1.0f);
    co_await engine::fixed();
    accumulated += engine().time().fixed_delta_time;
  }
  if (_timerFill_2) _timerFill_2->fill_amount = 0;
}

float BattleRoyalUI::GetTimeToNextQuestion() {
  // Seconds until the next question on the server's clock, negative once it has passed. The device
  // clock stands in when there is no keeper.
  auto* keeper = Utils::ServerTimeKeeper::Instance();
  const auto now = keeper ? keeper->GetUtc() : std::chrono::system_clock::now();
  return std::chrono::duration<float>(_nextQuestionTime - now).count();
}

void BattleRoyalUI::Punch(engine::Node* badge, int vibrato) {
  if (!badge) return;
  // Finishing the old tween and resetting the scale to 1 stops punches in quick succession from
  // building on a half-grown badge.
  engine::tween::kill(badge, true);
  badge->set_scale(1);
  if (Utils::UiStyle::Current().reduced_motion) return;  // the new figure is enough
  engine::tween::punch_scale(badge, {0.25f, 0.25f}, 0.25f, vibrato, 1);
}

void BattleRoyalUI::ScoreUpdate(int isCorrect, float score, float scoreThisQuestion, int lifeCount, int, int, int) {
  // The codes are 0 for wrong, 1 for right and 2 for a pass. The three tool counts are ignored
  // here; the Update...Indicator methods handle them.
  if (isCorrect == 2) {
    if (_timerFill_2) _timerFill_2->color = _passColor;
  } else if (isCorrect == 1) {
    if (_timerFill_2) _timerFill_2->color = _correctColor;
    if (txt_Score) {
      txt_Score->text = FormatThousands(score);
      Punch(&txt_Score->node(), 2);
    }
  } else if (isCorrect == 0) {
    // A life count of -1 leaves the badge and the stored count as they are.
    if (lifeCount != -1) {
      _lifeCount = static_cast<float>(lifeCount);
      SetCount(txt_Life, _lifeCount);
      Punch(_lifeIndicator, 3);
    }
    if (_timerFill_2) _timerFill_2->color = _incorrectColor;
  }
  // A pass counts as correct here, and TimerSequence reads the flag to decide whether to wait for
  // the next question.
  _isCorrectlyAnsweredThisRound = isCorrect == 1 || isCorrect == 2;
  Indicator(isCorrect, scoreThisQuestion);
}

void BattleRoyalUI::Indicator(int code, float scoreThisQuestion) {
  // The freeze fade has to end before the opacity goes back to 1, or it would carry on fading the
  // new disc out.
  _freezeFadeAnim.kill(false);
  HideIndicator();
  if (_answerIndicatorAnimator) _answerIndicatorAnimator->SetOpacity(1);
  if (txt_currentAnswerScore)
    txt_currentAnswerScore->text = scoreThisQuestion > 0 ? "+" + FormatThousands(std::round(scoreThisQuestion)) : "";
  _indicatorTask = start_task("Indicator", IndicatorSequence(code));
}

engine::Task BattleRoyalUI::IndicatorSequence(int code) {
  if (_answerIndicatorAnimator) {
    _answerIndicatorAnimator->node().set_active(true);
    switch (code) {
      case 1: _answerIndicatorAnimator->Play("CorrectAnim"); break;
      case 0: _answerIndicatorAnimator->Play("IncorrectAnim"); break;
      case 2: _answerIndicatorAnimator->Play("PassAnim"); break;
      case 10: _answerIndicatorAnimator->Play("FreezeAnim"); break;
      case 11: _answerIndicatorAnimator->Play("ShowAnim"); break;
      default: break;
    }
  }
  // A freeze holds the bar, so FreezeTransition restarts the timer when it ends. Every other code
  // restarts it at once, which brings in the longer range after SHOW.
  if (code == 10) {
    FreezeTransitionCorotine.stop();
    FreezeTransitionCorotine = start_task("FreezeTransition", FreezeTransition(_freezeTime));
  } else {
    StartTimer(_elapsedTime);
  }
  if (!_gameComplete)
    if (auto* hub = Utils::GameEvents::Current()) hub->UserAnswered(code);
  if (txt_currentAnswerScore) {
    engine::Node* score = &txt_currentAnswerScore->node();
    score->set_active(true);
    score->set_scale(0);
    score->set_group_opacity(0);
    engine::tween::scale(score, 1.0f, 0.5f).set_ease(engine::Ease::OutBack).set_update(engine::UpdateType::Normal, true);
    engine::tween::fade(score, 1.0f, 0.5f).set_update(engine::UpdateType::Normal, true);
  }
  co_await engine::real_seconds(1.0);
  // Only an answer or a pass reports back after the second is up; the tool codes 10 and 11 do not.
  if (code >= 0 && code <= 2 && _onAnimationDone) _onAnimationDone();
}

void BattleRoyalUI::ToolCountChange(float& stored, int count, engine::Node* badge, engine::Text* text,
                                    const Color* barColor) {
  // An unchanged count returns before anything is tinted or punched, so repeated updates with the
  // same figure are harmless.
  if (stored == static_cast<float>(count)) return;
  stored = static_cast<float>(count);
  if (barColor && _timerFill) {
    _answerBarColorTween.kill(false);
    _answerBarColorTween = engine::tween::color(_timerFill, *barColor, 0.566f);
  }
  // A count of -1 is stored and still tints the bar, but the badge and its number keep their last
  // look.
  if (count == -1) return;
  Punch(badge, 3);
  SetCount(text, stored);
}

void BattleRoyalUI::UpdatePassIndicator(int passCount) {
  ToolCountChange(_passCount, passCount, _passIndicator, txt_Pass, &_passColor);
}
void BattleRoyalUI::UpdateFreezeIndicator(int freezeCount) {
  ToolCountChange(_freezeCount, freezeCount, _freezeIndicator, txt_Freeze, &_freezeColor);
}
void BattleRoyalUI::UpdateShowIndicator(int showCount) {
  ToolCountChange(_showCount, showCount, _showIndicator, txt_Show, nullptr);
}

void BattleRoyalUI::UseShow() {
  if (_isShowInUse) return;
  // Set before Indicator runs, because the timer it restarts picks its range from this flag.
  // UpdateRound clears it, so SHOW works once a round.
  _isShowInUse = true;
  if (_showPercentAnimator) {
    _showPercentAnimator->Percentage = 0;
    _showPercentAnimator->Open = true;
  }
  // Indicator must come before ShowFade is started: it calls HideIndicator, which stops
  // _showCorotine.
  Indicator(11, 0);
  _showCorotine.stop();
  _showCorotine = start_task("ShowFade", ShowFade());
}

engine::Task BattleRoyalUI::ShowFade() {
  // The disc announces SHOW and gets out of the way: the card's own mark stays while it lasts.
  auto* ind = _answerIndicatorAnimator;
  co_await engine::real_seconds(0.6);
  if (ind) ind->SetOpacity(1);
  for (double t = 0; t < 0.4; t += UnscaledDelta()) {
    if (ind) ind->SetOpacity(1 - static_cast<float>(t / 0.4));
    co_await engine::next_frame();
  }
  // The loop's last step can leave a little opacity behind, so it is set to 0 outright.
  if (ind) ind->SetOpacity(0);
}

void BattleRoyalUI::FreezeTimer(int) {
  if (_isFrozen) return;
  _isFrozen = true;
  FreezeTransitionCorotine.stop();
  freezeTimerFillTween.kill(false);
  _timerCoroutine.stop();
  // Fixes the level at which the bar is held, before Indicator leads to the transition that
  // animates to it: 4000 ms of 10000 gives 0.6. The argument is unused; the length comes from
  // _freezeTime.
  _timerImageFillAmount = 1 - _elapsedTime * _maxTimeFactor;
  Indicator(10, 0);
}

engine::Task BattleRoyalUI::FreezeTransition(float d) {
  _freezeTicks = 0;
  auto* ind = _answerIndicatorAnimator;
  // The disc announces FREEZE and clears the picture; the card's frost stays while it lasts.
  if (ind) _freezeFadeAnim = engine::tween::fade(&ind->node(), 0, 0.4f).set_delay(0.6f).set_update(engine::UpdateType::Normal, true);
  // A freeze of d seconds ticks until the count reaches d - 1. For d = 5 the ticks fall at about
  // 0.8, 1.8, 2.8 and 3.8 seconds, and the closing second ends it near 4.8. At d of 1 or less only
  // that closing second runs.
  if (d - 1 > 0) {
    co_await engine::real_seconds(0.4);
    while (true) {
      if (_timerFill) {
        freezeTimerFillTween.kill(false);
        freezeTimerFillTween = engine::tween::fill_amount(_timerFill, _timerImageFillAmount, 0.4f);
      }
      co_await engine::real_seconds(0.4);
      if (_timerFill) {
        // Each tick lifts the bar by 0.05 and lets it sink back to the held level, so it pulses
        // without gaining time.
        _timerFill->fill_amount = std::min(1.0f, _timerImageFillAmount + 0.05f);
        freezeTimerFillTween = engine::tween::fill_amount(_timerFill, _timerImageFillAmount, 0.5f);
      }
      PlaySfx(_freezeTickSound);
      ++_freezeTicks;
      if (static_cast<float>(_freezeTicks) >= d - 1) break;
      // A tick a second, its 0.4 s move included.
      co_await engine::real_seconds(0.6);
    }
  }
  co_await engine::real_seconds(1.0);
  StartTimer(_elapsedTime);
  PlaySfx(_freezeOuttro);
  if (ind && ind->Opacity() > 0) {
    _freezeFadeAnim.kill(false);
    _freezeFadeAnim = engine::tween::fade(&ind->node(), 0, 0.566f);
  }
}

void BattleRoyalUI::PlaySfx(const engine::AudioClipPtr& clip) {
  if (!clip) return;
  if (auto* hub = Utils::GameEvents::Current()) hub->PlaySfxClip(clip);
}

void BattleRoyalUI::HidePercent() {
  MyLogger::Log("Question failed -- Hide");
  if (_showPercentAnimator) {
    _showPercentAnimator->Percentage = 1;
    _showPercentAnimator->Open = false;
  }
}

void BattleRoyalUI::HidePercentSwipeAmount(float value) {
  if (!_showPercentAnimator) return;
  if (value < 1) {
    // The panel fades faster than the card moves: a swipe of 0.4 gives 0.6, leaving 0.4 opacity,
    // and it is gone at two thirds. From 1 on it is closed, and a smaller value afterwards does
    // not reopen it.
    _showPercentAnimator->Percentage = value * 1.5f;
  } else {
    _showPercentAnimator->Percentage = 1;
    _showPercentAnimator->Open = false;
  }
}

void BattleRoyalUI::UpdateLobby(const Network::LobbyDatum& lobbyDatum) {
  if (!_gameEndRewardScreen) return;
  _gameEndRewardScreen->UpdatePrizes(lobbyDatum.prize);
  _gameEndRewardScreen->StartCount(lobbyDatum.gameStartTime);
}

void BattleRoyalUI::SetWatching(bool watching) {
  for (auto* n : _hiddenWhileWatching)
    if (n) n->set_active(!watching);
  // UpdateRound reads this panel's active state to decide whether the answer hints appear, so it
  // doubles as the watching flag.
  if (_watchPanel) _watchPanel->set_active(watching);
  if (_mainPanel) _mainPanel->set_active(true);
  ShowWatchAnswer(-1, -1);
  if (!watching) StopTimer();
}

void BattleRoyalUI::ShowWatchAnswer(int answer, int playerCount) {
  // A negative player count leaves the shown figure alone. This happens before the answer is
  // checked, so the count can change with no answer to show.
  if (playerCount >= 0 && txt_playerCount) txt_playerCount->text = std::to_string(playerCount);
  if (!_txtWatchAnswer) return;
  if (answer != 0 && answer != 1) {
    _txtWatchAnswer->node().set_active(false);
    return;
  }
  PauseTimer();
  const bool truth = answer == 1;
  const std::string word = Localization::LocalizationSystem::GetLocalizedValue(truth ? "tutorialAnimationTRUE" : "tutorialAnimationFALSE");
  std::string text = Localization::LocalizationSystem::GetLocalizedValue("watchAnswer");
  const std::string slot = "{{answer}}";
  // The translation places the word where the slot stands; a text without the slot is replaced by
  // the word alone.
  if (auto at = text.find(slot); at != std::string::npos) text.replace(at, slot.size(), word);
  else text = word;
  _txtWatchAnswer->text = text;
  _txtWatchAnswer->color = truth ? _watchTrueColor : _watchFalseColor;
  _txtWatchAnswer->node().set_active(true);
}

void BattleRoyalUI::GameEnd(Network::SocketEvents eventName, const Network::EliminatedEvent& eliminatedEvent,
                            int clubId) {
  // The indicator goes first: this stops a running FreezeTransition, which could otherwise start
  // the timer again after StopTimer.
  HideIndicator();
  StopTimer();
  if (_gameEndRewardScreen) _gameEndRewardScreen->Init(eventName, eliminatedEvent, clubId);
  engine::Device::keep_screen_on(false);
  if (auto* monitoring = Network::Monitoring::Instance()) monitoring->PushRecords();
}

}  // namespace Varnelo::BattleRoyal
