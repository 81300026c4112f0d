#pragma once
// The binder that screen builders below this layer take: each text it is given shows its key's
// text in the current language, and follows every language change.
#include "ui/text_binder.hpp"

namespace Varnelo::Localization {

Utils::TextBinder BindToKeys();

}  // namespace Varnelo::Localization
