/*
 * Builds the overlays from their layout files and returns the component callers drive, or null
 * when the layout does not provide it. Each builder gets its options from Binding, which registers
 * the layout types first, so callers need no setup call of their own. The message handler's canvas
 * is made up front, while its dialog is built later, on the first request.
 */
#include "ui/overlay_builders.hpp"

#include "engine/engine.hpp"
#include "engine/layout/layout.hpp"
#include "engine/singleton.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/layout_types.hpp"
#include "ui/message_dialog.hpp"
#include "core/ui/toast.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Utils {

using engine::Color;
using engine::Node;

namespace {

engine::layout::Options Binding(const TextBinder& bind = {}) {
  RegisterLayoutTypes();
  engine::layout::Options options;
  if (bind) options.bind_text = bind;
  return options;
}

}  // namespace

// The button must not be null. Pressed and disabled are the base multiplied channel by channel,
// alpha included: a base red of 0.8 under a tint of 0.5 gives 0.4. The colours are applied at
// once, so a button already on screen changes too.
void SetButtonColors(engine::Button* button, Color base) {
  const UiStyle& s = UiStyle::Current();
  auto times = [](Color a, Color b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; };
  button->colors.normal = base;
  button->colors.highlighted = base;
  button->colors.selected = base;
  button->colors.pressed = times(base, s.button_pressed_tint);
  button->colors.disabled = times(base, s.button_disabled_tint);
  button->apply_colors_now();
}

MessageDialogBox* BuildMessageDialog(Node* content, const TextBinder& bind) {
  // Without a binder the buttons keep their English labels.
  return engine::layout::Instantiate(content, "dialog", Binding(bind)).get<MessageDialogBox>("/");
}

MessageDialogHandler* AddMessageDialogHandler(engine::Engine& engine, const TextBinder& bind) {
  auto ui = engine::layout::Instantiate(engine, "dialog_canvas", Binding(bind));
  auto* handler = ui.get<MessageDialogHandler>("/");
  if (!handler) return nullptr;
  handler->content = ui.root();
  // The lambda keeps its own copy of the binder, as the dialog is built long after this returns.
  // With no binder DialogBox stays empty and Ensure calls BuildMessageDialog itself.
  if (bind) handler->DialogBox = [bind](Node* content) { return BuildMessageDialog(content, bind); };
  return handler;
}

// Two layouts: the canvas first, then the toast under its root, so without a root there is nowhere
// to put it.
Toast* AddToast(engine::Engine& engine) {
  const engine::layout::Options options = Binding();
  Node* root = engine::layout::Instantiate(engine, "toast_canvas", options).root();
  if (!root) return nullptr;
  return engine::layout::Instantiate(root, "toast", options).get<Toast>("/");
}

LoadingIndicatorLogo* AddLoadingIndicatorLogo(engine::Engine& engine) {
  return engine::layout::Instantiate(engine, "loading_indicator", Binding()).get<LoadingIndicatorLogo>("/");
}

// Uses the same layout name as the logo version, but spawns its "Plain" entry and looks for the
// other component type.
LoadingIndicator* AddLoadingIndicator(engine::Engine& engine) {
  return engine::layout::Spawn(engine, "loading_indicator", "Plain", Binding()).get<LoadingIndicator>("/");
}

}  // namespace Varnelo::Utils
