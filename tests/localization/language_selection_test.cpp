// The language chooser against the fake language server: the rows from the list, the search as
// a table of cases, a failed fetch that changes nothing, closing after a change with the new
// flag on the button, and list updates before and after the rows exist.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_input.hpp"
#include "localization/language_selection.hpp"
#include "localization_fixture.hpp"
#include "core/ui/loading_indicator.hpp"
#include "ui/overlay_builders.hpp"

namespace test_support {
namespace {

using Varnelo::Localization::LanguagePanelParts;
using Varnelo::Localization::LowerInvariant;

// Row order follows this list, and the tests index into it: 0 English, 1 German, 2 Spanish, 3
// French, 4 Russian, 5 Japanese. Norwegian has "show":false and gets no row.
const char* kWideList =
    R"([{"flagCode":"GB","language":"English","lokaliseCode":"en","translatedLang":"English"},)"
    R"({"flagCode":"DE","language":"German","lokaliseCode":"de_DE","translatedLang":"Deutsch"},)"
    R"({"flagCode":"ES","language":"Spanish","lokaliseCode":"es_ES","translatedLang":"Español"},)"
    R"({"flagCode":"FR","language":"French","lokaliseCode":"fr_FR","translatedLang":"Français"},)"
    R"({"flagCode":"RU","language":"Russian","lokaliseCode":"ru","translatedLang":"Русский"},)"
    R"({"flagCode":"XX","language":"Japanese","lokaliseCode":"ja_JP","translatedLang":"日本語"},)"
    R"({"flagCode":"NO","language":"Norwegian","lokaliseCode":"nb_NO","translatedLang":"Norsk","show":false}])";

// Builds the panel over a system that has already finished its start-up fetches in English, so
// each test begins with the list stored and no call waiting.
struct LanguagePanelTest : LocalizationTest {
  LanguagePanelParts parts;
  LocalizationSystem* sys = nullptr;

