/*
 * Shows, animates and closes the modal dialog, and turns the event hub's dialog requests into
 * calls on it. The handler subscribes at start, gets a box from Ensure on each request and fills
 * it through one of the two Show overloads. Both end in AnimateIn, and closing goes through
 * HideMessageDialogBox; the two share one animation handle, so a new show or hide replaces the one
 * in progress. The box is reused, so each Show sets again the tone, texts and button group left by
 * the last.
 */
#include "ui/message_dialog.hpp"

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "core/logger/my_logger.hpp"
#include "session/game_events.hpp"
#include "ui/overlay_builders.hpp"
#include "ui/small_widgets.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Utils {

namespace tw = engine::tween;
using engine::Ease;

void DialogTone::SetDestructive(bool on) {
  destructive = on;
  Apply();
}

// Runs from awake, so the layout's own destructive value counts, and again on each SetDestructive.
// The style is read afresh each time.
void DialogTone::Apply() {
  const UiStyle& style = UiStyle::Current();
  const engine::Color tone = destructive ? style.danger : style.primary;
  if (confirm) {
    if (auto* plate = confirm->get_component<engine::Image>()) plate->color = tone;
    SetButtonColors(confirm, tone);
  }
  if (accent) accent->color = tone;
}

void MessageDialogBox::start() { WireClose(); }

// In even lines across the message box, never a lone last word.
void MessageDialogBox::SetMessage(const std::string& message) {
  if (!MessageText) return;
  // The breaks fit the text's size, weight and width at this moment; a later change to any of them
  // is not rebalanced until the next message.
  MessageText->text = BalancedLines(message, MessageText->font_size, MessageText->bold, MessageText->node().size().x);
}

// Called from both start and the one-button Show, since a box just built may be shown before its
// start has run. The flag keeps the listener from being added twice, and stays unset while
// CloseBTN is null so that a later call can still wire it.
void MessageDialogBox::WireClose() {
  if (_closeWired || !CloseBTN) return;
  _closeWired = true;
  CloseBTN->on_click.add_listener([this] { HideMessageDialogBox(); });
}

void MessageDialogBox::ShowMessageDialogBox(const std::string& message, const std::string& title) {
  WireClose();
  // An earlier question may have left the danger colour on.
  if (auto* tone = get_component<DialogTone>()) tone->SetDestructive(false);
  SetMessage(message);
  if (TitleText) TitleText->text = title;
  if (SingleBTN) SingleBTN->set_active(true);
  if (DoubleBTN) DoubleBTN->set_active(false);
  AnimateIn();
}

void MessageDialogBox::ShowMessageDialogBox(const std::string& message, const std::string& title, Action onYes,
                                            Action onNo, bool destructive) {
  if (auto* tone = get_component<DialogTone>()) tone->SetDestructive(destructive);
  SetMessage(message);
  if (TitleText) TitleText->text = title;
  // A reused dialog answers only the latest question.
  if (YesBTN) {
    YesBTN->on_click.remove_all_listeners();
    YesBTN->on_click.add_listener([this, onYes] {
      if (onYes) onYes();
      HideMessageDialogBox();
    });
  }
  if (NoBTN) {
    NoBTN->on_click.remove_all_listeners();
    NoBTN->on_click.add_listener([this, onNo] {
      // Closing starts before onNo runs, so if onNo opens another question, AnimateIn comes
      // second, kills the closing animation and keeps the box up.
      HideMessageDialogBox();
      if (onNo) onNo();
    });
  }
  // Dismiss reads this group's active state to tell a question from a plain message.
  if (DoubleBTN) DoubleBTN->set_active(true);
  if (SingleBTN) SingleBTN->set_active(false);
  AnimateIn();
}

