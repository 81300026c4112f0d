#pragma once
// Where the localization system gets the server's language list and translation tables. The
// game reaches the REST endpoints through APIHandler (ApiLanguageSource); tests hand in their
// own functions, so the version rules run without a server.
#include <functional>
#include <string>

#include "core/json/ordered_map.hpp"

namespace Varnelo::Localization {

// One language's table: key -> text, in the server's order.
using TranslationTable = Network::OrderedMap<std::string, std::string>;

struct LanguageSource {
  // listJson: the response's data member as JSON text (meant to be an array of languages).
  using ListDone = std::function<void(bool success, std::string listJson)>;
  using TableDone = std::function<void(bool success, TranslationTable table)>;

  std::function<void(ListDone done)> GetLanguageList;
  std::function<void(const std::string& languageCode, TableDone done)> GetLanguageData;

  bool complete() const { return GetLanguageList && GetLanguageData; }
};

// The two language operations of APIHandler; a fetch made while no handler exists fails.
LanguageSource ApiLanguageSource();

}  // namespace Varnelo::Localization
