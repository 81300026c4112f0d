#pragma once
// Owns the translation tables: the current language's table and the language list, kept in the
// stored preferences and fetched again only when the versions the host hands over change (or a
// different player signs in). Answers every text lookup, falling back to the built-in English
// table and then to the key itself, and picks flag pictures for country codes.
//
// Start-up, one frame after the component starts: install the stored table (or the built-in one
// and fetch the current language's), wait for the session identity, settle the versions
// (IsDataUpdated), then update the current flag.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/singleton.hpp"
#include "engine/task.hpp"
#include "engine/ui/texture.hpp"
#include "localization/flag_store.hpp"
#include "engine/platform/system_paths.hpp"
#include "localization/language_source.hpp"
#include "core/records/language_records.hpp"
#include "core/event.hpp"

namespace Varnelo::Localization {

enum class Locales { English = 0 };

class LocalizationSystem : public engine::SceneSingleton<LocalizationSystem> {
 public:
  // Stored preferences, all owned here.
  static constexpr const char* kCurrentLangKey = "_CURRENT_LANG";
  static constexpr const char* kLanguageDataKey = "_LANG_DATA_ORBIT_";
  static constexpr const char* kLanguageVersionKey = "_LANG_VERSION_ORBIT_";
  static constexpr const char* kLanguageListKey = "_LANG_LIST_DATA_ORBIT_";
  static constexpr const char* kLanguageListVersionKey = "_LANG_LIST_VERSION_ORBIT_";
  static constexpr const char* kFreshSignInKey = "_FRESH_SIGN_IN_LOCALIZATION_";
  static constexpr const char* kDefaultLanguage = "en";
  static constexpr int kNoVersion = -1;
  // Released after every table fetch (the language chooser holds it while the player waits).
  static constexpr int kLanguageChangeLoadingIndex = 8;

  // Resources under assets/.
  static constexpr const char* kFallbackTableAsset = "localization/fallback_en.json";
  static constexpr const char* kCountryCodeMapAsset = "localization/country_codes.json";

  // Used whenever no list is stored.
  static constexpr std::string_view defaultLanguageList =
      R"([{"alpha2":"DE","country":"Germany","flagCode":"DE","id":22,"language":"German","languageCode":"de","lokaliseCode":"de_DE","translatedLang":"Deutsch"},)"
      R"({"alpha2":"ES","country":"Spain","flagCode":"ES","id":45,"language":"Spanish","languageCode":"es","lokaliseCode":"es_ES","translatedLang":"Español"},)"
      R"({"alpha2":"FR","country":"France","flagCode":"FR","id":19,"language":"French","languageCode":"fr","lokaliseCode":"fr_FR","translatedLang":"Français"},)"
      R"({"alpha2":"GB","country":"United Kingdom","flagCode":"GB","id":16,"language":"English","languageCode":"en","lokaliseCode":"en","translatedLang":"English"},)"
      R"({"alpha2":"ID","country":"Indonesia","flagCode":"ID","id":28,"language":"Indonesian","languageCode":"id","lokaliseCode":"id_ID","translatedLang":"Indonesia"},)"
      R"({"alpha2":"JP","country":"Japan","flagCode":"JP","id":30,"language":"Japanese","languageCode":"ja","lokaliseCode":"ja_JP","translatedLang":"日本人"},)"
      R"({"alpha2":"NL","country":"Netherlands","flagCode":"NL","id":15,"language":"Dutch","languageCode":"nl","lokaliseCode":"nL_NL","translatedLang":"Nederlands"},)"
      R"({"alpha2":"NO","country":"Norway","flagCode":"NO","id":34,"language":"Norwegian","languageCode":"no","lokaliseCode":"nb_NO","translatedLang":"Norsk"},)"
      R"({"alpha2":"RO","country":"Romania","flagCode":"RO","id":39,"language":"Romanian","languageCode":"ro","lokaliseCode":"ro_RO","translatedLang":"Română"},)"
      R"({"alpha2":"RU","country":"Russia","flagCode":"RU","id":40,"language":"Russian","languageCode":"ru","lokaliseCode":"ru","translatedLang":"Русский"},)"
      R"({"alpha2":"SE","country":"Sweden","flagCode":"SE","id":47,"language":"Swedish","languageCode":"sv","lokaliseCode":"sv_SE","translatedLang":"Svenska"},)"
      R"({"alpha2":"UA","country":"Ukraine","flagCode":"UA","id":52,"language":"Ukrainian","languageCode":"uk","lokaliseCode":"uk_UA","translatedLang":"Українська"}])";

