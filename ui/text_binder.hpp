#pragma once
// Builders of screens below the localization layer take a binder that ties a text element to a
// translation key; the layers above supply it (the localization system's text binding). Without
// one a text shows its English default.
#include <functional>
#include <string_view>

namespace engine {
class Text;
}

namespace Varnelo::Utils {

using TextBinder = std::function<void(engine::Text* text, std::string_view key)>;

}  // namespace Varnelo::Utils
