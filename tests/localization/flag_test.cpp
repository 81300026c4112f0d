// Flags: the store built from the system's flag pictures, the choice of a flag for a code, and
// the current language's flag.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "localization/resources.hpp"
#include "localization_fixture.hpp"
#include "core/json/my_serializer.hpp"

namespace test_support {
namespace {

// Covers the three ways GetFlag can go: a code that is itself a flag name, a code translated by
// the country map, and the default flag when neither leads to a picture.
TEST_F(LocalizationTest, FlagForACode) {
  flags->Add("_scotland", Picture(3));
  auto* sys = Create();
  sys->_countryCodeMapFile = R"({"deu":"de","gbr":"gb","sco":"_scotland","nowhere":"zz"})";
  // Stops here on null; otherwise the fallback cases could pass simply because both sides were
  // null.
  const auto fallback = flags->Get(FlagStore::kDefaultFlagName);
  ASSERT_NE(fallback, nullptr);
  struct Case {
    const char* code;
    engine::TexturePtr expected;
  };
  // "GBR" finds the map's lower-case "gbr", so case is ignored there, while "DE" does not find the
  // flag "de".
  for (const Case& c : {Case{"", fallback}, Case{"de", flags->Get("de")}, Case{"deu", flags->Get("de")},
                        Case{"GBR", flags->Get("gb")}, Case{"sco", flags->Get("_scotland")},
                        Case{"xyz", fallback},       // not in the map
                        Case{"nowhere", fallback},   // in the map, no such picture
                        Case{"zz", fallback},        // two letters, no such picture
                        Case{"DE", fallback},        // names are matched exactly
                        Case{"d", fallback}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(sys->GetFlag(c.code), c.expected);
  }
}

TEST_F(LocalizationTest, CurrentFlagFollowsTheLanguageEntry) {
  struct Case {
    const char* name;
    const char* language;
    const char* list;
    const char* expected;  // nullptr: CurrentFlag stays as it was
  };
  // "GB" gives "gb", so the flag code is lowered first. "XX" has no picture, so de_DE still ends
  // at "de", and an empty flag code leaves "fr" to the language itself.
  const Case cases[] = {
      {"ByFlagCode", "en", R"([{"lokaliseCode":"en","flagCode":"GB"}])", "gb"},
      {"ByLanguageSuffix", "de_DE", R"([{"lokaliseCode":"de_DE","flagCode":"XX"}])", "de"},
      {"TwoLetterLanguage", "fr", R"([{"lokaliseCode":"fr","flagCode":""}])", "fr"},
      {"FirstEntryWins", "en", R"([{"lokaliseCode":"en","flagCode":"DE"},{"lokaliseCode":"en","flagCode":"GB"}])", "de"},
      {"NotListed", "ja_JP", R"([{"lokaliseCode":"en","flagCode":"GB"}])", nullptr},
      {"EmptyList", "en", "[]", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written before Create() so the new system finds this case's language and list in the
    // preferences.
    Preferences::Get().set_string(LS::kCurrentLangKey, c.language);
    Preferences::Get().set_string(LS::kLanguageListKey, c.list);
    auto* sys = Create();
    // This picture is not in the store, so an untouched CurrentFlag cannot be mistaken for a
    // loaded one.
    const auto before = Picture(1);
    sys->CurrentFlag = before;
    sys->LoadCurrentFlag();
    EXPECT_EQ(sys->CurrentFlag, before) << "not before the next frame";
    h.step();
    EXPECT_EQ(sys->CurrentFlag, c.expected ? flags->Get(c.expected) : before);
    // The cases share one scene, so each system is removed, with a frame to settle, before the
    // next is created.
    sys->node().destroy();
    h.step();
  }
}

TEST(FlagStore, SystemFlagsDecodeOnFirstUseByExactName) {
  std::string error;
  auto store = FlagStore::FromFolder(FlagStore::kSystemFlagFolder, &error);
  ASSERT_EQ(error, "");
  EXPECT_GT(store->Count(), 200u);
  auto de = store->Get("de");
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(de->width, 320);
  EXPECT_EQ(de->height, 240);
  EXPECT_EQ(store->Get("de"), de) << "decoded once and kept";
  EXPECT_EQ(store->Get("DE"), nullptr);
  EXPECT_EQ(store->Get("de.png"), nullptr);
  auto own = store->Get(FlagStore::kDefaultFlagName);
  ASSERT_NE(own, nullptr);
  // Compares one byte at the start with one halfway through. In a 320 x 240 picture of four bytes
  // per pixel that would be byte 153600, the start of row 120.
  EXPECT_NE(own->rgba[0], own->rgba[own->rgba.size() / 2]) << "the default flag is a picture, not a blank";
}

TEST(FlagStore, MissingFolderOrUnreadablePictureGivesNone) {
  std::string error;
  auto missing = FlagStore::FromFolder("/nonexistent/flags", &error);
  EXPECT_NE(error, "");
  // The one entry is the default flag, which the store has even without a folder.
  EXPECT_EQ(missing->Count(), 1u);
  EXPECT_NE(missing->Get(FlagStore::kDefaultFlagName), nullptr);

  TempFolder folder;
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // folder is read.
  std::ofstream(folder.path() / "xx.png") << "not a picture";
  auto store = FlagStore::FromFolder(folder.path(), &error);
  // Has() goes by the file's presence; only Get() finds that it cannot be decoded, and asking
  // again gives null again.
  EXPECT_TRUE(store->Has("xx"));
  EXPECT_EQ(store->Get("xx"), nullptr);
  EXPECT_EQ(store->Get("xx"), nullptr);
}

TEST(CountryCodeMap, EveryEntryNamesAShippedFlag) {
  std::string text, error;
  ASSERT_TRUE(Varnelo::Localization::ReadAsset(LS::kCountryCodeMapAsset, text, error)) << error;
  auto map = Varnelo::Network::MySerializer::Deserialize<TranslationTable>(text);
  ASSERT_TRUE(map.has_value());
  auto store = FlagStore::FromFolder(FlagStore::kSystemFlagFolder);
  EXPECT_GT(map->size(), 200u);
  for (const auto& [code, flag] : *map) {
    EXPECT_GT(code.size(), 2u) << code;
    // A value without a picture would make GetFlag fall back to the default, as "nowhere" does in
    // FlagForACode.
    EXPECT_TRUE(store->Has(flag)) << code << " -> " << flag;
  }
  EXPECT_EQ(*map->find("deu"), "de");
  EXPECT_EQ(*map->find("gbr"), "gb");
}

}  // namespace
}  // namespace test_support
