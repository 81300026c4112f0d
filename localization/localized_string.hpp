#pragma once
// A translation key that reads as its text in the current language.
#include <map>
#include <string>
#include <utility>

namespace Varnelo::Localization {

struct LocalizedString {
  std::string Key;

  LocalizedString() = default;
  LocalizedString(std::string key) : Key(std::move(key)) {}  // NOLINT: built implicitly from a text
  LocalizedString(const char* key) : Key(key ? key : "") {}  // NOLINT

  bool empty() const { return Key.empty(); }
  // GetLocalizedValue(Key).
  std::string Value() const;
};

namespace DictionaryExtensions {
// A new map with the same pairs.
template <class Map>
Map Copy(const Map& source) {
  return Map(source);
}
}  // namespace DictionaryExtensions

}  // namespace Varnelo::Localization
