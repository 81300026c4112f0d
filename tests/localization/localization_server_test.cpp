// The localization system through the real REST stack against the reference server: the first
// start of a player fetches the server's language list and the table of the host's language.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "localization/resources.hpp"
#include "localization_fixture.hpp"
#include "network/api/api_handler.hpp"
#include "core/json/my_serializer.hpp"
#include "support/state_scopes.hpp"
#include "support/step_until.hpp"
#include "support/server_process.hpp"

namespace test_support {
namespace {

using Varnelo::Network::MySerializer;

// Network I/O comes in real time; frames keep running so its results reach the main thread.
TEST(LocalizationServer, FirstStartFetchesTheListAndTheHostLanguage) {
  if (!test_support::ServerProcess::available()) GTEST_SKIP() << "built without the server";
  test_support::ServerProcess server;
  ASSERT_TRUE(server.running());
  auto identity = MySerializer::Deserialize<UserIdentifier>(server.session("locale_fan", {"--lang", "de_DE"}));
  ASSERT_TRUE(identity.has_value());
  ASSERT_EQ(identity->currentLanguage, "de_DE");

  SessionScope session{"varnelo-loc"};
  LS::ResetTables();
  UniversalConstants::SetUserIdentifier(*identity);
  {
    engine::Headless h;
    h.engine().create_node("Api")->add_component<Varnelo::Network::APIHandler>();
    auto* sys = h.engine().create_node("Localization")->add_component<LocalizationSystem>();
    int tables = 0;
    auto sub = LS::OnLanguageDataUpdated.Add([&] { ++tables; });
    ASSERT_TRUE(test_support::step_until(h, [&] { return sys->IsDataUpdated() && sys->CurrentLanguage() == "de_DE"; }, 15));

    const auto list = sys->LanguageList();
    std::set<std::string> codes;
    for (const auto& l : list) codes.insert(l.lokaliseCode);
    EXPECT_TRUE(codes.count("de_DE") && codes.count("en")) << sys->LanguageListText();
    EXPECT_EQ(sys->CurrentLanguageListVersion(), identity->langListVersion);
    EXPECT_EQ(sys->CurrentLanguageVersion(), identity->langVersion);
    EXPECT_EQ(LS::GetLocalizedValue("connectingPopup"), "Verbindung zum Battle Royale wird hergestellt!");
    EXPECT_GE(tables, 1);
    h.step();
    EXPECT_EQ(sys->CurrentFlag, sys->GetFlag("de"));
    EXPECT_NE(sys->CurrentFlag, nullptr);

    // The built-in table covers every key the server translates, so no screen ever shows a
    // bare key while the server's table is missing.
    Varnelo::Localization::TranslationTable english;
    bool answered = false;
    (void)Varnelo::Network::APIHandler::Instance()->GetLanguageData(
        "en", [&](bool ok, std::optional<Varnelo::Network::LanguageTable> t) {
          answered = true;
          if (ok && t) english = std::move(*t);
        });
    ASSERT_TRUE(test_support::step_until(h, [&] { return answered; }, 15));
    ASSERT_FALSE(english.empty());
    std::string text, error;
    ASSERT_TRUE(Varnelo::Localization::ReadAsset(LS::kFallbackTableAsset, text, error)) << error;
    auto builtIn = MySerializer::Deserialize<TranslationTable>(text);
    ASSERT_TRUE(builtIn.has_value());
    for (const auto& [key, value] : english) EXPECT_TRUE(builtIn->contains(key)) << key;
  }
}

}  // namespace
}  // namespace test_support
