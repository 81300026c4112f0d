/*
 * Turns drags, scripted swipes and the end of the time into one card's answer and exit. A drag
 * stores a pivot and a rest position, moves and tints the card, and on release either returns it
 * or calls Accept, as Perform does. Accept raises the swipe event, then starts the exit, whose end
 * reports CardMovedOut. initialPos must be stored before any side is judged, and _isCardAlive
 * shuts out input after a pass or timeout until the next enable.
 */
#include <algorithm>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/br_score_handler.hpp"
#include "gameplay/card.hpp"
#include "session/game_events.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo {

using engine::Vec2;

namespace {
bool IsHorizontal(DraggedDirection d) { return d == DraggedDirection::LEFT || d == DraggedDirection::RIGHT; }
bool IsVertical(DraggedDirection d) { return d == DraggedDirection::UP || d == DraggedDirection::DOWN; }
IGameModeHandlers* Mode(IGameModeHandlers* given) { return given ? given : BattleRoyalHandler::Instance(); }
bool NoToolInUse(IGameModeHandlers* mode) { return !mode || mode->CurrentToolEnum() == SwipeActions::NONE; }
// Read when a motion starts, so a switch in the profile reaches the card already on screen.
bool ReducedMotion() { return Utils::UiStyle::Current().reduced_motion; }
// How much larger than the design the deck is drawn (a tall phone grows it).
float WorldScale(const engine::Node* n) {
  if (!n) return 1;
  // Measuring between the mapped origin and unit x point cancels translation and rotation: (100,
  // 50) and (100, 51.25) give a scale of 1.25.
  const engine::Affine a = n->local_to_world();
  const Vec2 o = a.apply({0, 0});
  const Vec2 x = a.apply({1, 0});
  const float s = std::hypot(x.x - o.x, x.y - o.y);
  return s > 0.0001f ? s : 1;
}
}  // namespace

// Taken from the parent, because local_position is in the parent's units and the card's own tilt
// must not enter.
float SwipeEffect::DeckScale() const { return WorldScale(node().parent()); }

void SwipeEffect::start() {
  const Vec2 canvas = engine().canvas_size();
  _screenWidth = static_cast<int>(canvas.x);
  _screenHeight = static_cast<int>(canvas.y);
}

void SwipeEffect::on_enable() {
  _isCardAlive = true;
  currentDragDirection = DraggedDirection::NONE;
  if (auto* hub = Utils::GameEvents::Current())
    _onUserAnswered = hub->OnUserAnswered.Add([this](int code) { HandleUserAnswered(code); });
}

void SwipeEffect::on_disable() { _onUserAnswered.Reset(); }

Vec2 SwipeEffect::Pos() const { return node().local_position(); }
void SwipeEffect::SetPos(Vec2 p) { node().set_local_position(p); }

void SwipeEffect::OnBeginDrag(Vec2 position) {
  if (!_isCardAlive) return;
  if (thisCard) thisCard->FinishEntrance();
  startSwipePos = position;
  swipeStartTime = engine().time().time;
  engine::Node& n = node();
  // The pivot is the press point reflected through the card's centre, so the card turns about
  // the far side of where it is held. The card keeps its place on screen.
  const Vec2 local = n.world_to_local(position);
  const engine::Rect r = n.rect();
  const float u = r.size.x > 0 ? (local.x - r.min.x) / r.size.x : 0.5f;
  const float v = r.size.y > 0 ? (local.y - r.min.y) / r.size.y : 0.5f;
  // Held 20% from the left and 30% up, the card gets pivot (0.8, 0.7), so isPivotInTopHalf is
  // true. The clamp covers a press outside the rect.
  const Vec2 pivot{std::clamp(1 - u, 0.0f, 1.0f), std::clamp(1 - v, 0.0f, 1.0f)};
  isPivotInTopHalf = pivot.y > 0.5f;
  const Vec2 old = n.pivot();
  const Vec2 size = n.size();
  // The position is where the pivot sits, so a new pivot alone would shift the card. This finds
  // the new pivot's place in the parent while the old one still applies: at width 600, going from
  // 0.5 to 0.8 is 180 units along the card's x axis.
  const Vec2 moved = n.local_to_parent().apply({(pivot.x - old.x) * size.x, (pivot.y - old.y) * size.y});
  n.set_pivot(pivot);
  n.set_local_position(moved);
  // Stored after the pivot change, so that later distances and the return trip refer to the same
  // pivot.
  initialPos = Pos();
}

