#pragma once
// The modal message dialog: an error with one close button, or a question with yes and no.
// One dialog per scene, made on first request and reused; the handler shows it for the hub's
// dialog events.
#include <functional>
#include <string>

#include "engine/component.hpp"
#include "engine/layout/field.hpp"
#include "engine/tween/handle.hpp"
#include "core/event.hpp"
#include "ui/back_key.hpp"

namespace engine {
class Text;
class Button;
class Image;
}  // namespace engine

namespace Varnelo::Utils {

// Colours a dialog's confirming button (and its accent) in the primary colour, or in the danger
// colour when the answer cannot be undone.
class DialogTone : public engine::Component {
 public:
  engine::Button* confirm = nullptr;
  engine::Image* accent = nullptr;
  bool destructive = false;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("confirm", &DialogTone::confirm),
                      engine::layout::field("accent", &DialogTone::accent),
                      engine::layout::field("destructive", &DialogTone::destructive)};
  }

  void SetDestructive(bool on);

 protected:
  void awake() override { Apply(); }

 private:
  void Apply();
};

class MessageDialogBox : public engine::Component {
 public:
  using Action = std::function<void()>;
  static constexpr const char* kErrorTitle = "ERROR!";

  engine::Text* TitleText = nullptr;
  engine::Text* MessageText = nullptr;
  engine::Node* SingleBTN = nullptr;
  engine::Node* DoubleBTN = nullptr;
  engine::Button* CloseBTN = nullptr;  // in SingleBTN
  engine::Button* YesBTN = nullptr;
  engine::Button* NoBTN = nullptr;
  engine::Node* _bgOverlay = nullptr;
  engine::Node* _mainPanel = nullptr;
  static constexpr auto layout_fields() {
    return std::tuple{engine::layout::field("TitleText", &MessageDialogBox::TitleText),
                      engine::layout::field("MessageText", &MessageDialogBox::MessageText),
                      engine::layout::field("SingleBTN", &MessageDialogBox::SingleBTN),
                      engine::layout::field("DoubleBTN", &MessageDialogBox::DoubleBTN),
                      engine::layout::field("CloseBTN", &MessageDialogBox::CloseBTN),
                      engine::layout::field("YesBTN", &MessageDialogBox::YesBTN),
                      engine::layout::field("NoBTN", &MessageDialogBox::NoBTN),
                      engine::layout::field("_bgOverlay", &MessageDialogBox::_bgOverlay),
                      engine::layout::field("_mainPanel", &MessageDialogBox::_mainPanel)};
  }

  void ShowMessageDialogBox(const std::string& message, const std::string& title);
  // A question; a destructive one has its YES in the danger colour.
  void ShowMessageDialogBox(const std::string& message, const std::string& title, Action onYes, Action onNo,
                            bool destructive = false);
  void HideMessageDialogBox();

 protected:
  void start() override;
  void on_destroy() override {
    _anim.kill();
    _backEntry.Reset();
  }

 private:
  void AnimateIn();
  void WireClose();
  void SetMessage(const std::string& message);
  // The back key: "no" on a question, the close button otherwise.
  void Dismiss();

  engine::SequenceHandle _anim;
  BackKeyStack::Entry _backEntry;
  bool _closeWired = false;
};

class MessageDialogHandler : public engine::Component {
 public:
  // Makes the dialog under `content`; the shared builder unless replaced.
  std::function<MessageDialogBox*(engine::Node* content)> DialogBox;
  engine::Node* content = nullptr;

  MessageDialogBox* Dialog() const { return _instance; }
  void OnShowMessageDialog(const std::string& message);
  void OnShowMessageDialogWithYesNoAction(const std::string& message, const std::string& title,
                                          const MessageDialogBox::Action& onYes,
                                          const MessageDialogBox::Action& onNo);

 protected:
  void start() override;

 private:
  MessageDialogBox* Ensure();

  MessageDialogBox* _instance = nullptr;
  Subscription _onMessage, _onQuestion;
};

}  // namespace Varnelo::Utils