void MessageDialogBox::AnimateIn() {
  // Must be read before the nodes are switched on below. A box that is still closing counts as
  // shown, because its nodes stay active until the closing sequence ends: caught at scale 0.4, it
  // grows back from 0.4 instead of jumping to 0.
  const bool was_shown = node().active_self() && _mainPanel && _mainPanel->active_self();
  _anim.kill();
  node().set_active(true);
  if (_bgOverlay) {
    _bgOverlay->set_active(true);
    if (!was_shown) _bgOverlay->set_group_opacity(0);
  }
  if (_mainPanel) {
    _mainPanel->set_active(true);
    if (!was_shown) _mainPanel->set_scale(0);
  }
  _backEntry = BackKeyStack::Push([this] { Dismiss(); });
  _anim = tw::sequence();
  _anim.set_link(&node());
  if (_bgOverlay) _anim.join(tw::fade(_bgOverlay, 0.9f, 0.25f).set_ease(Ease::InCubic));
  if (_mainPanel) _anim.join(tw::scale(_mainPanel, 1.0f, 0.5f).set_ease(Ease::OutBack));
}

void MessageDialogBox::Dismiss() {
  if (DoubleBTN && DoubleBTN->active_self() && NoBTN) {
    // Pressing the button, rather than just hiding, takes the same path as a click, so onNo is run
    // too.
    NoBTN->press();
  } else {
    HideMessageDialogBox();
  }
}

void MessageDialogBox::HideMessageDialogBox() {
  _backEntry.Reset();
  _anim.kill();
  engine::Node* shade = _bgOverlay;
  engine::Node* body = _mainPanel;
  engine::Node* self = &node();
  _anim = tw::sequence();
  _anim.set_link(self);
  if (body) _anim.join(tw::scale(body, 0.0f, 0.25f).set_ease(Ease::InBack));
  if (shade) _anim.join(tw::fade(shade, 0.0f, 0.5f).set_ease(Ease::OutCubic));
  // Appended after both tweens, so the nodes go inactive once the longer one, the 0.5 s fade, is
  // done. The panel has already shrunk away at 0.25 s.
  _anim.append_callback([shade, body, self] {
    if (shade) shade->set_active(false);
    if (body) body->set_active(false);
    self->set_active(false);
  });
}

// The hub is looked up once and not retried, so it has to exist before this runs.
void MessageDialogHandler::start() {
  if (!content) content = &node();
  GameEvents* hub = GameEvents::Current();
  if (!hub) {
    Network::MyLogger::LogWarning("MessageDialogHandler: no event hub, dialogs will not show");
    return;
  }
  _onMessage = hub->OnShowMessageDialog.Add([this](const std::string& m) { OnShowMessageDialog(m); });
  _onQuestion = hub->OnShowMessageDialogWithYesNoAction.Add(
      [this](const std::string& m, const std::string& t, const MessageDialogBox::Action& yes,
             const MessageDialogBox::Action& no) { OnShowMessageDialogWithYesNoAction(m, t, yes, no); });
}

// Builds a box on the first request, or again if the last one was destroyed. The result can be
// null when the layout yields no box, so both callers test it. Content is defaulted here as well,
// for a request that arrives before start.
MessageDialogBox* MessageDialogHandler::Ensure() {
  if (_instance && !_instance->is_destroyed()) return _instance;
  if (!content) content = &node();
  _instance = DialogBox ? DialogBox(content) : BuildMessageDialog(content);
  return _instance;
}

void MessageDialogHandler::OnShowMessageDialog(const std::string& message) {
  if (MessageDialogBox* d = Ensure()) d->ShowMessageDialogBox(message, MessageDialogBox::kErrorTitle);
}

void MessageDialogHandler::OnShowMessageDialogWithYesNoAction(const std::string& message, const std::string& title,
                                                              const MessageDialogBox::Action& onYes,
                                                              const MessageDialogBox::Action& onNo) {
  const GameEvents* hub = GameEvents::Current();
  // The question event carries no such flag, so it is asked of the hub while the event is handled;
  // with no hub the question counts as harmless.
  const bool destructive = hub && hub->DialogIsDestructive();
  if (MessageDialogBox* d = Ensure()) d->ShowMessageDialogBox(message, title, onYes, onNo, destructive);
}

}  // namespace Varnelo::Utils
