#pragma once
// One entry of the server's language list, also its stored form.
#include <cstdint>
#include <string>
#include <tuple>

#include "core/json/my_serializer.hpp"

namespace Varnelo::Localization {

struct LanguagePOJO {
  std::int32_t id = 0;
  std::string language;
  std::string languageCode;
  std::string translatedLang;
  std::string lokaliseCode;
  std::string flagCode;
  std::string country;
  std::string alpha2;
  bool show = true;  // offered in the selection list unless the server says otherwise
  static constexpr auto fields() {
    using Network::field;
    using E = LanguagePOJO;
    return std::tuple{field("id", &E::id),
                      field("language", &E::language),
                      field("languageCode", &E::languageCode),
                      field("translatedLang", &E::translatedLang),
                      field("lokaliseCode", &E::lokaliseCode),
                      field("flagCode", &E::flagCode),
                      field("country", &E::country),
                      field("alpha2", &E::alpha2),
                      field("show", &E::show)};
  }
  friend bool operator==(const LanguagePOJO&, const LanguagePOJO&) = default;
};

}  // namespace Varnelo::Localization
