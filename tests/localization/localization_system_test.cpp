// The version rules of the localization system against an in-process fake of the language
// fetches: what is fetched when, what is stored, and what a lookup answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localization_fixture.hpp"
#include "core/json/my_serializer.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "core/ui/loading_indicator.hpp"

namespace test_support {
namespace {

using Varnelo::Network::MySerializer;

// Checks which language fetches the system makes, and what it stores and answers, when the
// versions stored on the device meet those in the identity. A test fills the preferences with
// Remember or leaves them empty, starts the system, and answers the open fetches by hand through
// server, so the state between a request and its answer can be checked too. EventCounts counts the
// two static update events from its construction on, so it has to exist before the step whose
// events matter.
struct EventCounts {
  int data = 0, list = 0;
  // The handlers capture this, so an instance has to stay where it was built. The counters are
  // declared first and are therefore zero before a handler can run.
  Varnelo::Utils::Subscription a = LS::OnLanguageDataUpdated.Add([this] { ++data; });
  Varnelo::Utils::Subscription b = LS::OnLanguageListUpdated.Add([this] { ++list; });
};

TEST_F(LocalizationTest, FirstStartEverInstallsBuiltInTableThenHostLanguage) {
  EventCounts events;
  // Table version 5, list version 3. The identity is set before the system exists, yet it is acted
  // on only in the third frame, which leaves two frames to see the start without a sign-in.
  UniversalConstants::SetUserIdentifier(Identity(7, "de_DE", 5, 3));
  auto* sys = Create();
  h.step();
  h.step();
  // The built-in table is there at once and stored; the stored language's table is asked for.
  EXPECT_TRUE(sys->IsDataInitialized());
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hello");
  EXPECT_EQ(MySerializer::Deserialize<TranslationTable>(Preferences::Get().get_string(LS::kLanguageDataKey)),
            MySerializer::Deserialize<TranslationTable>(kFallback));
  EXPECT_EQ(Varnelo::Network::SocketWrapper::ConnectingMessage, "Connecting (built-in)");
  ASSERT_EQ(server.tableRequests, std::vector<std::string>{"en"});
  server.AnswerTable();  // "en" under version -1
  EXPECT_EQ(sys->CurrentLanguageVersion(), -1);

  h.step();  // the identity is seen: a fresh sign-in
  EXPECT_EQ(server.listRequests, 1);
  EXPECT_FALSE(sys->IsDataUpdated());
  // Seeing a new player drops the stored table and its version at once, before the list has
  // answered.
  EXPECT_FALSE(Preferences::Get().has_key(LS::kLanguageDataKey));
  EXPECT_FALSE(Preferences::Get().has_key(LS::kLanguageVersionKey));
  EXPECT_EQ(LS::LocalizedCount(), 0u);
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hello");  // the built-in table answers meanwhile

  server.AnswerList();
  EXPECT_TRUE(sys->IsDataUpdated()) << "settled before the table arrives";
  EXPECT_EQ(Preferences::Get().get_string(LS::kFreshSignInKey), "7");
  EXPECT_EQ(sys->CurrentLanguageListVersion(), 3);
  ASSERT_EQ(server.tableRequests, (std::vector<std::string>{"en", "de_DE"}));
  server.Flush();

  EXPECT_EQ(sys->CurrentLanguage(), "de_DE");
  EXPECT_EQ(sys->CurrentLanguageVersion(), 5);
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hallo");
  EXPECT_EQ(Varnelo::Network::SocketWrapper::ConnectingMessage, "Verbinde...");
  EXPECT_EQ(events.data, 2);
  EXPECT_EQ(events.list, 1);
  // The flag follows in the next frame, not with the table. Its key is the part before the
  // underscore, so de_DE looks up "de".
  h.step();
  EXPECT_EQ(sys->CurrentFlag, flags->Get("de"));
}

TEST_F(LocalizationTest, SamePlayerAndVersionsMakesNoNetworkCall) {
  // Stored table version 5 and list version 3 equal those of the identity, so neither fetch has a
  // cause. The host's de_DE is no cause either for a player already known.
  Remember(7, "fr_FR", R"({"hello":"Bonjour"})", 5, 3);
  auto* sys = Start(Identity(7, "de_DE", 5, 3));
  EXPECT_TRUE(sys->IsDataUpdated());
  EXPECT_EQ(server.Calls(), 0);
  EXPECT_EQ(sys->CurrentLanguage(), "fr_FR");  // the player's own choice outlives the host's
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Bonjour");
  h.step();
  EXPECT_EQ(sys->CurrentFlag, flags->Get("fr"));
}

// Stored: table version 5, list version 3, for the same player.
struct VersionCase {
  const char* name;
  int langVersion, listVersion;
  bool listAnswers;
  bool listFetched;
  std::vector<std::string> tablesFetched;  // after the list fetch ended
  bool updatedBeforeList;                  // IsDataUpdated before any answer
  int storedListVersion;                   // after everything
};

class SamePlayerVersions : public LocalizationTest, public ::testing::WithParamInterface<VersionCase> {};

// A changed list version is settled first, and the table requests are checked once that fetch has
// ended. They name fr_FR, not the host's de_DE, because the same player keeps the stored language.
TEST_P(SamePlayerVersions, FetchWhatChanged) {
  const VersionCase& c = GetParam();
  Remember(7, "fr_FR", R"({"hello":"Bonjour alt"})", 5, 3);
  if (!c.listAnswers) server.list.reset();
  auto* sys = Start(Identity(7, "de_DE", c.langVersion, c.listVersion));
  EXPECT_EQ(sys->IsDataUpdated(), c.updatedBeforeList);
  EXPECT_EQ(server.listRequests, c.listFetched ? 1 : 0);
  if (c.listFetched) server.AnswerList();
  EXPECT_TRUE(sys->IsDataUpdated());
  EXPECT_EQ(server.tableRequests, c.tablesFetched);
  server.Flush();
  // A fetched table is stored under the identity's version even when that is lower: stored 5
  // against 4 fetches and ends at 4. With no fetch the 5 stays.
  EXPECT_EQ(sys->CurrentLanguageVersion(), c.tablesFetched.empty() ? 5 : c.langVersion);
  EXPECT_EQ(sys->CurrentLanguageListVersion(), c.storedListVersion);
  EXPECT_EQ(LS::GetLocalizedValue("hello"), c.tablesFetched.empty() ? "Bonjour alt" : "Bonjour");
}

// In ListFetchFails the identity says 6 and 4. The list gives no answer, so its stored version
// stays 3, but the table is still fetched and goes to 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, SamePlayerVersions,
    ::testing::Values(VersionCase{"LowerTableVersion", 4, 3, true, false, {"fr_FR"}, true, 3},
                      VersionCase{"HigherTableVersion", 6, 3, true, false, {"fr_FR"}, true, 3},
                      VersionCase{"NewListOnly", 5, 4, true, true, {}, false, 4},
                      VersionCase{"NewListAndTable", 6, 4, true, true, {"fr_FR"}, false, 4},
                      VersionCase{"ListFetchFails", 6, 4, false, true, {"fr_FR"}, false, 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LocalizationTest, AnotherPlayerOnTheDeviceGetsTheHostLanguage) {
  Remember(7, "fr_FR", R"({"hello":"Bonjour"})", 5, 3);
  // Versions 5 and 3 match the stored ones, so the changed player alone makes the system discard
  // the stored language, list and table.
  auto* sys = Start(Identity(8, "de_DE", 5, 3));
  EXPECT_FALSE(Preferences::Get().has_key(LS::kCurrentLangKey));
  EXPECT_FALSE(Preferences::Get().has_key(LS::kLanguageListKey));
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hello");  // the previous table is gone
  // Answers the list and then the table request which that answer sets off.
  server.Flush();
  EXPECT_EQ(server.tableRequests, std::vector<std::string>{"de_DE"});
  EXPECT_EQ(sys->CurrentLanguage(), "de_DE");
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hallo");
  EXPECT_EQ(Preferences::Get().get_string(LS::kFreshSignInKey), "8");
}

// A fresh sign-in asks for the host's language only when the list offers exactly that code.
struct HostLanguageCase {
  const char* name;
  std::optional<std::string> hostLanguage;
  const char* fetched;
};

class FreshSignInLanguage : public LocalizationTest, public ::testing::WithParamInterface<HostLanguageCase> {};

TEST_P(FreshSignInLanguage, PicksTheTable) {
  const auto& c = GetParam();
  auto* sys = Start(Identity(9, c.hostLanguage, 2, 2));
  server.tableRequests.clear();  // the start-up's own fetch of the stored language
  // Dropping the open request keeps its answer out of the Flush below, where it could otherwise
  // install "en" as well.
  server.pendingTables.clear();
  server.AnswerList();
  EXPECT_EQ(server.tableRequests, std::vector<std::string>{c.fetched});
  server.Flush();
  EXPECT_EQ(sys->CurrentLanguage(), c.fetched);
}

// A code that is not offered exactly ends at "en": "fr" is not widened to fr_FR and DE_de is not
// matched to de_DE. An empty or absent host language ends there too.
INSTANTIATE_TEST_SUITE_P(Cases, FreshSignInLanguage,
                         ::testing::Values(HostLanguageCase{"ExactCode", "fr_FR", "fr_FR"},
                                           HostLanguageCase{"ShortCodeIsNotTheSame", "fr", "en"},
                                           HostLanguageCase{"CaseMatters", "DE_de", "en"},
                                           HostLanguageCase{"Empty", "", "en"},
                                           HostLanguageCase{"Absent", std::nullopt, "en"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LocalizationTest, FailedTableFetchChangesNothingButReleasesTheIndicator) {
  EventCounts events;
  auto* indicator = h.engine().create_node("Loading")->add_component<Varnelo::Utils::LoadingIndicatorLogo>();
  Remember(7, "fr_FR", R"({"hello":"Bonjour"})", 5, 3);
  auto* sys = Start(Identity(7, "fr_FR", 5, 3));
  Varnelo::Utils::LoadingIndicatorLogo::Show("Changing", LS::kLanguageChangeLoadingIndex);
  server.tables.erase("de_DE");
  sys->UpdateLocalizationData(6, "de_DE");
  server.AnswerTable();
  // The reason has to be released on failure too, or the indicator would stay up over the game.
  EXPECT_TRUE(indicator->indexes.empty());
  EXPECT_EQ(sys->CurrentLanguage(), "fr_FR");
  EXPECT_EQ(sys->CurrentLanguageVersion(), 5);
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Bonjour");
  // events was made before Start, so the zero also says that loading a stored table raises no data
  // event.
  EXPECT_EQ(events.data, 0);

  // A later success releases it as well and installs the table under the given version.
  Varnelo::Utils::LoadingIndicatorLogo::Show("Changing", LS::kLanguageChangeLoadingIndex);
  sys->UpdateLocalizationData(6, "fr_FR");
  server.AnswerTable();
  EXPECT_TRUE(indicator->indexes.empty());
  EXPECT_EQ(sys->CurrentLanguageVersion(), 6);
  EXPECT_EQ(events.data, 1);
}

TEST_F(LocalizationTest, TablesApplyInTheOrderTheyComplete) {
  Remember(7, "en", R"({"hello":"Hi"})", 5, 3);
  auto* sys = Start(Identity(7, "en", 5, 3));
  // Both requests are open together, and the number given to AnswerTable is the place in that
  // queue. The last answer to arrive decides the language, not the last request.
  sys->UpdateLocalizationData("de_DE");
  sys->UpdateLocalizationData("fr_FR");
  server.AnswerTable(1);  // fr_FR first
  server.AnswerTable(0);  // then de_DE, which wins
  EXPECT_EQ(sys->CurrentLanguage(), "de_DE");
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hallo");
}

TEST_F(LocalizationTest, LookupsFallBackToBuiltInThenToTheKey) {
  CaptureConsole();
  Remember(7, "de_DE", R"({"hello":"Hallo"})", 5, 3);
  Start(Identity(7, "de_DE", 5, 3));
  // value is what GetLocalizedValue returns, translation what GetTranslation returns. They part on
  // onlyBuiltIn: the first finds "Built-in text", the second does not look there and gives back
  // the key.
  struct Case {
    const char* key;
    const char* value;
    const char* translation;
    bool logged;
  };
  for (const Case& c : {Case{"hello", "Hallo", "Hallo", false}, Case{"onlyBuiltIn", "Built-in text", "onlyBuiltIn", false},
                        Case{"nowhere", "nowhere", "nowhere", true}}) {
    SCOPED_TRACE(c.key);
    console.clear();
    EXPECT_EQ(LS::GetLocalizedValue(c.key), c.value);
    EXPECT_EQ(Logged(std::string("NO KEY: ") + c.key), c.logged);
    EXPECT_EQ(LS::GetTranslation(c.key), c.translation);
    EXPECT_FALSE(Logged("NO KEY: onlyBuiltIn"));
  }
}

TEST_F(LocalizationTest, UnreadableStoredTableIsReplacedByTheBuiltInOneAndFetched) {
  // The text breaks off inside the JSON while the versions match, so the unreadable table is the
  // only cause for the fetch expected below.
  Remember(7, "de_DE", "{\"hello\": [broken", 5, 3);
  auto* sys = Start(Identity(7, "de_DE", 5, 3));
  EXPECT_TRUE(sys->IsDataInitialized());
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hello");
  EXPECT_EQ(server.tableRequests, std::vector<std::string>{"de_DE"});
  server.Flush();
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hallo");
}

TEST_F(LocalizationTest, ListAnswerThatIsNotALanguageListIsNotStored) {
  EventCounts events;
  for (const char* bad : {R"({"not":"a list"})", "\"text\"", ""}) {
    SCOPED_TRACE(bad);
    server.list = bad;
    Remember(7, "de_DE", R"({"hello":"Hallo"})", 5, 3);
    auto* sys = Start(Identity(7, "de_DE", 5, 4));
    server.Flush();
    EXPECT_TRUE(sys->IsDataUpdated());
    EXPECT_EQ(sys->LanguageListText(), kServerList);
    EXPECT_EQ(sys->CurrentLanguageListVersion(), 3);
    // Subscribed outside the loop, so it stays zero over the three bad answers together.
    EXPECT_EQ(events.list, 0);
    sys->node().destroy();
    h.step();
  }
}

TEST_F(LocalizationTest, AnswersAfterTheSystemIsGoneAreDropped) {
  Remember(7, "de_DE", R"({"hello":"Hallo"})", 5, 3);
  auto* sys = Start(Identity(7, "de_DE", 6, 4));
  ASSERT_EQ(server.listRequests, 1);
  sys->node().destroy();
  h.step();
  server.Flush();
  // A late answer must not write: the list version stays 3. The lookup still works because the
  // table does not go away with the component.
  EXPECT_EQ(Preferences::Get().get_int(LS::kLanguageListVersionKey), 3);
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hallo");
}

TEST_F(LocalizationTest, DefaultListIsUsedUntilOneIsStored) {
  auto* sys = Create();
  const auto list = sys->LanguageList();
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0].lokaliseCode, "de_DE");
  EXPECT_EQ(list[6].lokaliseCode, "nL_NL");
  EXPECT_EQ(list[5].translatedLang, "日本人");
  for (const auto& l : list) EXPECT_TRUE(l.show) << l.language;
  EXPECT_EQ(sys->CurrentLanguage(), "en");
  EXPECT_EQ(sys->CurrentLanguageVersion(), -1);
  EXPECT_EQ(sys->CurrentLanguageListVersion(), -1);
}

}  // namespace
}  // namespace test_support

namespace test_support {
namespace {

TEST_F(LocalizationTest, ShippedBuiltInTableIsFoundAndRead) {
  auto* sys = Create();
  // Has to happen before the first step, since the built-in table is read during the two steps
  // that follow.
  sys->_localizedTextAsset.clear();  // read from assets/, as the game does
  h.step();
  h.step();
  EXPECT_GT(LS::FallbackCount(), 40u);
  EXPECT_EQ(LS::GetLocalizedValue("connectingPopup"), "Connecting to Battle Royale!");
  EXPECT_EQ(LS::GetLocalizedValue("tutorialAnimationShow"), "SHOW");
  EXPECT_EQ(LS::GetLocalizedValue("january"), "January");
}

}  // namespace
}  // namespace test_support
