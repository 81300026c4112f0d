/*
 * Shows a message by cancelling the running timeline, resetting the label and building a new
 * sequence of fades and moves. start() registers the component as the one that Show() forwards to,
 * and on_destroy() unregisters it. The closing callback hides the label, so ShowMessage()
 * reactivates it before animating.
 */
#include "core/ui/toast.hpp"

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"

namespace Varnelo::Utils {

namespace tw = engine::tween;

bool Toast::Show(const std::string& message) {
  if (!_instance) return false;
  _instance->ShowMessage(message);
  return true;
}

void Toast::start() {
  _instance = this;
  if (!_panel) _panel = &node();
  if (!_panelRect && text) _panelRect = &text->node();
}

void Toast::on_destroy() {
  _timeline.kill();
  // A toast that started later may have taken the slot; its registration must survive.
  if (_instance == this) _instance = nullptr;
}

float Toast::ScreenHeight() const { return engine().canvas_size().y; }

void Toast::ShowMessage(const std::string& message) {
  // Repeated from start(), since a direct call can come before start() has run.
  if (!_panel) _panel = &node();
  if (!_panelRect && text) _panelRect = &text->node();
  if (!text || !_panelRect) return;
  // Left running, the old timeline's last callback would clear the new text.
  _timeline.kill();
  // Whole-number divisions of the screen height, as the timeline is defined.
  const int h = static_cast<int>(ScreenHeight());
  // A height of 1080 gives low = -540 and high = -360.
  const float low = static_cast<float>(-h / 2), high = static_cast<float>(-h / 3);
  engine::Node* panel = _panel;
  engine::Node* label = _panelRect;
  engine::Text* label_text = text;

  label_text->text = message;
  label->set_active(true);
  panel->set_active(true);
  label->set_scale(0.5f);
  label->set_anchored_position({label->anchored_position().x, low});
  if (!panel->has_opacity_group()) panel->set_group_opacity(0);

  _timeline = tw::sequence();
  _timeline.set_link(panel)
      .insert(0, tw::fade(panel, 1, 0.5f))
      .insert(0, tw::scale(label, 1.0f, 1.0f))
      .insert(0, tw::anchor_pos_y(label, high, 1.0f).set_ease(engine::Ease::OutCubic))
      .insert(2.0f, tw::fade(panel, 0, 1.0f))
      .append_callback([label, label_text, low] {
        label->set_anchored_position({0, low});
        label_text->text.clear();
        label->set_active(false);
      });
}

}  // namespace Varnelo::Utils
