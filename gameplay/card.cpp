/*
 * Shows a question card's state through its picture's material, recognises the double tap that
 * uses SHOW, and recycles cards through a pool. Swipes, freezes and timeouts write tint, power and
 * saturation; stamps and frost marks are then derived from those values, so a material change
 * needs a refresh after it. Fades run as tasks whose handles are stopped before a new run starts.
 * A pooled card has its transform and components reset on release, while Init clears its material
 * and flags for the next question.
 */
#include "gameplay/card.hpp"

#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "session/game_events.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo {

using engine::Color;

// Clears what an earlier question left on the card. The material is reset before RefreshStamps(),
// which reads it: white tint with power 0 turns the stamps and frost off.
void Card::Init(const Network::QuestionData& question, engine::TexturePtr texture,
                BattleRoyal::BattleRoyalUI* battleRoyalUI) {
  QuestionBR = question;
  if (rawImage) rawImage->texture = std::move(texture);
  if (questionText) questionText->text = question.question;
  _saturationHandle.stop();
  if (rawImage) {
    material().saturation = 1;
    material().tint = Color::white();
    material().power = 0;
  }
  _battleRoyalUI = battleRoyalUI;
  cardMovedOut = false;
  freezeColorActive = false;
  _showMarked = false;
  _timeUpPop.kill(false);
  if (timeUpStamp) timeUpStamp->set_active(false);
  RefreshStamps();
  NotifyMask();
}

void Card::on_enable() {
  // The entrance: down from half a screen above its place while it fades in.
  engine::Node& n = node();
  // On a canvas 1920 high the card starts 960 above its place. The resting height is 0 whatever
  // the node's y was, while x is kept.
  const float h = engine().canvas_size().y;
  const engine::Vec2 rest{n.local_position().x, 0};
  // With reduced motion the card fades in at its place.
  n.set_local_position({rest.x, rest.y + (Utils::UiStyle::Current().reduced_motion ? 0 : h / 2)});
  n.set_group_opacity(0);
  engine::Node* self = &n;
  // The setter reads x afresh at each step, so a sideways move made during the entrance isn't
  // overwritten.
  _entranceMove = engine::tween::to(self, [self] { return self->local_position().y; },
                                    [self](float y) { self->set_local_position({self->local_position().x, y}); },
                                    rest.y, 0.1f);
  _entranceFade = engine::tween::fade(self, 1, 0.2f);
  NotifyMask();
}

void Card::FinishEntrance() {
  // A card held while it comes in stops at its place, so the drag measures from where it rests.
  _entranceMove.kill(true);
  _entranceFade.kill(true);
}

void Card::SetOverlay(SwipeActions action, float value, bool moveOut) {
  // Set before the picture check, so a card without a picture records it too. A later call with
  // moveOut false doesn't clear it; Init does.
  if (moveOut) cardMovedOut = true;
  _saturationHandle.stop();
  if (!rawImage) return;
  // The sign is dropped: -0.4 and 0.4 give the same strength, and anything beyond 1 counts as 1.
  const float v = std::min(std::fabs(value), 1.0f);
  auto* ui = _battleRoyalUI;
  switch (action) {
    case SwipeActions::TRUE:
    case SwipeActions::FALSE:
      material().tint = action == SwipeActions::TRUE ? trueColor : falseColor;
      material().power = v;
      if (!cardMovedOut && ui && ui->_isShowInUse) ui->HidePercentSwipeAmount(v);
      break;
    case SwipeActions::FREEZE:
      material().tint = freezeColor;
      // RefreshToolMarks() divides by frostPower again. With frostPower 0.6, half a drag stores
      // power 0.3 and the frost frame still gets opacity 0.5.
      material().power = v * frostPower;
      break;
    case SwipeActions::PASS:
      // Colour fades to half at most: v 0.3 leaves saturation 0.7, and v 0.8 leaves 0.5.
      material().saturation = 1 - std::min(v, 0.5f);
      break;
    case SwipeActions::SHOW:
      // Marked, not tinted: the others' answers are read beside a clear picture.
      _showMarked = true;
      CardZoomInOut();
      break;
    case SwipeActions::RESET:
      engine::tween::kill(rawImage, true);
      material().tint = Color::white();
      material().power = 0;
      _showMarked = false;
      // Only saturation eases back, from its current value; tint and power have already snapped to
      // neutral, so the refresh below hides the stamps at once.
      Desaturate(1, -1, 0.2f);
      // A card that has left reports the full amount 1 whatever value came in; one that stays
      // reports its own.
      if (ui && ui->_isShowInUse) ui->HidePercentSwipeAmount(cardMovedOut ? 1 : v);
      break;
    default:
      break;
  }
  RefreshStamps();
  NotifyMask();
}

// Finds the answer by comparing the tint with the exact colours SetOverlay() assigned. A stamp
// appears above power 0.05 and is fully opaque from 0.625; power 0.25 gives opacity 0.4.
void Card::RefreshStamps() {
  if (!rawImage) return;
  const auto& m = material();
  auto show = [&](engine::Node* stamp, Color c) {
    if (!stamp) return;
    const bool on = m.tint == c && m.power > 0.05f;
    stamp->set_active(on);
    if (on) stamp->set_group_opacity(std::min(1.0f, m.power * 1.6f));
  };
  show(trueStamp, trueColor);
  show(falseStamp, falseColor);
  RefreshToolMarks();
}