// The sign is positive for a move right with a high pivot or left with a low one, and negative
// otherwise. At t = 0.5 the card turns by 5.
void SwipeEffect::Tilt(float t) {
  if (ReducedMotion()) return node().set_rotation(0);
  const bool right = Pos().x > initialPos.x;
  const float sign = (right == isPivotInTopHalf) ? 1.0f : -1.0f;
  node().set_rotation(sign * t * 10.0f);
}

void SwipeEffect::OnDrag(Vec2 position, Vec2 delta) {
  if (!_isCardAlive) return;
  Vec2 v{position.x - startSwipePos.x, position.y - startSwipePos.y};
  const float len = std::sqrt(v.x * v.x + v.y * v.y);
  if (len <= 0.00001f) v = {0, 0};
  // The axis is chosen anew on each move from the whole way since the press, so a drag can change
  // its answer. A tie, including no movement, counts as vertical.
  if (std::fabs(v.x) > std::fabs(v.y))
    currentDragDirection = v.x > 0 ? DraggedDirection::RIGHT : DraggedDirection::LEFT;
  else
    currentDragDirection = v.y > 0 ? DraggedDirection::UP : DraggedDirection::DOWN;

  // The card follows the finger on screen; its own units are the deck's, which a tall phone
  // grows. The tilt and the tints go by the distance on screen, in shares of the screen.
  const float unit = DeckScale();
  const float width = static_cast<float>(_screenWidth), height = static_cast<float>(_screenHeight);
  if (IsHorizontal(currentDragDirection)) {
    Vec2 p = Pos();
    p.x += delta.x / unit;
    SetPos(p);
    // At width 1080 and scale 1.25, a drag of 216 to the right moves the card 172.8 of its own
    // units. Scaled back, that is 216 / 360 = 0.6 for the tilt and -216 / 540 = -0.4 for the tint.
    const float t = std::clamp(std::fabs(initialPos.x - p.x) * unit / (width / 3), 0.0f, 1.0f);
    Tilt(t);
    const float value = (initialPos.x - p.x) * unit / (width / 2);
    if (thisCard) thisCard->SetOverlay(p.x > initialPos.x ? SwipeActions::TRUE : SwipeActions::FALSE, value);
  } else if (NoToolInUse(Mode(gameModeHandler))) {
    Vec2 p = Pos();
    p.y += delta.y / unit;
    SetPos(p);
    if (!thisCard) return;
    if (p.y > initialPos.y) {
      if (BattleRoyalHandler::PassCount > 0)
        thisCard->SetOverlay(SwipeActions::PASS, (initialPos.y - p.y) * unit / (0.5f * height));
    } else if (BattleRoyalHandler::FreezeCount > 0) {
      thisCard->SetOverlay(SwipeActions::FREEZE, (initialPos.y - p.y) * unit / (height / 3));
    }
  }
}

void SwipeEffect::SnapBack(bool resetOverlay) {
  engine::Node* self = &node();
  if (ReducedMotion()) {
    SetPos(initialPos);
    self->set_rotation(0);
  } else {
    engine::tween::to(self, [self] { return self->local_position(); }, [self](Vec2 p) { self->set_local_position(p); },
                      initialPos, 0.25f)
        .set_ease(engine::Ease::OutBack);
    engine::tween::rotate(self, 0, 0.25f).set_ease(engine::Ease::OutBack);
  }
  if (!resetOverlay || !thisCard) return;
  // The reset goes first, so that a card still frozen gets its full FREEZE tint back afterwards.
  thisCard->SetOverlay(SwipeActions::RESET, 0.25f, false);
  auto* mode = Mode(gameModeHandler);
  if (mode && mode->CurrentToolEnum() == SwipeActions::FREEZE && thisCard->freezeColorActive)
    thisCard->SetOverlay(SwipeActions::FREEZE, 1, false);
}

