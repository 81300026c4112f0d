// The language chooser against the fake language server: the rows from the list, the search as
// a table of cases, a failed fetch that changes nothing, closing after a change with the new
// flag on the button, and list updates before and after the rows exist.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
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
    parts.search->set_text(c.text);
    EXPECT_EQ(Shown(), c.shown) << "search: " << c.text;
    // A search that matches nothing says so in the list's place.
    EXPECT_EQ(Panel()->_noMatch->active_self(), c.shown.empty()) << "search: " << c.text;
  }
}

// While the rows still arrive a match may yet come: the empty state waits for the last row.
TEST_F(LanguagePanelTest, TheNoMatchStateWaitsForTheLastRow) {
  parts.handler->ShowLanguagePanel();
  parts.search->set_text("russ");
  h.step();
  EXPECT_FALSE(Panel()->_noMatch->active_self());
  h.advance(0.6);
  ASSERT_FALSE(Panel()->IsBuilding());
  EXPECT_EQ(Shown(), std::vector<std::string>{"Russian"});
  EXPECT_FALSE(Panel()->_noMatch->active_self());
  parts.search->set_text("russx");
  EXPECT_TRUE(Panel()->_noMatch->active_self());
}

engine::Rect WorldRect(const engine::Node* n) {
  const engine::Rect r = n->rect();
  const engine::Affine m = n->local_to_world();
  const engine::Vec2 a = m.apply(r.min), b = m.apply(r.max());
  return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::abs(b.x - a.x), std::abs(b.y - a.y)}};
}

// The sheet is as tall as its header and the whole list, sitting on the screen's foot; a search
// leaves it as it is, and a list longer than the screen makes it screen-high and scroll.
TEST_F(LanguagePanelTest, TheSheetFitsTheWholeListWhateverTheSearchUpToTheScreen) {
  Open();
  const float canvasTop = h.engine().canvas_size().y / 2, canvasBottom = -canvasTop;
  engine::Node* sheet = Panel()->_sheet;
  const engine::Rect fitted = WorldRect(sheet);
  EXPECT_LT(fitted.max().y, canvasTop - 300);  // six rows leave the top of the screen free
  EXPECT_LE(fitted.min.y, canvasBottom);      // and the sheet stands on the foot
  const engine::Rect viewport = WorldRect(sheet->find("Viewport"));
  h.step();
  EXPECT_GE(WorldRect(&Panel()->_loadedLanguages.back()->node()).min.y, viewport.min.y);  // no row hidden

  parts.search->set_text("deu");
  h.step();
  const engine::Rect searched = WorldRect(sheet);
  EXPECT_FLOAT_EQ(searched.min.y, fitted.min.y);
  EXPECT_FLOAT_EQ(searched.max().y, fitted.max().y);

  std::string many = "[";
  for (int i = 0; i < 30; ++i)
    many += std::string(i ? "," : "") + R"({"flagCode":"DE","language":"L)" + std::to_string(i) +
            R"(","lokaliseCode":"l)" + std::to_string(i) + R"(","translatedLang":"T)" + std::to_string(i) + R"("})";
  Preferences::Get().set_string(LS::kLanguageListKey, many + "]");
  LS::OnLanguageListUpdated.Raise();
  h.step();
  const engine::Rect capped = WorldRect(sheet);
  EXPECT_GT(capped.max().y, canvasTop - 100);
  EXPECT_LE(capped.max().y, canvasTop);
  EXPECT_FLOAT_EQ(capped.min.y, fitted.min.y);
}

TEST_F(LanguagePanelTest, TheShadeFadesInUnderTheSheetAndATapOnItCloses) {
  engine::Node* shade = parts.handler->_shade;
  ASSERT_NE(shade, nullptr);
  EXPECT_FALSE(shade->active_self());
  Open();
  EXPECT_TRUE(shade->active_self());
  EXPECT_FLOAT_EQ(shade->group_opacity(), 1);
  EXPECT_EQ(shade->sibling_index() + 1, parts.handler->_languageListPanelRect->sibling_index());
  const float top = h.engine().canvas_size().y / 2;
  h.tap({0, WorldRect(Panel()->_sheet).max().y - 200});  // on the sheet: it stays
  h.advance(0.6);
  EXPECT_TRUE(parts.handler->IsShown());
  h.tap({0, top - 100});  // above it, on the shade
  h.advance(0.6);
  EXPECT_FALSE(parts.handler->IsShown());
  EXPECT_FALSE(shade->active_self());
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