void Card::RefreshToolMarks() {
  const auto& m = material();
  // The frost follows the tint as it grows under a drag and fades when the freeze ends.
  const float frost = m.tint == freezeColor && frostPower > 0 ? std::clamp(m.power / frostPower, 0.0f, 1.0f) : 0.0f;
  for (engine::Node* n : {frostFrame, frostBadge}) {
    if (!n) continue;
    n->set_active(frost > 0.05f);
    n->set_group_opacity(frost);
  }
  for (engine::Node* n : {showFrame, showBadge})
    if (n) n->set_active(_showMarked);
}

// A startValue of -1 means "from the present saturation". Without a picture it returns early and
// actionOnDone isn't called.
void Card::Desaturate(float endValue, float startValue, float durationSeconds, std::function<void()> actionOnDone) {
  _saturationHandle.stop();
  if (!rawImage) return;
  if (startValue == -1) startValue = std::clamp(material().saturation, 0.0f, 1.0f);
  _saturationHandle =
      start_task("Desaturate", DesaturateTask(endValue, startValue, durationSeconds, std::move(actionOnDone)));
}

// One material value from start to end over the duration, frame by frame in game time.
engine::Task Card::Fade(float& value, float start, float end, float duration) {
  // value refers into the picture's material, which must outlive the run. Time is added before the
  // first write, so fading 1 to 0 over 0.2 s at 0.05 s a frame writes 0.75, 0.5, 0.25, 0.
  float elapsed = 0;
  while (elapsed < duration) {
    elapsed += engine().time().delta_time;
    value = start + std::clamp(elapsed / duration, 0.0f, 1.0f) * (end - start);
    RefreshToolMarks();
    NotifyMask();
    if (elapsed >= duration) break;
    co_await engine::next_frame();
  }
  // Lands exactly on the end, also for a duration of 0 or less, where the loop never runs.
  value = end;
  RefreshToolMarks();
  NotifyMask();
}

engine::Task Card::DesaturateTask(float endValue, float startValue, float duration, std::function<void()> done) {
  co_await Fade(material().saturation, startValue, endValue, duration);
  if (done) done();
}

void Card::SetOnFreezeCardColor(float endValuePower, float startValuePower, float durationSeconds, float waitDurationSec,
                                bool freeze, std::function<void()> actionOnDone) {
  _freezeHandle.stop();
  if (!rawImage) return;
  // The start is read now, before any wait, so a power change during the wait doesn't shift where
  // the fade begins.
  if (startValuePower == -1) startValuePower = std::clamp(material().power, 0.0f, 1.0f);
  _freezeHandle = start_task("FreezeTint", FreezeTintTask(endValuePower, startValuePower, durationSeconds,
                                                          waitDurationSec, freeze, std::move(actionOnDone)));
}

engine::Task Card::FreezeTintTask(float endPower, float startPower, float duration, float wait, bool freeze,
                                  std::function<void()> done) {
  // Raised before the wait, so the flag already covers the delay.
  freezeColorActive = true;
  if (wait > 0) co_await engine::seconds(wait);
  // With freeze false the tint stays as it is and only its power moves, which lets the frost fade
  // out with it.
  if (freeze) material().tint = freezeColor;
  co_await Fade(material().power, startPower, endPower, duration);
  // Fade() refreshes just the tool marks, so the answer stamps are brought into line here.
  RefreshStamps();
  NotifyMask();
  // The follow-up may start a new tint; the flag is this run's last word only when it does not.
  const bool chained = static_cast<bool>(done);
  if (done) done();
  if (!chained) freezeColorActive = freeze;
}

void Card::CardZoomInOut() {
  if (!rawImage) return;
  engine::Node* picture = &rawImage->node();
  // Finishes a running pulse first, so repeated calls don't build on a half-grown scale.
  _zoom.kill(true);
  _zoom = engine::tween::sequence()
              .append(engine::tween::scale(picture, 1.2f, 0.1f))
              .append(engine::tween::scale(picture, 1.0f, 0.1f));
}

void Card::TimeUp(bool reducedMotion) {
  // A freeze fade left running would write tint and power again over the reset below.
  _freezeHandle.stop();
  _zoom.kill(true);
  if (rawImage) {
    engine::tween::kill(rawImage, false);
    material().tint = Color::white();
    material().power = 0;
    _showMarked = false;
    RefreshStamps();
    Desaturate(0, -1, 0.2f);
  }
  if (!timeUpStamp) return;
  _timeUpPop.kill(false);
  timeUpStamp->set_active(true);
  timeUpStamp->set_group_opacity(1);
  timeUpStamp->set_scale(1);
  if (reducedMotion) return;
  // Lands like a rubber stamp: from large onto the card.
  timeUpStamp->set_scale(1.6f);
  // OutBack overshoots its target, so the stamp dips slightly below full size before settling at
  // 1.
  _timeUpPop = engine::tween::scale(timeUpStamp, 1.0f, 0.22f).set_ease(engine::Ease::OutBack);
}