void SwipeEffect::OnEndDrag(Vec2 position) {
  if (!_isCardAlive || BRScoreHandler::RemainingTime <= -250) return;
  const double elapsed = std::fabs(engine().time().time - swipeStartTime);
  // Speed is distance over the time since the press. With no time elapsed any movement counts as
  // fast, which also avoids a division by zero.
  auto fast = [&](float d) { return elapsed > 0 ? d / elapsed >= kFastSwipe : d > 0; };
  auto* mode = Mode(gameModeHandler);
  if (IsHorizontal(currentDragDirection)) {
    const float d = std::fabs(position.x - startSwipePos.x);
    distanceMoved = d;
    // Speed or distance alone is enough: at width 1080 a slow drag must cover 270.
    if (!(fast(d) || d >= 0.25f * static_cast<float>(_screenWidth))) return SnapBack(true);
    const bool right = Pos().x > initialPos.x;
    isNegative = !right;
    Accept(right ? SwipeActions::TRUE : SwipeActions::FALSE);
  } else if (IsVertical(currentDragDirection)) {
    const float d = std::fabs(position.y - startSwipePos.y);
    distanceMoved = d;
    if (!((fast(d) || d >= 0.2f * static_cast<float>(_screenHeight)) && NoToolInUse(mode))) return SnapBack(false);
    const bool up = Pos().y > initialPos.y;
    const int counter = up ? BattleRoyalHandler::PassCount : BattleRoyalHandler::FreezeCount;
    isNegative = !up;
    // With nothing left to spend, no swipe event is raised and the card only goes back.
    if (counter <= 0) {
      if (ReducedMotion()) return SetPos(initialPos);
      engine::Node* self = &node();
      engine::tween::to(self, [self] { return self->local_position(); },
                        [self](Vec2 p) { self->set_local_position(p); }, initialPos, 0.25f)
          .set_ease(engine::Ease::OutBack)
          .set_update(engine::UpdateType::Normal, true);
      return;
    }
    Accept(up ? SwipeActions::PASS : SwipeActions::FREEZE);
  }
}

void SwipeEffect::Accept(SwipeActions action) {
  // The event goes out first. A pass or freeze gets here with no tool in use, and MoveCardOut
  // plays its exit only if a tool is set by then, so a listener has to set it during this call.
  if (auto* hub = Utils::GameEvents::Current()) hub->QuestionSwiped(action);
  MoveCardOut(action);
}

bool SwipeEffect::Perform(SwipeActions action) {
  if (!_isCardAlive || BRScoreHandler::RemainingTime <= -250) return false;
  auto* mode = Mode(gameModeHandler);
  initialPos = Pos();
  switch (action) {
    case SwipeActions::TRUE:
    case SwipeActions::FALSE: {
      // Leans the way a drag from the lower half would, at full tint, then flies.
      isPivotInTopHalf = true;
      isNegative = action == SwipeActions::FALSE;
      const float dx = ReducedMotion() ? 0 : (isNegative ? -1.0f : 1.0f) * static_cast<float>(_screenWidth) / 6;
      SetPos({initialPos.x + dx, initialPos.y});
      // Comes after the shift, since Tilt compares the position with initialPos: TRUE leans by 5
      // and FALSE by -5.
      Tilt(0.5f);
      if (thisCard) thisCard->SetOverlay(action, 1);
      Accept(action);
      return true;
    }
    case SwipeActions::PASS:
    case SwipeActions::FREEZE: {
      if (!NoToolInUse(mode)) return false;
      const bool up = action == SwipeActions::PASS;
      if ((up ? BattleRoyalHandler::PassCount : BattleRoyalHandler::FreezeCount) <= 0) return false;
      isNegative = !up;
      if (thisCard && !up) thisCard->SetOverlay(SwipeActions::FREEZE, 0.6f);
      Accept(action);
      return true;
    }
    default:
      return false;
  }
}

