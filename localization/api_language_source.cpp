/*
 * Builds a language source whose two functions forward to the API handler and reduce each reply to
 * a success flag and a payload. The handler is looked up at every call, so the source can be
 * created before the handler exists. Failures report false with an empty payload.
 */
#include "localization/language_source.hpp"

#include <optional>
#include <utility>

#include "network/api/api_handler.hpp"
#include "core/logger/my_logger.hpp"

namespace Varnelo::Localization {

LanguageSource ApiLanguageSource() {
  LanguageSource source;
  source.GetLanguageList = [](LanguageSource::ListDone done) {
    auto* api = Network::APIHandler::Instance();
    if (!api) {
      Network::MyLogger::LogError("Language list requested without an API handler");
      done(false, {});
      return;
    }
    (void)api->GetLanguageList([done = std::move(done)](bool ok, std::optional<Network::JsonValue> data) {
      if (!ok || !data) {
        done(false, {});
        return;
      }
      // The list is passed on as compact JSON text; the replace handler substitutes invalid UTF-8,
      // where the default one would throw.
      done(true, data->dump(-1, ' ', false, Network::JsonValue::error_handler_t::replace));
    });
  };
  source.GetLanguageData = [](const std::string& languageCode, LanguageSource::TableDone done) {
    auto* api = Network::APIHandler::Instance();
    if (!api) {
      Network::MyLogger::LogError("Language data requested without an API handler");
      done(false, {});
      return;
    }
    (void)api->GetLanguageData(languageCode,
                               [done = std::move(done)](bool ok, std::optional<Network::LanguageTable> table) {
                                 if (!ok || !table) {
                                   done(false, {});
                                   return;
                                 }
                                 // The table belongs to this reply alone, so it is moved on
                                 // without a copy.
                                 done(true, std::move(*table));
                               });
  };
  return source;
}

}  // namespace Varnelo::Localization