  void SetUp() override {
    LocalizationTest::SetUp();
    // Has to follow the base SetUp, which sets the shorter kServerList, and come before Flush(),
    // which sends whatever list is set.
    server.list = kWideList;
    for (const char* code : {"es", "ru", "jp"}) flags->Add(code, Picture(3));
    // LanguageIndicatorUp() reads this object through Instance(), so it must exist before a
    // language is chosen.
    Varnelo::Utils::AddLoadingIndicatorLogo(h.engine());
    sys = Start(Identity(7, "en", 1, 1));
    server.Flush();
    h.step();
    engine::Node* canvas = h.engine().create_node("Canvas");
    canvas->stretch();
    parts = Varnelo::Localization::BuildLanguagePanel(canvas, {});
    h.step();
  }
  Varnelo::Localization::LanguageListPanel* Panel() const { return parts.handler->_languageListPanel; }
  // 0.6 s covers both the slide and the rows, which arrive one per frame. A failed ASSERT here
  // leaves only this helper; the calling test carries on.
  void Open() {
    parts.handler->ShowLanguagePanel();
    h.advance(0.6);
    ASSERT_FALSE(Panel()->IsBuilding());
  }
  // Searching hides rows by deactivating them and keeps them in _loadedLanguages, so only active
  // ones count as shown.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (auto* row : Panel()->_loadedLanguages)
      if (row->node().active_self()) out.push_back(row->Language().language);
    return out;
  }
  // Looks for the language change's own index, so an indicator raised for something else does not
  // count.
  bool LanguageIndicatorUp() const {
    const auto& shown = Varnelo::Utils::LoadingIndicatorLogo::Instance()->indexes;
    return std::find(shown.begin(), shown.end(), LS::kLanguageChangeLoadingIndex) != shown.end();
  }
};

TEST(LowerInvariantTest, LowersLatinGreekAndCyrillicAndLeavesTheRest) {
  EXPECT_EQ(LowerInvariant("GERMAN"), "german");
  EXPECT_EQ(LowerInvariant("ESPAÑOL"), "español");
  EXPECT_EQ(LowerInvariant("FRANÇAIS ÀÉÎ"), "français àéî");
  EXPECT_EQ(LowerInvariant("ROMÂNĂ ȘȚ"), "română șț");
  EXPECT_EQ(LowerInvariant("РУССКИЙ ЁЇ"), "русский ёї");
  EXPECT_EQ(LowerInvariant("ΕΛΛΗΝΙΚΆ"), "ελληνικά");
  EXPECT_EQ(LowerInvariant("日本語"), "日本語");
  // 0xFF is never valid in UTF-8, and 0xC3 opens a two-byte character that the string ends before
  // completing. The "A" ahead of them is still lowered.
  EXPECT_EQ(LowerInvariant(std::string("A\xFF\xC3")), std::string("a\xFF\xC3"));  // broken bytes pass through
}

TEST_F(LanguagePanelTest, RowsShowTheListedLanguagesWithTheirFlagsOneFrameApart) {
  parts.handler->ShowLanguagePanel();
  h.step();
  EXPECT_LT(Panel()->_loadedLanguages.size(), 6u);  // rows arrive one per frame
  h.advance(0.6);
  // An ASSERT because the lines below index rows 1 and 5.
  ASSERT_EQ(Panel()->_loadedLanguages.size(), 6u);  // Norwegian is not offered
  EXPECT_EQ(Panel()->_loadedLanguages[1]->_name->text, "Deutsch (German)");
  EXPECT_EQ(Panel()->_loadedLanguages[1]->_flag->texture, flags->Get("de"));
  // "XX" names no flag: the system's default flag shows.
  EXPECT_EQ(Panel()->_loadedLanguages[5]->_flag->texture, flags->Get(FlagStore::kDefaultFlagName));
  EXPECT_FLOAT_EQ(parts.handler->_languageListPanelRect->anchored_position().y, 0);
}

// Each text is tried against both the English and the translated name. "an" keeps French only
// through "Français" and drops English, which has it in neither name; "norsk" finds nothing
// because that language has no row.
TEST_F(LanguagePanelTest, SearchMatchesEitherNameIgnoringCase) {
  Open();
  const struct {
    const char* text;
    std::vector<std::string> shown;
  } cases[] = {
      {"", {"English", "German", "Spanish", "French", "Russian", "Japanese"}},
      {"deu", {"German"}},
      {"GERMAN", {"German"}},
      {"ESPAÑOL", {"Spanish"}},
      {"ç", {"French"}},
      {"рус", {"Russian"}},
      {"日本", {"Japanese"}},
      {"an", {"German", "Spanish", "French", "Russian", "Japanese"}},
      {"norsk", {}},
      {"xyz", {}},
  };
  for (const auto& c : cases) {
    // The panel is not reopened between cases, so each search must also bring back rows the
    // previous one hid: "ESPAÑOL" needs Spanish, which "GERMAN" had hidden. The filter runs within
    // set_text, with no frame needed.
    parts.search->set_text(c.text);
    EXPECT_EQ(Shown(), c.shown) << "search: " << c.text;
  }
}

TEST_F(LanguagePanelTest, AFailedFetchLeavesThePanelOpenAndTheLanguageAsItWas) {
  Open();
  // Without a table the fake server answers es_ES, the language of row 2, with a failure.
  server.tables.erase("es_ES");
  Panel()->_loadedLanguages[2]->OnClickThisItem();
  EXPECT_TRUE(LanguageIndicatorUp());
  server.AnswerTable();
  EXPECT_FALSE(LanguageIndicatorUp());
  // Longer than a successful change needs to close the panel (1.15 s in the next test), so a
  // delayed close would show up here.
  h.advance(1.2);
  EXPECT_TRUE(parts.handler->IsShown());
  EXPECT_EQ(sys->CurrentLanguage(), "en");
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hello from the server");
}

TEST_F(LanguagePanelTest, AChosenLanguageClosesThePanelHalfASecondLaterWithItsFlagOnTheButton) {
  Open();
  // Pins the starting flag, so the check for "de" at the end proves a change.
  EXPECT_EQ(parts.handler->_flagImage->texture, flags->Get("gb"));
  Panel()->_loadedLanguages[1]->OnClickThisItem();
  // The last request is checked because the start-up may have asked for tables too.
  ASSERT_EQ(server.tableRequests.back(), "de_DE");
  server.AnswerTable();
  // The new texts are in place as soon as the answer arrives, before another frame runs.
  EXPECT_EQ(LS::GetLocalizedValue("hello"), "Hallo");
  EXPECT_FALSE(LanguageIndicatorUp());
  // Time since the answer: still at 0.45 s, moving at 0.55 s, gone by 1.15 s.
  h.advance(0.45);
  EXPECT_FALSE(parts.handler->IsMoving());  // waits half a second before it goes
  h.advance(0.1);
  EXPECT_TRUE(parts.handler->IsMoving());
  h.advance(0.6);
  EXPECT_FALSE(parts.handler->IsShown());
  EXPECT_EQ(parts.handler->_flagImage->texture, flags->Get("de"));
}

TEST_F(LanguagePanelTest, ListUpdatesChangeNothingBeforeTheFirstOpenAndReuseRowsAfter) {
  // A new list before the panel ever opened: no rows yet; the first open builds from it.
  Preferences::Get().set_string(LS::kLanguageListKey, kServerList);
  // The event carries no list, so the new one must be in the preferences before it is raised.
  LS::OnLanguageListUpdated.Raise();
  EXPECT_TRUE(Panel()->_loadedLanguages.empty());
  Open();
  ASSERT_EQ(Panel()->_loadedLanguages.size(), 2u);  // French is hidden in that list

  // Back to the wide list: rows are re-initialised in place, none added.
  Preferences::Get().set_string(LS::kLanguageListKey, kWideList);
  LS::OnLanguageListUpdated.Raise();
  // The wide list offers six languages, but an update fills only the two rows that exist, with its
  // first two entries.
  ASSERT_EQ(Panel()->_loadedLanguages.size(), 2u);
  EXPECT_EQ(Panel()->_loadedLanguages[1]->Language().language, "German");
}

TEST_F(LanguagePanelTest, AListTwoShorterRemovesTheLastTwoRows) {
  Open();
  ASSERT_EQ(Panel()->_loadedLanguages.size(), 6u);
  // The first four entries of kWideList in the same order, so Russian and Japanese are the rows to
  // go.
  const char* four =
      R"([{"flagCode":"GB","language":"English","lokaliseCode":"en","translatedLang":"English"},)"
      R"({"flagCode":"DE","language":"German","lokaliseCode":"de_DE","translatedLang":"Deutsch"},)"
      R"({"flagCode":"ES","language":"Spanish","lokaliseCode":"es_ES","translatedLang":"Español"},)"
      R"({"flagCode":"FR","language":"French","lokaliseCode":"fr_FR","translatedLang":"Français"}])";
  Preferences::Get().set_string(LS::kLanguageListKey, four);
  LS::OnLanguageListUpdated.Raise();
  h.step();
  ASSERT_EQ(Panel()->_loadedLanguages.size(), 4u);
  // French was row 3 of six; finding it last shows that the rows were cut from the end.
  EXPECT_EQ(Panel()->_loadedLanguages.back()->Language().language, "French");
}

}  // namespace
}  // namespace test_support
