#pragma once
// The language list and one translation table per language, complete for every key the
// client shows in English, German, French, Spanish, Japanese and Russian.
#include <optional>
#include <string>

#include "server/wire.hpp"

namespace varnelo::server {

ojson language_list();
// The table for a language identifier of the list ("en", "de_DE", ...); none when unknown.
std::optional<ojson> translation_table(const std::string& lang);
// The official rules' two blocks in the language, English when it is unknown.
ojson official_rules(const std::string& lang);
// Every key of the English table, for checks that the others are complete.
std::size_t translation_key_count();

}  // namespace varnelo::server
