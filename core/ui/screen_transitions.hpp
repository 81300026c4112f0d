#pragma once
// Screen machinery shared by the lobby's panels: the cross-fading screen switch, a panel that
// fades or slides in and out, and the full-screen fade around scene changes.
#include <functional>
#include <vector>

#include "engine/component.hpp"
#include "engine/tween/ease.hpp"
#include "engine/tween/handle.hpp"

namespace Varnelo::Utils {

using Action = std::function<void()>;

enum class ScreenTransitionType { FADE = 0, VERTICAL_SLIDE = 1 };

class ScreensManager : public engine::Component {
 public:
  std::vector<engine::Node*> _screens;
  std::vector<engine::Node*> _screensToShow;
  engine::Node* _screensParent = nullptr;
  float _animDuration = 0.5f;
  engine::Ease hideEase = engine::Ease::InSine;
  engine::Ease showEase = engine::Ease::OutSine;

  // Fades the screens out, swaps which are shown, fades back in, then runs action.
  void ShowScreen(const std::vector<engine::Node*>& screensToShow, Action action = {});
  bool IsSwitching() const { return _sequence.is_active(); }

 protected:
  void on_destroy() override { _sequence.kill(); }

 private:
  engine::SequenceHandle _sequence;
};

// On the panel it moves. A hidden slide panel rests two screen heights below its place.
class ScreenTransistions : public engine::Component {
 public:
  ScreenTransitionType transitionType = ScreenTransitionType::FADE;
  float _duration = 0.5f;
  engine::Node* rectTransform = nullptr;  // the panel (this node)
  float screenHeight = 0;

  void ShowScreen(Action callback, float delay, engine::Ease ease);
  void ShowScreen(engine::Ease ease, float duration, float delay, Action callback, float fadeAmount);
  void HideScreen(Action callback, engine::Ease ease);
  void HideScreen(float durationInSeconds, engine::Ease ease);
  void HideScreen(engine::Ease ease, float duration, Action callback, float fadeAmount);
  bool IsShown() const;

 protected:
  void start() override { Initialise(); }
  void on_destroy() override { _sequence.kill(); }

 private:
  void Initialise();

  engine::SequenceHandle _sequence;
  bool _initialized = false;
};

class Fader : public engine::Component {
 public:
  // The full-screen panel that fades; this node when left empty.
  engine::Node* _panel = nullptr;
  float _duration = 1.0f;

  void FadeToWhite();
  void FadeToBlack(Action action);

 protected:
  void awake() override;
  void start() override { FadeToWhite(); }
  void on_destroy() override { _sequence.kill(); }

 private:
  engine::SequenceHandle _sequence;
};

}  // namespace Varnelo::Utils
