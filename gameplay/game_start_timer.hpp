#pragma once
// The panel over the game scene until the first question: the seconds to the first question's
// display time on the server clock, the lobby's countdown picture, a one-pass tutorial of the
// five gestures on a dummy card, and the first-question requests in the last seconds.
#include <chrono>
#include <functional>
#include <tuple>
#include <string>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/task.hpp"
#include "engine/tween/handle.hpp"
#include "engine/ui/texture.hpp"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace Varnelo {

class GameStartTimer : public engine::Component {
 public:
  using UtcTime = std::chrono::system_clock::time_point;

  engine::Image* fillImage = nullptr;
  engine::Text* timerText = nullptr;
  engine::Node* panel = nullptr;
  engine::Image* _image = nullptr;
  engine::Node* _card = nullptr;
  engine::Node* _arrow = nullptr;
  engine::Node* _overlay = nullptr;
  engine::Node* _doubleTapIcon = nullptr;
  engine::Text* _animatedText1 = nullptr;
  engine::Text* _animatedText2 = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("fillImage", &GameStartTimer::fillImage),
                      engine::layout::field("timerText", &GameStartTimer::timerText),
                      engine::layout::field("panel", &GameStartTimer::panel),
                      engine::layout::field("_image", &GameStartTimer::_image),
                      engine::layout::field("_card", &GameStartTimer::_card),
                      engine::layout::field("_arrow", &GameStartTimer::_arrow),
                      engine::layout::field("_overlay", &GameStartTimer::_overlay),
                      engine::layout::field("_doubleTapIcon", &GameStartTimer::_doubleTapIcon),
                      engine::layout::field("_animatedText1", &GameStartTimer::_animatedText1),
                      engine::layout::field("_animatedText2", &GameStartTimer::_animatedText2)};
  }

  void StartTimer(UtcTime TimeToStart, std::function<void()> OnComplete);
  void Close();
  static engine::TexturePtr LoadWebp(const std::string& imageAsBase64String);

  bool IsDone() const { return _isDone; }
  bool IsRunning() const { return _timerCouroutine.running(); }
  bool TutorialRunning() const { return _sequence.is_active(); }
  int FirstQuestionRequests() const { return _requests; }
  // Asks for the first question; the round engine's by default.
  std::function<void()> RequestFirstQuestion;

 private:
  engine::Task Countdown(double duration, std::function<void()> onComplete);
  void Animate();
  void AskForFirstQuestion();
  void Caption(const char* key1, const char* key2, bool upper = false);

  engine::SequenceHandle _sequence;
  engine::TweenHandle _fillTween;
  std::function<void()> _actionOnClose;
  UtcTime _startTime{};
  UtcTime _currentTime{};
  engine::TaskHandle _timerCouroutine;
  bool _isDone = false;
  int _requests = 0;
  engine::Vec2 _arrowStart{};
};

}  // namespace Varnelo
