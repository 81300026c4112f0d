/*
 * Builds the shared pieces of the interface, and from them the overlays: message dialog, toast and
 * two loading indicators. The small builders read the current UiStyle while they run, so nodes
 * already made keep their look if the style changes later. Each Add function makes its own
 * full-screen root with a sort order and puts the controlling component on it. The overlays start
 * out hidden, and showing them is left to those components.
 */
#include "ui/overlay_builders.hpp"

#include <cmath>

#include "engine/engine.hpp"
#include "engine/singleton.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/layout.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/message_dialog.hpp"
#include "ui/small_widgets.hpp"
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

engine::Image* shade(Node* parent, const std::string& name, float alpha) {
  Node* n = parent->add_child(name);
  n->stretch();
  auto* image = n->add_component<engine::Image>();
  image->color = UiStyle::Current().shade.with_alpha(alpha);
  return image;
}

// A ring of dots fading round the circle; the whole ring turns.
Node* spinner(Node* parent, float size) {
  const UiStyle& s = UiStyle::Current();
  Node* n = parent->add_child("Spinner");
  // Raised by 60 to make room for a message underneath; a card without a message has to centre it
  // again.
  n->place({0, 60}, {size, size});
  constexpr int kDots = 10;
  const float dot = std::round(size * 0.16f);
  for (int i = 0; i < kDots; ++i) {
    const float angle = 6.2831853f * static_cast<float>(i) / kDots;
    Node* d = n->add_child("Dot");
    // The radius is reduced by half a dot so the ring stays inside its box: size 100 gives dots of
    // 16 on a radius of 42, reaching out to 50.
    d->place({std::round(std::cos(angle) * (size - dot) / 2), std::round(std::sin(angle) * (size - dot) / 2)}, {dot, dot});
    auto* image = d->add_component<engine::Image>();
    // Dividing by kDots - 1 lets the last dot reach full opacity: 0.15 for the first, about 0.43
    // for the fourth, 1 for the tenth.
    image->color = s.primary.with_alpha(0.15f + 0.85f * static_cast<float>(i) / (kDots - 1));
    image->corner_radius = dot / 2;
    image->raycast = false;
  }
  n->add_component<Rotator>();
  return n;
}

Node* loading_card(Node* panel, const std::string& name) {
  const UiStyle& s = UiStyle::Current();
  // Room for the spinner, a message box of 2.4 text sizes and three paddings. With a spinner of
  // 120, padding 40 and text 30 that is 120 + 120 + 72 = 312.
  const float height = std::round(s.spinner_size + 3 * s.dialog_padding + s.body_size * 2.4f);
  Node* card = BuildPanel(panel, name, {std::round(s.dialog_width * 0.8f), height});
  spinner(card, s.spinner_size);
  return card;
}

}  // namespace

// Works on a node that already exists and leaves its size alone. With raycast off, presses go to
// what lies behind.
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
  // Takes the parent's width as it is now, so the parent must be sized first. Callers that need
  // the label to follow the parent stretch it afterwards.
  n->place({0, 0}, {parent->size().x, size * 1.4f});
  auto* t = n->add_component<engine::Text>();
  t->text = text;
  t->font_size = size;
  t->color = color;
  return t;
}

void SetButtonColors(engine::Button* button, Color base) {
  const UiStyle& s = UiStyle::Current();
  // Multiplies channel by channel, alpha included: a base of 0.8 under a tint of 0.5 becomes 0.4.
  auto times = [](Color a, Color b) { return Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; };
  button->colors.normal = base;
  // Same as normal, so hovering or keeping the selection after a tap does not change the look.
  button->colors.highlighted = base;
  button->colors.selected = base;
  button->colors.pressed = times(base, s.button_pressed_tint);
  button->colors.disabled = times(base, s.button_disabled_tint);
  // Shows the new colours now instead of at the next change of state.
  button->apply_colors_now();
}

// The image gets its colour through the button's colours, not directly. The child's name "Label"
// is part of the contract: the message dialog and the burger menu look it up to change or bind the
// caption.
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

