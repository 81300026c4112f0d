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
using engine::Vec2;

namespace {

Node* full_screen_root(engine::Engine& engine, const std::string& name, int order) {
  Node* root = engine.create_node(name);
  root->stretch();
  root->set_sort_order(order);
  return root;
}

engine::layout::Options Binding(const TextBinder& bind = {}) {
  RegisterLayoutTypes();
  engine::layout::Options options;
  if (bind) options.bind_text = bind;
  return options;
}

}  // namespace

engine::Image* AddFill(Node* n, Color color, float radius, bool raycast) {
  auto* image = n->add_component<engine::Image>();
  image->color = color;
  image->corner_radius = radius;
  image->raycast = raycast;
  return image;
}

Node* BuildPanel(Node* parent, const std::string& name, Vec2 size) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child(name);
  n->place({0, 0}, size);
  auto* image = n->add_component<engine::Image>();
  image->color = s.panel;
  image->corner_radius = s.corner_radius;
  return n;
}

engine::Text* BuildLabel(Node* parent, const std::string& name, const std::string& text, float size, Color color) {
  Node* n = parent->add_child(name);
  n->place({0, 0}, {parent->size().x, size * 1.4f});
  auto* t = n->add_component<engine::Text>();
  t->text = text;
  t->font_size = size;
  t->color = color;
  return t;
}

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

engine::Button* BuildButton(Node* parent, const std::string& name, const std::string& label, bool primary, Vec2 size) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child(name);
  n->place({0, 0}, size);
  const Color base = primary ? s.primary : s.secondary;
  auto* image = n->add_component<engine::Image>();
  image->corner_radius = s.button_corner_radius;
  auto* button = n->add_component<engine::Button>();
  SetButtonColors(button, base);
  engine::Text* text = BuildLabel(n, "Label", label, s.button_text_size, primary ? s.primary_text : s.secondary_text);
  text->bold = true;
  text->node().stretch();
  return button;
}

MessageDialogBox* BuildMessageDialog(Node* content, const TextBinder& bind) {
  // Without a binder the buttons keep their English labels.
  return engine::layout::Instantiate(content, "dialog", Binding(bind)).get<MessageDialogBox>("/");
}

MessageDialogHandler* AddMessageDialogHandler(engine::Engine& engine, const TextBinder& bind) {
  Node* root = full_screen_root(engine, "MessageDialogCanvas", OverlayOrder::Dialog);
  auto* handler = root->add_component<MessageDialogHandler>();
  handler->content = root;
  if (bind) handler->DialogBox = [bind](Node* content) { return BuildMessageDialog(content, bind); };
  return handler;
}

Toast* AddToast(engine::Engine& engine) {
  Node* root = full_screen_root(engine, "ToastCanvas", OverlayOrder::Toast);
  return engine::layout::Instantiate(root, "toast", Binding()).get<Toast>("/");
}

LoadingIndicatorLogo* AddLoadingIndicatorLogo(engine::Engine& engine) {
  Node* root = full_screen_root(engine, "LoadingIndicatorLogo", OverlayOrder::Loading);
  root->add_component<engine::PersistAcrossScenes>();
  auto ui = engine::layout::Instantiate(root, "loading_indicator", Binding());
  auto* logo = root->add_component<LoadingIndicatorLogo>();
  logo->_panel = ui.root();
  logo->_txt_message = ui.get<engine::Text>("Card/Message");
  return logo;
}

LoadingIndicator* AddLoadingIndicator(engine::Engine& engine) {
  Node* root = full_screen_root(engine, "LoadingIndicator", OverlayOrder::Loading);
  // The indicator takes its first child as its panel when it wakes.
  engine::layout::Spawn(root, "loading_indicator", "Plain", Binding());
  return root->add_component<LoadingIndicator>();
}

}  // namespace Varnelo::Utils
