/*
 * Keeps one language's texts in memory and in the stored preferences, and refetches them when the
 * host's numbers say so. Start-up runs as a task: a table is installed first so that lookups work
 * before anyone has signed in, then the session identity triggers the version check. Tables reach
 * memory through two install functions that meet in FinishInstall, while server answers arrive in
 * callbacks that check the component still exists before touching it. Both tables are static and
 * outlast the component; language, list and versions are read back from the preferences on each
 * use.
 */
#include "localization/localization_system.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

#include "engine/engine.hpp"
#include "localization/localized_string.hpp"
#include "localization/resources.hpp"
#include "core/json/my_serializer.hpp"
#include "core/logger/my_logger.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"

namespace Varnelo::Localization {

namespace {

using Network::MyLogger;
using Network::MySerializer;
using Utils::Preferences;
using Utils::UniversalConstants;

std::string Lower(std::string_view text) {
  std::string out(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // plain char can hold for bytes of UTF-8 text.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The last two characters of a language identifier ("de_DE" -> "de"), lower-cased.
std::string CountrySuffix(std::string_view lokaliseCode) {
  // The size check keeps remove_prefix within the text, so "en" stays whole while "nb_NO" becomes
  // "NO" and then "no".
  if (lokaliseCode.size() > 2) lokaliseCode.remove_prefix(lokaliseCode.size() - 2);
  return Lower(lokaliseCode);
}

// A table from JSON text; none (with the reason logged) when it is not an object of texts.
std::optional<TranslationTable> ParseTable(std::string_view text, std::string_view what) {
  std::string error;
  auto table = MySerializer::Deserialize<TranslationTable>(text, error);
  if (!table && !error.empty()) MyLogger::LogError(std::string(what) + " is not a translation table: " + error);
  return table;
}

// A fetch's answer may come after the system was destroyed with its scene.
bool Alive(const std::weak_ptr<engine::Component>& weak) {
  // The callbacks capture a raw this beside the weak pointer, so this test has to come before any
  // member access. A component marked destroyed counts as gone even while something still holds
  // it.
  auto self = weak.lock();
  return self && !self->is_destroyed();
}

}  // namespace

// ---- lookups

std::string LocalizedString::Value() const { return LocalizationSystem::GetLocalizedValue(Key); }

std::string LocalizationSystem::GetLocalizedValue(std::string_view key) {
  const std::string k(key);
  // An entry whose text is empty still counts as found and returns the empty text; the built-in
  // table is consulted only when the key itself is absent.
  if (const auto* text = _localizedDict.find(k)) return *text;
  if (const auto* text = _fallbackDict.find(k)) return *text;
  MyLogger::Log("NO KEY: " + k);
  return k;
}

// Skips the built-in table and logs nothing, so a key that exists only there comes back as the
// key.
std::string LocalizationSystem::GetTranslation(std::string_view key) {
  const std::string k(key);
  if (const auto* text = _localizedDict.find(k)) return *text;
  return k;
}

std::string LocalizationSystem::GetCurrentFont() {
  // The font belongs to the component, unlike the static tables, so without an instance the answer
  // is an empty string.
  auto* self = Instance();
  return self ? self->_defaultFont : std::string();
}

// Leaves the stored preferences and the component's flags alone; the next LoadDictionary fills the
// tables again.
void LocalizationSystem::ResetTables() {
  _localizedDict.clear();
  _fallbackDict.clear();
}

std::size_t LocalizationSystem::LocalizedCount() { return _localizedDict.size(); }
std::size_t LocalizationSystem::FallbackCount() { return _fallbackDict.size(); }

// ---- stored state

std::string LocalizationSystem::CurrentLanguage() const {
  return Preferences::Get().get_string(kCurrentLangKey, kDefaultLanguage);
}

void LocalizationSystem::SetCurrentLanguage(const std::string& language) {
  // LoadDictionary passes _currentLanguage itself down to here by reference, so this can be a
  // self-assignment, which std::string permits.
  _currentLanguage = language;
  Preferences::Get().set_string(kCurrentLangKey, language);
}

std::string LocalizationSystem::LanguageListText() const {
  return Preferences::Get().get_string(kLanguageListKey, std::string(defaultLanguageList));
}

std::vector<LanguagePOJO> LocalizationSystem::LanguageList() const {
  // Parsed anew on each call, so a list just stored by LoadLanguageList is seen at once; callers
  // keep the result in a local while searching it.
  auto list = MySerializer::Deserialize<std::vector<LanguagePOJO>>(LanguageListText());
  return list ? std::move(*list) : std::vector<LanguagePOJO>{};
}

int LocalizationSystem::CurrentLanguageVersion() const {
  return Preferences::Get().get_int(kLanguageVersionKey, kNoVersion);
}

int LocalizationSystem::CurrentLanguageListVersion() const {
  return Preferences::Get().get_int(kLanguageListVersionKey, kNoVersion);
}

std::uint64_t LocalizationSystem::StoredFreshSignIn() const {
  const std::string text = Preferences::Get().get_string(kFreshSignInKey, "0");
  std::uint64_t id = 0;
  // from_chars stops at the first non-digit: "12a" gives 12 with end before the "a", so the check
  // below rejects it. Empty and overflowing texts fail through ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  // Anything but a whole number counts as no player recorded.
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return id;
}

// ---- lifecycle

void LocalizationSystem::singleton_awake() {
  if (is_duplicate()) return;
  // A source with just one of its two functions set is replaced as a whole, not filled in.
  if (!_source.complete()) _source = ApiLanguageSource();
}

void LocalizationSystem::start() {
  if (is_duplicate()) return;
  if (!_flagStore) {
    std::string error;
    // Without the flags package the pickers draw the default flag.
    if (engine::check_system_resource(engine::system_paths::kFlags)) {
      _flagStore = FlagStore::FromFolder(FlagStore::kSystemFlagFolder, &error);
    } else {
      _flagStore = std::make_shared<FlagStore>();
    }
    if (!error.empty()) MyLogger::LogError(error);
  }
  start_task("LocalizationStartUp", StartUp());
}

engine::Task LocalizationSystem::StartUp() {
  co_await engine::next_frame();
  LoadDictionary();
  // The built-in or stored texts are already usable during this wait, which lasts until the
  // session has an identity to supply the host's versions.
  co_await engine::until([] { return UniversalConstants::UserIdentifier().has_value(); });
  const auto& identity = *UniversalConstants::UserIdentifier();
  UpdateVersions(identity.langVersion, identity.langListVersion);
  LoadCurrentFlag();
}

void LocalizationSystem::LoadDictionary() {
  _currentLanguage = CurrentLanguage();
  // Read before anything is installed, since FinishInstall overwrites this key.
  const std::string stored = Preferences::Get().get_string(kLanguageDataKey, "");

  if (_localizedTextAsset.empty()) {
    std::string error;
    if (!ReadAsset(kFallbackTableAsset, _localizedTextAsset, error)) MyLogger::LogError(error);
  }
  MyLogger::Log(_localizedTextAsset);
  // A built-in table that fails to parse leaves the previous fallback in place.
  if (auto fallback = ParseTable(_localizedTextAsset, "The built-in table")) _fallbackDict = std::move(*fallback);

  // A stored table that no longer reads is treated as none, so the player gets the built-in
  // texts and a fresh fetch rather than keys.
  std::optional<TranslationTable> table;
  if (!stored.empty()) table = ParseTable(stored, "The stored table");
  // An empty stored table is also treated as none. A usable one is installed with its original
  // text, which saves serializing it again.
  if (table && !table->empty()) {
    InstallFromText(_currentLanguage, stored, std::move(*table));
    return;
  }
  // Installs a copy because the table is moved into _localizedDict, and _fallbackDict must stay
  // filled for later lookups. Until the fetch below succeeds, the current language, say "de_DE",
  // shows the built-in texts.
  InstallFromMap(_currentLanguage, DictionaryExtensions::Copy(_fallbackDict));
  UpdateLocalizationData(CurrentLanguageVersion(), _currentLanguage);
}

// ---- installing a table

void LocalizationSystem::InstallFromText(const std::string& language, const std::string& text, TranslationTable table) {
  SetCurrentLanguage(language);
  _localizedDict = std::move(table);
  FinishInstall(language, text);
}

void LocalizationSystem::InstallFromMap(const std::string& language, TranslationTable table) {
  SetCurrentLanguage(language);
  _localizedDict = std::move(table);
  // Serializes the member, as the parameter has just been moved from.
  FinishInstall(language, MySerializer::Serialize(_localizedDict));
}

// Expects _localizedDict to be in place already, because the socket messages are looked up in it
// here. Neither the version nor the update event is handled here; UpdateLocalizationData does both
// after a successful fetch.
void LocalizationSystem::FinishInstall(const std::string& language, const std::string& text) {
  Preferences::Get().set_string(kLanguageDataKey, text);
  MyLogger::Log("Language " + language + ": " + text);
  _isInitialized = true;
  UpdateNetworkMessages();
}

// ---- the version check

void LocalizationSystem::UpdateVersions(int langVersion, int langListVersion) {
  const int storedTable = CurrentLanguageVersion();
  const int storedList = CurrentLanguageListVersion();
  MyLogger::Log("INIT LOCALIZATION || LANGVNO: " + std::to_string(storedTable) + " : " + std::to_string(langVersion) +
                " || LANGLISTNO: " + std::to_string(storedList) + " : " + std::to_string(langListVersion));

  const std::uint64_t freshSignIn = StoredFreshSignIn();
  const std::uint64_t playerId = UniversalConstants::PlayerId();
  // Zero means no player recorded, so it must not match a player id that is itself zero.
  const bool samePlayer = freshSignIn != 0 && freshSignIn == playerId;
  auto weak = this->weak();

  // With table 7 and list 3 stored, a host reporting 8 and 3 causes a table fetch alone; 7 and 3
  // causes none.
  if (samePlayer && langListVersion == storedList) {
    // Versions are compared for equality: a lower one from the host means a rolled-back table.
    if (langVersion != storedTable) UpdateLocalizationData(langVersion, CurrentLanguage());
    // Set without waiting for the table's answer, so it means the versions were compared, not that
    // the new table is installed.
    _isDataUpdated = true;
    return;
  }

  if (samePlayer) {
    LoadLanguageList(
        [this, weak, langVersion] {
          if (!Alive(weak)) return;
          // Language and version are read when the list answer arrives, not captured earlier,
          // because handling the new list may have switched the language. This also runs after a
          // failed list fetch.
          if (langVersion != CurrentLanguageVersion()) UpdateLocalizationData(langVersion, CurrentLanguage());
          _isDataUpdated = true;
        },
        langListVersion);
    return;
  }

  const auto& identity = UniversalConstants::UserIdentifier();
  MyLogger::Log("FRESH SIGN IN : " + std::to_string(freshSignIn) + "  : PlayerId " + std::to_string(playerId) +
                "  :  " + UniversalConstants::PlayerName());
  auto& prefs = Preferences::Get();
  // The previous player's choices must not carry over. The sign-in key is written again only once
  // the list fetch has completed, so a run that ends earlier is treated as a fresh sign-in next
  // time.
  for (const char* key : {kCurrentLangKey, kLanguageDataKey, kLanguageVersionKey, kLanguageListKey,
                          kLanguageListVersionKey, kFreshSignInKey})
    prefs.delete_key(key);
  _localizedDict.clear();

  std::string wanted = identity && identity->currentLanguage ? *identity->currentLanguage : std::string();
  if (wanted.empty()) wanted = kDefaultLanguage;
  LoadLanguageList(
      [this, weak, langVersion, playerId, wanted] {
        if (!Alive(weak)) return;
        MyLogger::Log("VERIFYING: " + CurrentLanguage());
        const auto list = LanguageList();
        // The match is exact: "de" does not match "de_DE" and leads to "en". If the list fetch
        // failed, the built-in list is searched, since the stored one was deleted above.
        const bool offered = std::any_of(list.begin(), list.end(),
                                         [&](const LanguagePOJO& l) { return l.lokaliseCode == wanted; });
        UpdateLocalizationData(langVersion, offered ? wanted : std::string(kDefaultLanguage));
        Preferences::Get().set_string(kFreshSignInKey, std::to_string(playerId));
        _isDataUpdated = true;
      },
      langListVersion);
}

// ---- fetches

void LocalizationSystem::LoadLanguageList(std::function<void()> onComplete, int listVersion) {
  if (!_source.GetLanguageList) {
    if (onComplete) onComplete();
    return;
  }
  auto weak = this->weak();
  _source.GetLanguageList([this, weak, onComplete = std::move(onComplete), listVersion](bool ok, std::string text) {
    // After destruction the answer is dropped and onComplete does not run.
    if (!Alive(weak)) return;
    if (ok) {
      // Only a list of languages replaces the stored one; anything else would leave the
      // chooser empty until the list version changes again.
      std::string error;
      if (!MySerializer::Deserialize<std::vector<LanguagePOJO>>(text, error)) {
        MyLogger::LogError("The language list from the server is not a list of languages: " +
                           (error.empty() ? std::string("empty") : error));
        ok = false;
      }
    }
    if (ok) {
      auto& prefs = Preferences::Get();
      prefs.set_string(kLanguageListKey, text);
      // A failed fetch never gets here, so the old list version stays and the next check asks
      // again. With kNoVersion the list is replaced but its version number is kept.
      if (listVersion != kNoVersion) prefs.set_int(kLanguageListVersionKey, listVersion);
      MyLogger::Log("Language list: " + text);
      LoadCurrentFlag();
      VerifyCurrentLanguage();
      OnLanguageListUpdated.Raise();
    }
    if (onComplete) onComplete();
  });
}

void LocalizationSystem::VerifyCurrentLanguage() {
  const std::string current = CurrentLanguage();
  MyLogger::Log("VERIFYING: " + current);
  const auto list = LanguageList();
  const bool offered =
      std::any_of(list.begin(), list.end(), [&](const LanguagePOJO& l) { return l.lokaliseCode == current; });
  // A language the new list no longer offers gives way to English, under the version already
  // stored.
  if (!offered) UpdateLocalizationData(CurrentLanguageVersion(), kDefaultLanguage);
}

void LocalizationSystem::UpdateLocalizationData(const std::string& language) {
  UpdateLocalizationData(CurrentLanguageVersion(), language);
}

void LocalizationSystem::UpdateLocalizationData(int langVersion, const std::string& language) {
  if (!_source.GetLanguageData) {
    // The indicator is released even when no fetch can be made; otherwise a chooser waiting on it
    // would stay blocked.
    Utils::LoadingIndicatorLogo::Hide(kLanguageChangeLoadingIndex);
    return;
  }
  auto weak = this->weak();
  _source.GetLanguageData(language, [this, weak, langVersion, language](bool ok, TranslationTable table) {
    if (ok && Alive(weak)) {
      // The language changes only here, together with its table, so a failed fetch leaves the old
      // language, table and version as they were. The event comes after the install because its
      // listeners read the new texts straight away.
      InstallFromMap(language, std::move(table));
      Preferences::Get().set_int(kLanguageVersionKey, langVersion);
      OnLanguageDataUpdated.Raise();
      LoadCurrentFlag();
    }
    Utils::LoadingIndicatorLogo::Hide(kLanguageChangeLoadingIndex);
  });
}

// ---- flags

const std::map<std::string, std::string, std::less<>>& LocalizationSystem::CountryCodeMap() {
  if (_countryCodeMap) return *_countryCodeMap;
  // Filled before reading, so a missing or unreadable asset leaves an empty map that is kept and
  // not read again.
  _countryCodeMap.emplace();
  if (_countryCodeMapFile.empty()) {
    std::string error;
    if (!ReadAsset(kCountryCodeMapAsset, _countryCodeMapFile, error)) {
      MyLogger::LogError(error);
      return *_countryCodeMap;
    }
  }
  std::string error;
  if (auto parsed = MySerializer::Deserialize<TranslationTable>(_countryCodeMapFile, error)) {
    for (auto& [code, flag] : *parsed) _countryCodeMap->insert_or_assign(code, flag);
  } else {
    MyLogger::LogError("The country-code map does not read: " + error);
  }
  return *_countryCodeMap;
}

engine::TexturePtr LocalizationSystem::GetFlag(std::string_view flagCode) {
  std::string name;
  if (flagCode.empty()) {
    name = FlagStore::kDefaultFlagName;
  } else if (flagCode.size() > 2) {
    const auto& map = CountryCodeMap();
    // The code is lower-cased but the map's keys are kept as written in the asset, so those keys
    // must be lower case: "de_DE" is looked up as "de_de".
    auto it = map.find(Lower(flagCode));
    name = it != map.end() ? it->second : std::string(FlagStore::kDefaultFlagName);
  } else {
    name = flagCode;
  }
  if (!_flagStore) return nullptr;
  if (auto flag = _flagStore->Get(name)) return flag;
  return _flagStore->Get(FlagStore::kDefaultFlagName);
}

void LocalizationSystem::LoadCurrentFlag() { start_task("LoadFlag", FlagAfterFrame()); }

engine::Task LocalizationSystem::FlagAfterFrame() {
  co_await engine::next_frame();
  UpdateFlag();
}

void LocalizationSystem::UpdateFlag() {
  const std::string listText = LanguageListText();
  MyLogger::Log("FLAG--- " + listText);
  const auto list = LanguageList();
  const std::string current = CurrentLanguage();
  if (list.empty() || current.empty() || !_flagStore) return;
  auto entry = std::find_if(list.begin(), list.end(), [&](const LanguagePOJO& l) { return l.lokaliseCode == current; });
  // Returning early, here or above, keeps the previous flag.
  if (entry == list.end()) return;
  auto flag = _flagStore->Get(Lower(entry->flagCode));
  // The list's flagCode goes first, as "GB" becomes "gb" for English; the identifier's ending is
  // the second try. There is no default picture here, so CurrentFlag can end up null.
  if (!flag) flag = _flagStore->Get(CountrySuffix(entry->lokaliseCode));
  CurrentFlag = std::move(flag);
}

// ---- the socket's notices

void LocalizationSystem::UpdateNetworkMessages() {
  // These receive finished text rather than keys, so each install has to look them up again for
  // the new language.
  Network::SocketWrapper::LoadingMessage = GetLocalizedValue("loadingbrPopup");
  Network::SocketWrapper::ConnectingMessage = GetLocalizedValue("connectingPopup");
  Network::SocketWrapper::ReconnectingMessage = GetLocalizedValue("reconnectingPopup");
}

}  // namespace Varnelo::Localization