// Returns the dialog hidden and without click listeners; MessageDialogBox adds those itself.
MessageDialogBox* BuildMessageDialog(Node* content, const TextBinder& bind) {
  const UiStyle& s = UiStyle::Current();
  Node* root = content->add_child("MessageDialog");
  root->stretch();
  auto* dialog = root->add_component<MessageDialogBox>();
  // Built fully opaque because the group opacity sets the real strength: it starts at 0 and
  // AnimateIn takes it to 0.9.
  dialog->_bgOverlay = &shade(root, "Shade", 1)->node();
  dialog->_bgOverlay->set_group_opacity(0);

  Node* body = BuildPanel(root, "Body", {s.dialog_width, s.dialog_min_height});
  dialog->_mainPanel = body;
  const float inner = s.dialog_width - 2 * s.dialog_padding;
  // Positions count from the centre of the body, so the upper edge is at +top and the lower one at
  // -top.
  const float top = s.dialog_min_height / 2;

  Node* accent = body->add_child("Accent");
  accent->set_anchors({0, 1}, {1, 1});
  accent->set_pivot({0.5f, 1});
  // Shortened by one corner radius on each side, so the stripe ends where the rounding begins.
  accent->set_size_delta({-2 * s.corner_radius, 10});
  accent->set_anchored_position({0, 0});
  auto* stripe = accent->add_component<engine::Image>();
  stripe->color = s.primary;
  stripe->corner_radius = 5;

  dialog->TitleText = BuildLabel(body, "Title", "", s.title_size, s.text);
  dialog->TitleText->bold = true;
  dialog->TitleText->uppercase = true;
  // 0.7 is half the label's height of 1.4, which puts its upper edge exactly one padding below the
  // panel's.
  dialog->TitleText->node().place({0, top - s.dialog_padding - s.title_size * 0.7f}, {inner, s.title_size * 1.4f});

  const float buttons_y = -top + s.dialog_padding + s.button_height / 2;
  // The message fills what title and buttons leave. With height 600, padding 40, title 50 and
  // buttons 100 it runs from 180 down to -140, so it is 320 high and centred at 20.
  const float message_top = top - s.dialog_padding - s.title_size * 1.6f;
  const float message_bottom = buttons_y + s.button_height / 2 + s.dialog_padding / 2;
  dialog->MessageText = BuildLabel(body, "Message", "", s.body_size, s.muted_text);
  dialog->MessageText->node().place({0, (message_top + message_bottom) / 2}, {inner, message_top - message_bottom});

  Node* single = body->add_child("SingleBTN");
  single->place({0, buttons_y}, {inner, s.button_height});
  dialog->SingleBTN = single;
  dialog->CloseBTN = BuildButton(single, "CloseBTN", "OK", true, {inner * 0.6f, s.button_height});

  Node* pair = body->add_child("DoubleBTN");
  pair->place({0, buttons_y}, {inner, s.button_height});
  dialog->DoubleBTN = pair;
  auto* row = pair->add_component<engine::HorizontalLayoutGroup>();
  row->spacing = s.button_spacing;
  row->child_alignment = engine::Alignment::MiddleCenter;
  // Two halves and the spacing fill the inner width exactly: 500 with a spacing of 20 gives 240
  // each.
  const Vec2 half{(inner - s.button_spacing) / 2, s.button_height};
  dialog->NoBTN = BuildButton(pair, "NoBTN", "NO", false, half);
  dialog->YesBTN = BuildButton(pair, "YesBTN", "YES", true, half);
  // Places the buttons at once, before the pair is hidden.
  row->rebuild_now();
  pair->set_active(false);
  if (bind) {
    for (auto [button, key] : {std::pair{dialog->CloseBTN, "ok"}, std::pair{dialog->YesBTN, "yes"}, std::pair{dialog->NoBTN, "no"}}) {
      Node* label = button->node().find_child("Label");
      if (auto* text = label ? label->get_component<engine::Text>() : nullptr) {
        // The built-in captions are capitals already; this keeps bound texts in the same style.
        text->uppercase = true;
        bind(text, key);
      }
    }
  }

  // Matches the state from which AnimateIn starts.
  body->set_scale(0);
  root->set_active(false);
  return dialog;
}

