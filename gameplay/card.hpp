#pragma once
// The question card and its input: the card's look (picture with the card material, text,
// tints), the drag that answers or spends a tool, the double tap for SHOW, the promotion to the
// front card, and the pool that recycles cards between rounds.
#include <functional>
#include <tuple>
#include <memory>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/platform/object_pool.hpp"
#include "engine/task.hpp"
#include "engine/tween/handle.hpp"
#include "engine/ui/drawables.hpp"
#include "core/records/socket_records.hpp"
#include "core/event.hpp"
#include "session/game_types.hpp"

namespace Varnelo::BattleRoyal {
class BattleRoyalUI;
}

namespace Varnelo {

class IGameModeHandlers;

enum class DraggedDirection { NONE = 0, UP = 1, DOWN = 2, LEFT = 3, RIGHT = 4 };

class Card : public engine::Component {
 public:
  // The card node carries the opacity group.
  engine::Node* canvasGroup = nullptr;
  engine::Image* overlayImage = nullptr;
  engine::Text* questionText = nullptr;
  engine::Color trueColor = engine::Color::hex(0x2ECC71);
  engine::Color falseColor = engine::Color::hex(0xE74C3C);
  engine::Color freezeColor = engine::Color::hex(0x4FC3F7);
  engine::Color passColor = engine::Color::hex(0xDBC444);
  engine::Color showColor = engine::Color::hex(0xBC4EE4);
  engine::RawImage* rawImage = nullptr;
  engine::Mask* _mask = nullptr;
  // Stamps that read TRUE / FALSE as the tint grows (optional).
  engine::Node* trueStamp = nullptr;
  engine::Node* falseStamp = nullptr;
  // Shown over the greyed card when its time runs out (optional).
  engine::Node* timeUpStamp = nullptr;
  // FREEZE and SHOW mark the card with a frame round the picture (behind it) and a badge on
  // its corner (over it), so the picture stays readable while the player can still answer.
  engine::Node* frostFrame = nullptr;
  engine::Node* frostBadge = nullptr;
  engine::Node* showFrame = nullptr;
  engine::Node* showBadge = nullptr;
  // How far the FREEZE tint goes over the picture at its full strength.
  float frostPower = 0.3f;
  BattleRoyal::BattleRoyalUI* _battleRoyalUI = nullptr;
  Network::QuestionData QuestionBR;
  bool cardMovedOut = false;
  bool freezeColorActive = false;

  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("canvasGroup", &Card::canvasGroup),
                      engine::layout::field("overlayImage", &Card::overlayImage),
                      engine::layout::field("questionText", &Card::questionText),
                      engine::layout::field("trueColor", &Card::trueColor),
                      engine::layout::field("falseColor", &Card::falseColor),
                      engine::layout::field("freezeColor", &Card::freezeColor),
                      engine::layout::field("passColor", &Card::passColor),
                      engine::layout::field("showColor", &Card::showColor),
                      engine::layout::field("rawImage", &Card::rawImage),
                      engine::layout::field("_mask", &Card::_mask),
                      engine::layout::field("trueStamp", &Card::trueStamp),
                      engine::layout::field("falseStamp", &Card::falseStamp),
                      engine::layout::field("timeUpStamp", &Card::timeUpStamp),
                      engine::layout::field("frostFrame", &Card::frostFrame),
                      engine::layout::field("frostBadge", &Card::frostBadge),
                      engine::layout::field("showFrame", &Card::showFrame),
                      engine::layout::field("showBadge", &Card::showBadge),
                      engine::layout::field("frostPower", &Card::frostPower)};
  }

  void Init(const Network::QuestionData& question, engine::TexturePtr texture, BattleRoyal::BattleRoyalUI* battleRoyalUI);
  void SetOverlay(SwipeActions action, float value, bool moveOut = false);
  // startValue -1: from the current value.
  void Desaturate(float endValue, float startValue, float durationSeconds, std::function<void()> actionOnDone = {});
  void SetOnFreezeCardColor(float endValuePower, float startValuePower, float durationSeconds, float waitDurationSec,
                            bool freeze, std::function<void()> actionOnDone = {});
  void CardZoomInOut();
  // The time's-up look: the answer tints and stamps go, the picture greys and the stamp lands
  // (popping in, unless motion is reduced).
  void TimeUp(bool reducedMotion);
  bool IsTimeUpShown() const;
  bool IsShowMarked() const { return _showMarked; }
  // Ends the entrance at once (the card is at its place, fully shown).
  void FinishEntrance();
  engine::Material& material() { return rawImage->material; }
  const engine::Material& material() const { return rawImage->material; }

 protected:
  void on_enable() override;

 private:
  engine::Task Fade(float& value, float start, float end, float duration);
  engine::Task DesaturateTask(float endValue, float startValue, float duration, std::function<void()> done);
  engine::Task FreezeTintTask(float endPower, float startPower, float duration, float wait, bool freeze,
                              std::function<void()> done);
  void NotifyMask() {}  // the engine redraws masked pictures every frame
  void RefreshStamps();
  void RefreshToolMarks();
  bool _showMarked = false;
  engine::TaskHandle _saturationHandle;
  engine::TaskHandle _freezeHandle;
  engine::TweenHandle _zoom;
  engine::TweenHandle _entranceMove, _entranceFade;
  engine::TweenHandle _timeUpPop;
};

