/*
 * Keeps one shared panel up while a list of caller indexes is not empty. The static Show and Hide
 * calls fetch the scene's instance through live() and pass to ShowPanel and HideIndex, which edit
 * the list and switch the panel. LoadingIndicator works separately, through a static panel pointer
 * set in awake and cleared in on_destroy.
 */
#include "core/ui/loading_indicator.hpp"

#include <algorithm>

#include "engine/ui/drawables.hpp"
#include "core/logger/my_logger.hpp"

namespace Varnelo::Utils {

using Network::MyLogger;

namespace {
LoadingIndicatorLogo* live() {
  LoadingIndicatorLogo* self = LoadingIndicatorLogo::Instance();
  if (!self) MyLogger::LogWarning("LoadingIndicatorLogo: no indicator in this scene");
  return self;
}
}  // namespace

void LoadingIndicatorLogo::Show(const std::string& message, int index) {
  if (auto* self = live()) self->ShowPanel(&message, index);
}

void LoadingIndicatorLogo::Show(int index) {
  if (auto* self = live()) self->ShowPanel(nullptr, index);
}

void LoadingIndicatorLogo::Hide(int index) {
  if (auto* self = live()) self->HideIndex(index);
}

void LoadingIndicatorLogo::Hide(float delay, int index) {
  auto* self = live();
  if (!self) return;
  // Values go in as parameters, which the coroutine frame copies; captures would die with the
  // temporary lambda before the wait ends.
  self->start_task("Hide", [](LoadingIndicatorLogo* owner, float wait, int i) -> engine::Task {
    co_await engine::seconds(wait);
    owner->HideIndex(i);
  }(self, delay, index));
}

bool LoadingIndicatorLogo::IsShowing() {
  auto* self = Instance();
  return self && self->isActive;
}

void LoadingIndicatorLogo::AddIndex(int index) {
  // An index is stored once, so two Show(3) calls are undone by a single Hide(3).
  if (index == 0 || std::find(indexes.begin(), indexes.end(), index) != indexes.end()) return;
  MyLogger::Log("Added_index: " + std::to_string(index));
  indexes.push_back(index);
}

void LoadingIndicatorLogo::ShowPanel(const std::string* message, int index) {
  AddIndex(index);
  isActive = true;
  if (_txt_message) {
    if (message) _txt_message->text = *message;
    // Without a message the text is hidden, so an earlier caller's words do not linger.
    _txt_message->node().set_active(message != nullptr);
  }
  if (_panel) _panel->set_active(true);
}

void LoadingIndicatorLogo::HideIndex(int index) {
  if (index != 0) {
    auto it = std::find(indexes.begin(), indexes.end(), index);
    if (it != indexes.end()) {
      indexes.erase(it);
      MyLogger::Log("Removed_index: " + std::to_string(index));
    }
  }
  // Hide(0) removes nothing but still reaches this check: it closes the panel on an empty list,
  // not while 2 is held.
  if (indexes.empty()) {
    isActive = false;
    if (_panel) _panel->set_active(false);
  }
}

void LoadingIndicator::awake() {
  owner_ = this;
  panel = node().child_count() > 0 ? node().child(0) : nullptr;
}

void LoadingIndicator::on_destroy() {
  // If a newer instance has taken over, the old one must not clear its panel.
  if (owner_ != this) return;
  owner_ = nullptr;
  panel = nullptr;
}

void LoadingIndicator::Show() {
  if (panel) panel->set_active(true);
}

void LoadingIndicator::Hide() {
  if (panel) panel->set_active(false);
}

}  // namespace Varnelo::Utils
