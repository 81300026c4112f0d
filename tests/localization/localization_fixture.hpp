#pragma once
// A headless scene with a LocalizationSystem fed by an in-process fake of the two language
// fetches, its own stored preferences, a small built-in table and a small flag store.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/state_scopes.hpp"
#include "engine/console.hpp"
#include "engine/headless.hpp"
#include "engine/ui/texture.hpp"
#include "localization/flag_store.hpp"
#include "localization/localization_system.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"

namespace test_support {

using Varnelo::Localization::FlagStore;
using Varnelo::Localization::LanguageSource;
using Varnelo::Localization::LocalizationSystem;
using Varnelo::Localization::TranslationTable;
using Varnelo::Utils::Preferences;
using Varnelo::Utils::UniversalConstants;
using Varnelo::Utils::UserIdentifier;
using LS = LocalizationSystem;

// The server's side of the language fetches. Calls wait until the test answers them, so a
// test decides the order in which they complete; Flush() answers everything, follow-ups too,
// from the configured list and tables (a language without a table fails).
class FakeLanguageServer {
 public:
  struct TableCall {
    std::string language;
    LanguageSource::TableDone done;
  };

  std::optional<std::string> list;  // none: the list fetch fails
  std::map<std::string, TranslationTable> tables;

  std::vector<LanguageSource::ListDone> pendingLists;
  std::vector<TableCall> pendingTables;
  std::vector<std::string> tableRequests;  // every table asked for, in order
  int listRequests = 0;

  int Calls() const { return listRequests + static_cast<int>(tableRequests.size()); }

  LanguageSource Source() {
    LanguageSource s;
    s.GetLanguageList = [this](LanguageSource::ListDone done) {
      ++listRequests;
      pendingLists.push_back(std::move(done));
    };
    s.GetLanguageData = [this](const std::string& lang, LanguageSource::TableDone done) {
      tableRequests.push_back(lang);
      pendingTables.push_back({lang, std::move(done)});
    };
    return s;
  }

  void AnswerList() {
    ASSERT_FALSE(pendingLists.empty());
    auto done = std::move(pendingLists.front());
    pendingLists.erase(pendingLists.begin());
    done(list.has_value(), list.value_or(""));
  }
  // Answers the oldest waiting table call (or the one at `index`).
  void AnswerTable(std::size_t index = 0) {
    ASSERT_LT(index, pendingTables.size());
    TableCall call = std::move(pendingTables[index]);
    pendingTables.erase(pendingTables.begin() + static_cast<std::ptrdiff_t>(index));
    auto it = tables.find(call.language);
    if (it == tables.end()) {
      call.done(false, {});
    } else {
      call.done(true, it->second);
    }
  }
  void Flush() {
    while (!pendingLists.empty() || !pendingTables.empty()) {
      if (!pendingLists.empty()) {
        AnswerList();
      } else {
        AnswerTable();
      }
    }
  }
};

// Two languages the fake server offers.
inline const char* kServerList =
    R"([{"alpha2":"GB","country":"United Kingdom","flagCode":"GB","id":16,"language":"English","languageCode":"en","lokaliseCode":"en","translatedLang":"English"},)"
    R"({"alpha2":"DE","country":"Germany","flagCode":"DE","id":22,"language":"German","languageCode":"de","lokaliseCode":"de_DE","translatedLang":"Deutsch"},)"
    R"({"alpha2":"FR","country":"France","flagCode":"FR","id":19,"language":"French","languageCode":"fr","lokaliseCode":"fr_FR","translatedLang":"Français","show":false}])";

inline const char* kFallback =
    R"js({"hello":"Hello","onlyBuiltIn":"Built-in text","connectingPopup":"Connecting (built-in)"})js";

inline engine::TexturePtr Picture(int w) { return engine::Texture::from_rgba(w, 1, std::vector<std::uint8_t>(4 * static_cast<std::size_t>(w), 255)); }

class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LS::ResetTables();
    server.tables["en"] = TranslationTable{{"hello", "Hello from the server"}, {"connectingPopup", "Connecting..."}};
    server.tables["de_DE"] = TranslationTable{{"hello", "Hallo"}, {"connectingPopup", "Verbinde..."}};
    server.tables["fr_FR"] = TranslationTable{{"hello", "Bonjour"}};
    server.list = kServerList;
    flags = std::make_shared<FlagStore>();
    for (const char* code : {"gb", "de", "fr"}) flags->Add(code, Picture(2));
  }
  void TearDown() override {
    engine::Console::set_sink({});
  }

  static UserIdentifier Identity(std::uint64_t player, std::optional<std::string> lang, int langVersion,
                                 int listVersion) {
    UserIdentifier id;
    id.playerId = player;
    id.userName = "player" + std::to_string(player);
    id.token = "loc-test-token-0001";
    id.currentLanguage = std::move(lang);
    id.langVersion = langVersion;
    id.langListVersion = listVersion;
    id.isLoggingEnabled = 1;
    return id;
  }

  // What a device remembers after player `player` played in `lang`.
  void Remember(std::uint64_t player, const std::string& lang, const std::string& table, int version,
                int listVersion) {
    auto& p = Preferences::Get();
    p.set_string(LS::kCurrentLangKey, lang);
    p.set_string(LS::kLanguageDataKey, table);
    p.set_int(LS::kLanguageVersionKey, version);
    p.set_string(LS::kLanguageListKey, kServerList);
    p.set_int(LS::kLanguageListVersionKey, listVersion);
    p.set_string(LS::kFreshSignInKey, std::to_string(player));
  }

  // Creates the system (it starts on the next frame) with the fake, the small table and flags.
  LocalizationSystem* Create() {
    engine::Node* node = h.engine().create_node("Localization");
    auto* sys = node->add_component<LocalizationSystem>();
    sys->SetLanguageSource(server.Source());
    sys->_localizedTextAsset = kFallback;
    sys->_flagStore = flags;
    return sys;
  }
  // Created with the identity already there, run until the start-up has looked at the versions.
  LocalizationSystem* Start(const UserIdentifier& id) {
    UniversalConstants::SetUserIdentifier(id);
    auto* sys = Create();
    h.step();  // start
    h.step();  // dictionary loaded
    h.step();  // identity seen: versions checked
    return sys;
  }

  void CaptureConsole() {
    engine::Console::set_sink([this](engine::ConsoleLevel, const std::string& line) { console.push_back(line); });
  }
  bool Logged(const std::string& part) const {
    for (const auto& line : console)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  SessionScope session{"varnelo-loc"};
  engine::Headless h;
  FakeLanguageServer server;
  std::shared_ptr<FlagStore> flags;
  std::vector<std::string> console;
};

}  // namespace test_support