// The exits are aimed at the card, so that releasing it to the pool stops them: a card taken
// again must not go on playing the last question's exit.
void SwipeEffect::MoveCardOut(SwipeActions action) {
  engine::Node* self = &node();
  auto* mode = Mode(gameModeHandler);
  auto getY = [self] { return self->local_position().y; };
  auto setY = [self](float y) { self->set_local_position({self->local_position().x, y}); };
  Card* card = thisCard;
  if (action == SwipeActions::TRUE || action == SwipeActions::FALSE) {
    // With reduced motion the card fades where it was let go, upright, instead of flying.
    const bool still = ReducedMotion();
    if (still) self->set_rotation(0);
    const float target = still ? Pos().x : Pos().x + (isNegative ? -1.0f : 1.0f) * static_cast<float>(_screenWidth);
    engine::tween::sequence()
        .append(engine::tween::to(self, [self] { return self->local_position().x; },
                                  [self](float x) { self->set_local_position({x, self->local_position().y}); }, target,
                                  0.3f))
        .join(engine::tween::fade(self, 0, 0.3f))
        .append_callback([card] {
          if (auto* hub = Utils::GameEvents::Current()) hub->CardMovedOut();
          if (card) card->SetOverlay(SwipeActions::RESET, 0.25f, true);
        })
        ->set_target(self);
    return;
  }
  if (!mode || mode->CurrentToolEnum() == SwipeActions::NONE) return;
  const bool still = ReducedMotion();
  if (action == SwipeActions::FREEZE) {
    if (card)
      card->SetOnFreezeCardColor(card->frostPower, 0, 0, 0, true,
                                 [card] { card->SetOnFreezeCardColor(0, card->frostPower, 0.566f, 4.434f, false); });
    // With reduced motion the card is put in place at once. The tween then covers no distance but
    // still holds CardMovedOut back for 0.3 seconds.
    if (still) setY(initialPos.y);
    engine::tween::sequence()
        .append(engine::tween::to(self, getY, setY, initialPos.y, 0.3f).set_ease(still ? engine::Ease::Linear
                                                                                       : engine::Ease::OutBack))
        .append_callback([] {
          if (auto* hub = Utils::GameEvents::Current()) hub->CardMovedOut();
        })
        .set_update(engine::UpdateType::Normal, true)
        ->set_target(self);
    return;
  }
  if (action == SwipeActions::PASS) {
    if (card) card->Desaturate(0, 0.5f, 0.3f);
    // No more input is taken during the bounce. The freeze branch leaves the card alive, so it can
    // still be swiped left or right.
    _isCardAlive = false;
    // With reduced motion the card greys where it rests instead of bouncing.
    if (still) setY(initialPos.y);
    // At a height of 1920 the card's y goes to 960 in 0.25 seconds and back in 0.3, so
    // CardMovedOut comes after 0.55.
    const float top = still ? initialPos.y : static_cast<float>(_screenHeight / 2);
    engine::tween::sequence()
        .append(engine::tween::to(self, getY, setY, top, 0.25f).set_ease(engine::Ease::InOutSine))
        .append(engine::tween::to(self, getY, setY, initialPos.y, 0.3f).set_ease(engine::Ease::OutBack))
        .append_callback([] {
          if (auto* hub = Utils::GameEvents::Current()) hub->CardMovedOut();
        })
        .set_update(engine::UpdateType::Normal, true)
        ->set_target(self);
  }
}

void SwipeEffect::MoveOutCard() {
  engine::Node* self = &node();
  // A snap back or exit still running would move the card against the new sequence, and an exit
  // could report CardMovedOut as well.
  engine::tween::kill(self, false);
  _isCardAlive = false;
  Card* card = thisCard;
  const bool still = ReducedMotion();
  // A card held when the time ran out goes back to rest, upright, under its stamp.
  self->set_rotation(0);
  // The direction outlives the release, so this also covers a card caught halfway through its snap
  // back. A card never dragged stays where it is, as it may have no stored rest position.
  if (currentDragDirection != DraggedDirection::NONE) SetPos(initialPos);
  currentDragDirection = DraggedDirection::NONE;
  if (card) card->TimeUp(still);
  auto getX = [self] { return self->local_position().x; };
  auto setX = [self](float x) { self->set_local_position({x, self->local_position().y}); };
  auto getY = [self] { return self->local_position().y; };
  auto setY = [self](float y) { self->set_local_position({self->local_position().x, y}); };
  auto seq = engine::tween::sequence();
  if (!still) {
    // Only x is taken from the punch, and it is set back exactly afterwards. The interval leaves
    // out the punch's 0.4, so both branches wait kTimeUpHold before the fade; that constant must
    // not be below 0.4.
    const float restX = Pos().x;
    seq.append(engine::tween::punch(self, [getX, getY] { return Vec2{getX(), getY()}; },
                                    [setX](Vec2 p) { setX(p.x); }, {28, 0}, 0.4f, 8, 0.6f))
        .append_callback([setX, restX] { setX(restX); })
        .append_interval(kTimeUpHold - 0.4f);
  } else {
    seq.append_interval(kTimeUpHold);
  }
  seq.append(engine::tween::fade(self, 0, kTimeUpLeave));
  // Joined to the fade, so the move takes no extra time. The y read here is the resting one,
  // because the punch leaves y alone.
  if (!still) seq.join(engine::tween::to(self, getY, setY, Pos().y - 140.0f, kTimeUpLeave).set_ease(engine::Ease::InSine));
  seq.append_callback([card] {
       if (auto* hub = Utils::GameEvents::Current()) hub->CardMovedOut();
       if (card) card->SetOverlay(SwipeActions::RESET, 0.1f, true);
     })
      ->set_target(self);
}

// Codes other than 2 are ignored. The card fades where it is, and unlike the other exits this one
// does not report CardMovedOut.
void SwipeEffect::HandleUserAnswered(int code) {
  if (code != 2) return;
  engine::Node* self = &node();
  Card* card = thisCard;
  engine::tween::sequence()
      .append(engine::tween::fade(self, 0, 1.0f))
      .append_callback([card] {
        if (card) card->SetOverlay(SwipeActions::RESET, 0.25f, true);
      })
      ->set_target(self);
}

}  // namespace Varnelo