bool Card::IsTimeUpShown() const { return timeUpStamp && timeUpStamp->active_self(); }

// ---- DoubleTap

void DoubleTap::update() {
  if (!clickedOnce) return;
  // Time counts only after a first click; once it passes maxDelayTime that click is dropped.
  timeSinceLastClicked += engine().time().delta_time;
  if (timeSinceLastClicked > maxDelayTime) Clear();
}

void DoubleTap::on_pointer_click(const engine::PointerEvent&) { OnPointerClick(); }

// The first click arms, the second decides. A second click no later than minDelayTime doesn't
// trigger but still ends the pair, as a late one does.
void DoubleTap::OnPointerClick() {
  if (clickedOnce) {
    if (timeSinceLastClicked > minDelayTime && timeSinceLastClicked <= maxDelayTime) Trigger();
    Clear();
    return;
  }
  clickedOnce = true;
}

// Refuses while another tool is in use, no SHOW is left or the card's swipe is no longer alive.
// The count comes from BattleRoyalHandler even when gameModeHandler is set.
bool DoubleTap::Trigger() {
  IGameModeHandlers* mode = gameModeHandler ? gameModeHandler : BattleRoyalHandler::Instance();
  if (!mode || mode->CurrentToolEnum() != SwipeActions::NONE || BattleRoyalHandler::ShowCount <= 0) return false;
  if (auto* swipe = get_component<SwipeEffect>(); swipe && !swipe->IsAlive()) return false;
  if (auto* hub = Utils::GameEvents::Current()) hub->QuestionSwiped(SwipeActions::SHOW);
  // The SHOW case ignores the amount, so 0.5 has no effect; moveOut false leaves the card in play.
  if (thisCard) thisCard->SetOverlay(SwipeActions::SHOW, 0.5f, false);
  return true;
}

// ---- SecondCard

void SecondCard::MakeFirst() {
  // The reverse of the component swap in HandleRelease(): swiping and tapping go on, SecondCard
  // goes off. Existing components are re-enabled, and added only when absent, so a recycled card
  // doesn't gather duplicates.
  engine::Node& n = node();
  (canvasGroup ? canvasGroup : &n)->set_group_opacity(1);
  if (questionCanvas) questionCanvas->set_group_opacity(1);
  n.set_scale(1);
  auto* swipe = get_component<SwipeEffect>();
  if (!swipe) swipe = n.add_component<SwipeEffect>();
  swipe->set_enabled(true);
  auto* tap = get_component<DoubleTap>();
  if (!tap) tap = n.add_component<DoubleTap>();
  tap->set_enabled(true);
  set_enabled(false);
}

// ---- CardPool

void CardPool::Init(engine::Node* parent) {
  cardParent = parent;
  engine::ObjectPool<Ref>::Options o;
  // Captures this, so the CardPool must stay at its address while Pool can create cards. A missing
  // template or parent yields an empty Ref, which Take() treats as failure.
  o.create = [this] {
    Ref ref;
    if (!cardTemplate || !cardParent) return ref;
    Card* card = cardTemplate(cardParent);
    if (!card) return ref;
    ref.raw = card;
    ref.life = card->weak();
    return ref;
  };
  o.on_release = [](Ref& r) {
    if (!r.life.expired()) HandleRelease(r.raw);
  };
  o.on_destroy = [](Ref& r) {
    if (!r.life.expired()) r.raw->node().destroy();
  };
  o.initial_capacity = 3;
  o.max_idle = 5;
  Pool = std::make_unique<engine::ObjectPool<Ref>>(std::move(o));
}

// A pooled card may have been destroyed meanwhile; such entries are dropped and another is tried,
// up to eight times. An empty Ref means creation failed, so it gives up at once. The card isn't
// activated here.
Card* CardPool::Take() {
  if (!Pool) return nullptr;
  for (int attempt = 0; attempt < 8; ++attempt) {
    Ref r = Pool->take();
    if (r.raw && !r.life.expired()) return r.raw;
    if (!r.raw) return nullptr;
  }
  return nullptr;
}

void CardPool::Release(Card* card) {
  if (!Pool || !card) return;
  Pool->release(Ref{card, card->weak()});
}

void CardPool::HandleRelease(Card* card) {
  engine::Node& n = card->node();
  // Tweens stop first, or one still running could overwrite the values reset below.
  engine::tween::kill(&n, false);
  n.set_active(false);
  n.set_pivot({0.5f, 0.5f});
  n.set_anchored_position({0, 0});
  n.set_rotation(0);
  // Waits at the smaller size of a card behind; MakeFirst() restores scale 1.
  n.set_scale(0.6f);
  n.set_group_opacity(1);
  if (auto* swipe = n.get_component<SwipeEffect>()) swipe->set_enabled(false);
  if (auto* tap = n.get_component<DoubleTap>()) tap->set_enabled(false);
  if (auto* second = n.get_component<SecondCard>()) second->set_enabled(true);
}

}  // namespace Varnelo
