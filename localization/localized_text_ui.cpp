#include "localization/localized_text_ui.hpp"

#include <string>

#include "engine/ui/drawables.hpp"
#include "localization/localization_system.hpp"
#include "core/logger/my_logger.hpp"

namespace Varnelo::Localization {

namespace {

void RemoveAll(std::string& text, std::string_view what) {
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) text.erase(pos, what.size());
}

}  // namespace

void LocalizedTextUI::awake() { _text = get_component<engine::Text>(); }

void LocalizedTextUI::on_enable() {
  _onDataUpdated = LocalizationSystem::OnLanguageDataUpdated.Add([this] { UpdateText(); });
  UpdateText();
}

void LocalizedTextUI::on_disable() {
  _onDataUpdated.Reset();
  _retry.stop();
}

void LocalizedTextUI::UpdateText() {
  // Upper case is a style of the element; the text itself keeps its case.
  if (AllCaps && _text) _text->uppercase = true;
  if (key.empty()) return;
  // A text built before the localization system exists waits for it like one built before the
  // first table.
  auto* system = LocalizationSystem::Instance();
  if (system && system->IsDataInitialized()) {
    _retry.stop();
    std::string value = key.Value();
    if (PreserveParams) {
      RemoveAll(value, "{{");
      RemoveAll(value, "}}");
    }
    // The engine's text element takes its font from the renderer's font set, so there is no
    // per-element font to refresh here.
    if (_text) _text->text = std::move(value);
    return;
  }
  Network::MyLogger::Log("Localization Not Initialized Yet");
  if (_text) _text->text.clear();
  if (!_retry.running()) _retry = start_task("LocalizedTextRetry", RetryLater());
}

engine::Task LocalizedTextUI::RetryLater() {
  co_await engine::seconds(kRetrySeconds);
  _retry = {};  // this task ends here; a further retry is a task of its own
  UpdateText();
}

engine::Text* Localize(engine::Text* text, const char* key) {
  if (!text) return text;
  auto* bind = text->node().add_component<LocalizedTextUI>();
  bind->key = key;
  bind->UpdateText();
  return text;
}

}  // namespace Varnelo::Localization
