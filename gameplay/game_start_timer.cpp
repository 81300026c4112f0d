/*
 * Runs the panel shown before the first question. StartTimer reads the server clock once, turns
 * the target time into a duration, and starts both the Countdown task and the tutorial built by
 * Animate. Countdown refreshes the seconds, asks for the first question near the end, then fades
 * the panel and reports completion. Close is the early way out: it stops that task and makes the
 * same report itself, and the done flag turns a later Close into a no-op.
 */
#include "gameplay/game_start_timer.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/webp_text.hpp"
#include "localization/localization_system.hpp"
#include "core/logger/my_logger.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/server_time_keeper.hpp"

namespace Varnelo {

using Network::MyLogger;

engine::TexturePtr GameStartTimer::LoadWebp(const std::string& imageAsBase64String) {
  // No text means no picture was supplied, so null is returned without logging an error. Text that
  // fails to decode also gives null, but is logged.
  if (imageAsBase64String.empty()) return nullptr;
  WebpText picture = DecodeWebpText(imageAsBase64String);
  if (!picture.texture) MyLogger::LogError("Webp Load Error : " + picture.error, Network::ErrorTypes::IMAGE_PARSE);
  return picture.texture;
}

void GameStartTimer::StartTimer(UtcTime TimeToStart, std::function<void()> OnComplete) {
  if (_image) {
    _image->texture = LoadWebp(Utils::GameStatusSO::Shared().CountdownImageAsBase64);
    // Without a picture the node is hidden, so no empty image is drawn.
    _image->node().set_active(_image->texture != nullptr);
  }
  // This copy serves Close. It must be made before OnComplete is moved into the task below.
  _actionOnClose = OnComplete;
  _startTime = TimeToStart;
  auto* keeper = Utils::ServerTimeKeeper::Instance();
  _currentTime = keeper ? keeper->GetUtc() : std::chrono::system_clock::now();
  const double duration = std::chrono::duration<double>(_startTime - _currentTime).count();
  MyLogger::Log("Duration---------------------" + std::to_string(duration));
  _isDone = false;
  if (panel) {
    panel->set_active(true);
    panel->set_group_opacity(1);
  }
  // A countdown from an earlier call is stopped first, otherwise two tasks would write the label
  // and both report completion.
  _timerCouroutine.stop();
  _timerCouroutine = start_task("Countdown", Countdown(duration, std::move(OnComplete)));
  Animate();
  if (auto* hub = Utils::GameEvents::Current()) hub->GameStartTimer();
}

engine::Task GameStartTimer::Countdown(double duration, std::function<void()> onComplete) {
  // One fill loop for each whole second: 7.6 seconds gives 7 loops, while a duration below 1 or
  // negative gives none and leaves the fill alone.
  const int loops = duration >= 1 ? static_cast<int>(std::floor(duration)) : 0;
  if (fillImage && loops > 0) {
    fillImage->fill_amount = 1;
    _fillTween.kill(false);
    _fillTween = engine::tween::fill_amount(fillImage, 0, 1).set_loops(loops).set_ease(engine::Ease::Linear);
  }
  const double start = engine().time().time;
  double t = 0;
  // Already past (the scene came up late): the question is on the server's screen now.
  if (duration < 0) AskForFirstQuestion();
  while (t <= duration) {
    const double left = duration - t;
    if (timerText) timerText->text = std::to_string(static_cast<long long>(std::llround(left)));
    co_await engine::real_seconds(1.0);
    // Tests the value shown before the wait. A left of 4.6 rounds to 5 and does not ask yet, while
    // 4.4 rounds to 4 and does. Each later pass asks again, so requests repeat about once a second
    // until the end.
    if (std::llround(left) < 5) AskForFirstQuestion();
    // Elapsed time is measured from the start rather than summed per pass, so late wake-ups do not
    // add up.
    t = engine().time().time - start;
  }
  _sequence.kill(false);
  if (panel) {
    engine::tween::fade(panel, 0, 0.5f);
    // The wait matches the 0.5 second fade, so the panel is switched off only once it is
    // invisible.
    co_await engine::seconds(0.5);
    panel->set_active(false);
  }
  // IsDone still reads false while this callback runs.
  if (onComplete) onComplete();
  _isDone = true;
}

// A set RequestFirstQuestion replaces the handler's own request. The counter goes up even when
// neither is there to ask.
void GameStartTimer::AskForFirstQuestion() {
  ++_requests;
  if (RequestFirstQuestion)
    RequestFirstQuestion();
  else if (auto* handler = BattleRoyalHandler::Instance())
    handler->GetFirstQuestion();
}

void GameStartTimer::Close() {
  if (_isDone) return;
  // The task is stopped before the callback runs, so it cannot report completion a second time.
  _timerCouroutine.stop();
  _sequence.kill(false);
  _fillTween.kill(false);
  if (_actionOnClose) _actionOnClose();
  if (panel) panel->set_active(false);
  _isDone = true;
}

void GameStartTimer::Caption(const char* key1, const char* key2, bool upper) {
  auto text = [upper](const char* key) {
    std::string v = Localization::LocalizationSystem::GetLocalizedValue(key);
    // toupper is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    if (upper)
      for (auto& c : v) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return v;
  };
  if (_animatedText1) _animatedText1->text = text(key1);
  if (_animatedText2) _animatedText2->text = text(key2);
}

void GameStartTimer::Animate() {
  using namespace engine::tween;
  using engine::Ease;
  _sequence.kill(false);
  // Card, arrow and both captions are required. The overlay and the double tap icon are optional
  // and checked where they are used.
  if (!_card || !_arrow || !_animatedText1 || !_animatedText2) return;
  const engine::Vec2 canvas = engine().canvas_size();
  const float W = canvas.x, H = canvas.y;
  engine::Node* card = _card;
  engine::Node* arrow = _arrow;
  engine::Node* t1 = &_animatedText1->node();
  engine::Node* t2 = &_animatedText2->node();
  _arrowStart = arrow->local_position();
  const engine::Vec2 arrowStart = _arrowStart;
  // Moves x only and reads y afresh at every step. The node pointer is captured by value because
  // the tween calls these functions after Animate has returned.
  auto arrowX = [arrow](float x, float d) {
    return to(arrow, [arrow] { return arrow->local_position().x; },
              [arrow](float v) { arrow->set_local_position({v, arrow->local_position().y}); }, x, d);
  };
  auto arrowY = [arrow](float y, float d) {
    return to(arrow, [arrow] { return arrow->local_position().y; },
              [arrow](float v) { arrow->set_local_position({arrow->local_position().x, v}); }, y, d);
  };
  auto resetArrow = [arrow, arrowStart](float degrees) {
    arrow->set_scale(1);
    arrow->set_rotation(degrees);
    arrow->set_local_position(arrowStart);
  };
  card->set_anchored_position({0, 0});
  card->set_rotation(0);
  card->set_scale(1);
  // Everything that fades in starts hidden, so a restart does not show remains of the previous
  // run.
  t1->set_group_opacity(0);
  t2->set_group_opacity(0);
  arrow->set_group_opacity(0);
  resetArrow(0);
  if (_doubleTapIcon) _doubleTapIcon->set_group_opacity(0);
  if (_overlay) _overlay->set_group_opacity(0);

  engine::SequenceHandle s = sequence();
  // These helpers capture by reference because they run only while the sequence is being built
  // here. The callbacks appended below run later and therefore capture by value.
  auto fadeInAll = [&](engine::SequenceHandle& seq) {
    seq.append(fade(t1, 1, 0.2f)).join(fade(t2, 1, 0.2f)).join(fade(arrow, 1, 0.2f));
  };
  auto fadeOutCaptions = [&](engine::SequenceHandle& seq) { seq.append(fade(t1, 0, 0.2f)).join(fade(t2, 0, 0.2f)); };
  auto back = [&](engine::SequenceHandle& seq) {
    seq.append(rotate(card, 0, 0.2f).set_ease(Ease::InOutExpo)).join(anchor_pos_x(card, 0, 0.2f).set_ease(Ease::InOutExpo));
  };
  // Right: TRUE.
  s.append_callback([this] { Caption("tutorialAnimationRight", "tutorialAnimationTRUE"); });
  if (_overlay) s.append(fade(_overlay, 0.6f, 1.0f));
  fadeInAll(s);
  s.append_interval(0.3f);
  // Card and arrow start together, but the arrow takes 0.6 seconds against the card's 0.8. On a
  // canvas 1080 wide it heads for x = 540 and has faded out on arrival.
  s.append(rotate(card, -10, 0.8f).set_ease(Ease::InOutExpo))
      .join(anchor_pos_x(card, 1000, 0.8f).set_ease(Ease::InOutExpo))
      .join(arrowX(W / 2, 0.6f).set_ease(Ease::InCubic))
      .join(fade(arrow, 0, 0.6f));
  back(s);
  fadeOutCaptions(s);
  // Left: FALSE.
  s.append_callback([this, resetArrow] {
    Caption("tutorialAnimationLeft", "tutorialAnimationFALSE");
    // The arrow has already faded out in the previous gesture, so its jump back to the start and
    // its turn are not seen.
    resetArrow(180);
  });
  fadeInAll(s);
  s.append(rotate(card, 10, 0.8f).set_ease(Ease::InOutExpo))
      .join(anchor_pos_x(card, -1000, 0.8f).set_ease(Ease::InOutExpo))
      .join(fade(arrow, 0, 0.6f))
      .join(arrowX(-W / 2, 0.6f).set_ease(Ease::InCubic));
  back(s);
  fadeOutCaptions(s);
  // Up: PASS.
  s.append_callback([this, resetArrow] {
    Caption("tutorialAnimationUp", "tutorialAnimationPass");
    resetArrow(90);
  });
  fadeInAll(s);
  s.append(anchor_pos_y(card, 1000, 0.8f).set_ease(Ease::InOutExpo))
      .join(fade(arrow, 0, 0.6f))
      .join(arrowY(H / 2, 0.6f).set_ease(Ease::InCubic));
  s.append(anchor_pos_y(card, 0, 0.2f).set_ease(Ease::InOutExpo));
  fadeOutCaptions(s);
  // Down: FREEZE.
  s.append_callback([this, resetArrow] {
    Caption("tutorialAnimationDown", "tutorialAnimationFreeze");
    resetArrow(-90);
  });
  fadeInAll(s);
  s.append(anchor_pos_y(card, -1000, 0.8f).set_ease(Ease::InOutExpo))
      .join(fade(arrow, 0, 0.6f))
      .join(arrowY(-H / 2, 0.6f).set_ease(Ease::InCubic));
  s.append(anchor_pos_y(card, 0, 0.2f).set_ease(Ease::InOutExpo));
  fadeOutCaptions(s);
  // Double tap: SHOW.
  s.append_callback([this] { Caption("tutorialAnimationDoubletap", "tutorialAnimationShow", true); });
  // Only the captions fade in here; the arrow stays hidden after the last swipe.
  s.append(fade(t1, 1, 0.2f)).join(fade(t2, 1, 0.2f));
  if (_doubleTapIcon) {
    engine::Node* icon = _doubleTapIcon;
    s.join(fade(icon, 1, 0.3f));
    // Each tap is a 0.3 second press and a 0.2 second release, so the two take one second and
    // leave card and icon at full scale.
    for (int tap = 0; tap < 2; ++tap) {
      s.append(scale(card, 0.95f, 0.3f)).join(fade(icon, 0.2f, 0.2f)).join(scale(icon, 0.7f, 0.3f));
      s.append(scale(card, 1.0f, 0.2f)).join(fade(icon, 1, 0.2f)).join(scale(icon, 1.0f, 0.2f));
    }
    s.append(fade(icon, 0, 0.2f)).join(fade(t1, 0, 0.2f)).join(fade(t2, 0, 0.2f));
  } else {
    fadeOutCaptions(s);
  }
  s.set_update(engine::UpdateType::Late, true).set_link(card);
  // Kept so that Countdown and Close can end the tutorial before it has played through.
  _sequence = s;
}

}  // namespace Varnelo