MessageDialogHandler* AddMessageDialogHandler(engine::Engine& engine, const TextBinder& bind) {
  Node* root = full_screen_root(engine, "MessageDialogCanvas", OverlayOrder::Dialog);
  auto* handler = root->add_component<MessageDialogHandler>();
  handler->content = root;
  // The binder is captured by value, since the dialog is built on the first request, long after
  // this call. Without a binder the handler falls back to the plain builder.
  if (bind) handler->DialogBox = [bind](Node* content) { return BuildMessageDialog(content, bind); };
  return handler;
}

Toast* AddToast(engine::Engine& engine) {
  const UiStyle& s = UiStyle::Current();
  Node* root = full_screen_root(engine, "ToastCanvas", OverlayOrder::Toast);
  root->set_group_opacity(0);
  // The toast never takes a tap from what is under it.
  root->set_blocks_raycasts(false);
  Node* pill = root->add_child("ToastPanel");
  const float h = engine.canvas_size().y;
  // Centred on the lower edge of the canvas: with a height of 1920 that is y = -960.
  pill->place({0, -h / 2}, {s.toast_width, s.toast_height});
  auto* bg = pill->add_component<engine::Image>();
  bg->color = s.toast_background;
  bg->corner_radius = s.toast_height / 2;
  engine::Text* label = BuildLabel(pill, "Text", "", s.body_size, s.toast_text);
  label->node().stretch(s.dialog_padding / 2, 0, s.dialog_padding / 2, 0);
  pill->set_active(false);
  auto* toast = root->add_component<Toast>();
  toast->text = label;
  // The component gets the root, which carries the group opacity, and the pill as two separate
  // nodes.
  toast->_panel = root;
  toast->_panelRect = pill;
  return toast;
}

LoadingIndicatorLogo* AddLoadingIndicatorLogo(engine::Engine& engine) {
  const UiStyle& s = UiStyle::Current();
  Node* root = full_screen_root(engine, "LoadingIndicatorLogo", OverlayOrder::Loading);
  // Of the overlays built here, this is the one that stays when the scene changes.
  root->add_component<engine::PersistAcrossScenes>();
  Node* panel = root->add_child("Panel");
  panel->stretch();
  shade(panel, "Shade", 0.8f);
  Node* card = loading_card(panel, "Card");
  engine::Text* message = BuildLabel(card, "Message", "", s.body_size, s.text);
  // Below the raised spinner: with a spinner of 120 and padding 40 the message is centred at -80,
  // while the spinner ends at 0.
  message->node().place({0, -s.spinner_size / 2 - s.dialog_padding / 2},
                        {s.dialog_width * 0.8f - 2 * s.dialog_padding, s.body_size * 2.4f});
  // Only the panel is hidden; the root stays active along with the component on it.
  panel->set_active(false);
  auto* logo = root->add_component<LoadingIndicatorLogo>();
  logo->_panel = panel;
  logo->_txt_message = message;
  return logo;
}

LoadingIndicator* AddLoadingIndicator(engine::Engine& engine) {
  Node* root = full_screen_root(engine, "LoadingIndicator", OverlayOrder::Loading);
  Node* panel = root->add_child("Panel");
  panel->stretch();
  shade(panel, "Shade", 0.8f);
  Node* card = loading_card(panel, "Card");
  // There is no message here, so the card shrinks to a square of twice the spinner and the spinner
  // goes back to the middle. The lookup needs the name that spinner() gives.
  card->set_size({UiStyle::Current().spinner_size * 2, UiStyle::Current().spinner_size * 2});
  card->find("Spinner")->set_anchored_position({0, 0});
  panel->set_active(false);
  return root->add_component<LoadingIndicator>();
}

}  // namespace Varnelo::Utils