  // ---- lookups, from anywhere on the main thread
  // The current table's text, else the built-in table's, else the key itself (logged).
  static std::string GetLocalizedValue(std::string_view key);
  // The current table's text, else the key.
  static std::string GetTranslation(std::string_view key);
  // The font of every localized text.
  static std::string GetCurrentFont();

  // A new list was stored / a table fetched from the server was installed.
  static inline Utils::Event<> OnLanguageListUpdated;
  static inline Utils::Event<> OnLanguageDataUpdated;

  // Forgets both tables, as at the first use of the class (a new client run in the same process).
  static void ResetTables();
  static std::size_t LocalizedCount();
  static std::size_t FallbackCount();

  // ---- configuration, before the component starts
  // The language fetches; APIHandler's operations unless replaced.
  void SetLanguageSource(LanguageSource source) { _source = std::move(source); }
  // Resource texts; read from assets/ when left empty.
  std::string _localizedTextAsset;
  std::string _countryCodeMapFile;
  // The flag pictures; the system flag folder when left empty.
  std::shared_ptr<FlagStore> _flagStore;
  std::string _defaultFont = engine::system_paths::kGameFaceRegular.path;
  std::map<Locales, std::string> _localizedFonts;  // kept for later fonts per script; not consulted

  // ---- state
  engine::TexturePtr CurrentFlag;
  std::string CurrentLanguage() const;
  // The stored list (or the built-in one) as entries; empty when it does not parse.
  std::vector<LanguagePOJO> LanguageList() const;
  std::string LanguageListText() const;
  int CurrentLanguageVersion() const;
  int CurrentLanguageListVersion() const;
  bool IsDataInitialized() const { return _isInitialized; }
  void SetIsDataInitialized(bool value) { _isInitialized = value; }
  bool IsDataUpdated() const { return _isDataUpdated; }
  void SetIsDataUpdated(bool value) { _isDataUpdated = value; }

  // ---- operations
  // The picture for a country or flag code (callers pass it lower-cased): two letters or fewer
  // name the flag directly, longer codes go through the country-code map; "VarneloFlag" when
  // nothing matches, none when even that is missing.
  engine::TexturePtr GetFlag(std::string_view flagCode);
  // Fetches and installs one language's table under the stored version, or the given one.
  void UpdateLocalizationData(const std::string& language);
  void UpdateLocalizationData(int langVersion, const std::string& language);
  // Settles the stored table and list against the host's versions.
  void UpdateVersions(int langVersion, int langListVersion);
  // Fetches the list; onComplete runs after it, successful or not.
  void LoadLanguageList(std::function<void()> onComplete, int listVersion);
  // Updates CurrentFlag one frame from now.
  void LoadCurrentFlag();

 protected:
  void singleton_awake() override;
  void start() override;

 private:
  engine::Task StartUp();
  engine::Task FlagAfterFrame();
  void LoadDictionary();
  void InstallFromText(const std::string& language, const std::string& text, TranslationTable table);
  void InstallFromMap(const std::string& language, TranslationTable table);
  void FinishInstall(const std::string& language, const std::string& text);
  void SetCurrentLanguage(const std::string& language);
  void VerifyCurrentLanguage();
  void UpdateFlag();
  void UpdateNetworkMessages();
  std::uint64_t StoredFreshSignIn() const;
  const std::map<std::string, std::string, std::less<>>& CountryCodeMap();

  static inline TranslationTable _localizedDict;
  static inline TranslationTable _fallbackDict;

  LanguageSource _source;
  std::string _currentLanguage;
  bool _isInitialized = false;
  bool _isDataUpdated = false;
  std::optional<std::map<std::string, std::string, std::less<>>> _countryCodeMap;
};

}  // namespace Varnelo::Localization