class SwipeEffect : public engine::Component,
                    public engine::IBeginDragHandler,
                    public engine::IDragHandler,
                    public engine::IEndDragHandler {
 public:
  static constexpr float kFastSwipe = 1500;  // canvas units per second

  engine::Vec2 initialPos;
  float distanceMoved = 0;
  bool isNegative = false;
  Card* thisCard = nullptr;
  IGameModeHandlers* gameModeHandler = nullptr;
  bool _isCardAlive = true;
  int _screenHeight = 1920;
  int _screenWidth = 1080;
  engine::Vec2 startSwipePos;
  double swipeStartTime = 0;
  bool isPivotInTopHalf = false;
  DraggedDirection currentDragDirection = DraggedDirection::NONE;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("thisCard", &SwipeEffect::thisCard)};
  }

  void on_begin_drag(const engine::PointerEvent& e) override { OnBeginDrag(e.press_position); }
  void on_drag(const engine::PointerEvent& e) override { OnDrag(e.position, e.delta); }
  void on_end_drag(const engine::PointerEvent& e) override { OnEndDrag(e.position); }
  void OnBeginDrag(engine::Vec2 position);
  void OnDrag(engine::Vec2 position, engine::Vec2 delta);
  void OnEndDrag(engine::Vec2 position);
  // The time-out exit: the card holds still, greyed under its time's-up stamp, for
  // kTimeUpHold seconds (shaking once, unless motion is reduced), then fades away.
  static constexpr float kTimeUpHold = 0.9f;
  static constexpr float kTimeUpLeave = 0.3f;
  void MoveOutCard();
  // A gesture from the keyboard: the same checks, event and exit as an accepted drag, with the
  // card leaning the way a drag would have taken it. False when the card refused it.
  bool Perform(SwipeActions action);
  bool IsAlive() const { return _isCardAlive; }

 protected:
  void start() override;
  void on_enable() override;
  void on_disable() override;

 private:
  engine::Vec2 Pos() const;
  void SetPos(engine::Vec2 p);
  void SnapBack(bool resetOverlay);
  void Accept(SwipeActions action);
  void MoveCardOut(SwipeActions action);
  void Tilt(float t);
  // How much larger than the design the deck is drawn (a tall phone grows it).
  float DeckScale() const;
  void HandleUserAnswered(int code);
  Utils::Subscription _onUserAnswered;
};

class DoubleTap : public engine::Component, public engine::IPointerClickHandler {
 public:
  float timeSinceLastClicked = 0;
  float maxDelayTime = 0.5f;
  float minDelayTime = 0.1f;
  IGameModeHandlers* gameModeHandler = nullptr;
  Card* thisCard = nullptr;
  bool clickedOnce = false;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("thisCard", &DoubleTap::thisCard),
                      engine::layout::field("maxDelayTime", &DoubleTap::maxDelayTime),
                      engine::layout::field("minDelayTime", &DoubleTap::minDelayTime)};
  }

  void on_pointer_click(const engine::PointerEvent& e) override;
  void OnPointerClick();
  // SHOW if allowed: the double tap's effect. False when refused.
  bool Trigger();

 protected:
  void on_enable() override { Clear(); }
  void on_disable() override { Clear(); }
  void update() override;

 private:
  void Clear() {
    clickedOnce = false;
    timeSinceLastClicked = 0;
  }
};

class SecondCard : public engine::Component {
 public:
  engine::Node* questionCanvas = nullptr;
  engine::Node* canvasGroup = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("questionCanvas", &SecondCard::questionCanvas),
                      engine::layout::field("canvasGroup", &SecondCard::canvasGroup)};
  }
  void MakeFirst();
};

class CardPool {
 public:
  // Builds one card's nodes under the parent (the card template).
  std::function<Card*(engine::Node* parent)> cardTemplate;
  engine::Node* cardParent = nullptr;

  struct Ref {
    Card* raw = nullptr;
    std::weak_ptr<engine::Component> life;
    Card* get() const { return raw; }
  };

  void Init(engine::Node* parent);
  bool IsReady() const { return Pool != nullptr; }
  Card* Take();
  void Release(Card* card);
  static void HandleRelease(Card* card);
  std::unique_ptr<engine::ObjectPool<Ref>> Pool;
};

}  // namespace Varnelo
