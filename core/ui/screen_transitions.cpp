/*
 * Runs the screen switch, the panel transitions and the full-screen fade as tween sequences. Each
 * component owns one sequence and kills it before building the next, so a new request takes over
 * from a running one. Work that must wait for an animation, such as deactivating a panel or
 * calling the caller back, is placed in the sequence as a callback.
 */
#include "core/ui/screen_transitions.hpp"

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"

namespace Varnelo::Utils {

namespace tw = engine::tween;

void ScreensManager::ShowScreen(const std::vector<engine::Node*>& screensToShow, Action action) {
  // A switch started while another runs replaces it; only the newest action runs.
  _sequence.kill();
  // Kept in a member because the swap reads the list only later, once the fade-out has ended.
  _screensToShow = screensToShow;
  engine::Node* group = _screensParent ? _screensParent : &node();
  auto swap = [this] {
    // Hiding comes first, so a screen in both lists ends up active. Null entries are skipped.
    for (engine::Node* s : _screens)
      if (s) s->set_active(false);
    for (engine::Node* s : _screensToShow)
      if (s) s->set_active(true);
  };
  _sequence = tw::sequence();
  _sequence.set_link(&node())
      .append(tw::fade(group, 0, _animDuration).set_ease(hideEase))
      .append_callback(swap)
      .append(tw::fade(group, 1, _animDuration).set_ease(showEase));
  if (action) _sequence.on_complete(std::move(action));
}

// Runs its body once, from start or from an earlier show or hide. Without the flag, a start that
// follows a show would set a fading panel's opacity back to 0.
void ScreenTransistions::Initialise() {
  if (_initialized) return;
  _initialized = true;
  rectTransform = &node();
  screenHeight = engine().canvas_size().y;
  node().set_group_opacity(0);
  if (transitionType == ScreenTransitionType::VERTICAL_SLIDE) {
    // A sliding panel stays opaque and is stretched over its parent, so position {0, 0} is its
    // shown place.
    node().set_group_opacity(1);
    node().set_anchors({0, 0}, {1, 1});
    node().set_pivot({0.5f, 0.5f});
    node().set_size_delta({0, 0});
  }
}

bool ScreenTransistions::IsShown() const { return node().active_self(); }

void ScreenTransistions::ShowScreen(Action callback, float delay, engine::Ease ease) {
  Initialise();
  ShowScreen(ease, _duration, delay, std::move(callback), 1);
}

void ScreenTransistions::ShowScreen(engine::Ease ease, float duration, float delay, Action callback,
                                    float fadeAmount) {
  Initialise();
  _sequence.kill();
  // A finished hide leaves the node inactive. Activating it here also makes IsShown true at once,
  // even while the delay is running.
  node().set_active(true);
  engine::Node* panel = &node();
  _sequence = tw::sequence();
  _sequence.set_link(panel);
  if (delay > 0) _sequence.append_interval(delay);
  if (transitionType == ScreenTransitionType::VERTICAL_SLIDE) {
    panel->set_group_opacity(1);
    _sequence.append(tw::anchor_pos(panel, {0, 0}, duration).set_ease(ease));
    _sequence.append_callback([callback] {
      if (callback) callback();
    });
  } else {
    _sequence.append(tw::fade(panel, fadeAmount, duration).set_ease(ease));
    _sequence.append_callback([callback, panel] {
      if (callback) callback();
      // The opacity ends at 1 whatever fadeAmount was: with 0.5 the panel fades to 0.5, then is
      // set to 1.
      panel->set_group_opacity(1);
    });
  }
}

void ScreenTransistions::HideScreen(Action callback, engine::Ease ease) {
  HideScreen(ease, _duration, std::move(callback), 0);
}

void ScreenTransistions::HideScreen(float durationInSeconds, engine::Ease ease) {
  HideScreen(ease, durationInSeconds, {}, 0);
}

void ScreenTransistions::HideScreen(engine::Ease ease, float duration, Action callback, float fadeAmount) {
  Initialise();
  // A panel that is already inactive has nothing to animate, so the callback runs immediately,
  // inside this call.
  if (!IsShown()) {
    if (callback) callback();
    return;
  }
  _sequence.kill();
  engine::Node* panel = &node();
  _sequence = tw::sequence();
  _sequence.set_link(panel);
  if (transitionType == ScreenTransitionType::VERTICAL_SLIDE) {
    // Two heights down: a canvas 1080 high gives a target y of -2160.
    _sequence.append(tw::anchor_pos(panel, {0, -2 * screenHeight}, duration).set_ease(ease));
    _sequence.append_callback([callback, panel] {
      panel->set_active(false);
      if (callback) callback();
    });
  } else {
    _sequence.append(tw::fade(panel, fadeAmount, duration).set_ease(ease));
    _sequence.append_callback([callback, panel] {
      // Deactivated before the callback, which therefore already sees IsShown as false.
      panel->set_active(false);
      if (callback) callback();
      panel->set_group_opacity(0);
    });
  }
}

// Covers the screen at full opacity first; start then calls FadeToWhite to reveal the scene.
void Fader::awake() {
  if (!_panel) _panel = &node();
  _panel->set_active(true);
  _panel->set_group_opacity(1);
}

void Fader::FadeToWhite() {
  _sequence.kill();
  engine::Node* panel = _panel;
  // The scene under the fade-in is the current one: its controls take taps from the first frame.
  panel->set_blocks_raycasts(false);
  _sequence = tw::sequence();
  _sequence.set_link(panel).append(tw::fade(panel, 0, _duration)).append_callback([panel] { panel->set_active(false); });
}

void Fader::FadeToBlack(Action action) {
  _sequence.kill();
  engine::Node* panel = _panel;
  panel->set_active(true);
  // The scene is on its way out: nothing under the fade takes a tap any more.
  panel->set_blocks_raycasts(true);
  _sequence = tw::sequence();
  // The panel stays active and opaque afterwards, so the action runs with the scene covered.
  _sequence.set_link(panel).append(tw::fade(panel, 1, _duration)).append_callback([action] {
    if (action) action();
  });
}

}  // namespace Varnelo::Utils
