#pragma once
// Binds one text element to one translation key: the element shows the key's text in the
// current language, and again whenever a new table is installed while it is active.
#include "engine/component.hpp"
#include "engine/task.hpp"
#include "localization/localized_string.hpp"
#include "core/event.hpp"

namespace engine {
class Text;
}

namespace Varnelo::Localization {

class LocalizedTextUI : public engine::Component {
 public:
  static constexpr double kRetrySeconds = 0.2;

  LocalizedString key;
  bool AllCaps = false;
  // Shows "{{name}}" placeholders as plain words, for texts that are shown without filling them.
  bool PreserveParams = false;

  engine::Text* text() const { return _text; }
  // Shows the key's text now; before any table exists it shows nothing and tries again shortly.
  void UpdateText();

 protected:
  void awake() override;
  void on_enable() override;
  void on_disable() override;

 private:
  engine::Task RetryLater();

  engine::Text* _text = nullptr;
  Utils::Subscription _onDataUpdated;
  engine::TaskHandle _retry;
};

// Binds a built text to a key: it shows the key's text now and after every language change.
engine::Text* Localize(engine::Text* text, const char* key);

}  // namespace Varnelo::Localization
