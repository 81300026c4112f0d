// The translation tables: every key the client can show, in every language the list offers,
// with the placeholders of the English text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>

#include "server/translations.hpp"

namespace varnelo::server {
namespace {

std::set<std::string> placeholders(const std::string& text) {
  static const std::regex re(R"(\{\{[A-Za-z]+\}\})");
  std::set<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) out.insert(it->str());
  return out;
}

TEST(TranslationsTest, EveryListedLanguageHasEveryKeyWithItsPlaceholders) {
  const auto english = translation_table("en");
  ASSERT_TRUE(english);
  EXPECT_EQ(english->size(), translation_key_count());
  int offered = 0;
  for (const auto& lang : language_list()) {
    const std::string code = lang["lokaliseCode"];
    auto table = translation_table(code);
    ASSERT_TRUE(table) << code;
    ++offered;
    for (const auto& [key, text] : english->items()) {
      ASSERT_TRUE(table->contains(key)) << code << " lacks " << key;
      const std::string t = (*table)[key];
      EXPECT_FALSE(t.empty()) << code << " " << key;
      EXPECT_EQ(placeholders(t), placeholders(text.get<std::string>())) << code << " " << key;
    }
  }
  EXPECT_GE(offered, 4);
  EXPECT_FALSE(translation_table("xx_XX"));
  // Rules fall back to English for a language the server does not have.
  EXPECT_EQ(official_rules("xx_XX")["top"], (*english)["rulesTop"]);
}

TEST(TranslationsTest, CoversEveryKeyOfTheClientsBuiltInTable) {
  const char* src = std::getenv("VARNELO_SOURCE_DIR");
  ASSERT_NE(src, nullptr);
  std::ifstream in(std::string(src) + "/assets/localization/fallback_en.json");
  if (!in) GTEST_SKIP() << "the client's built-in table is not in this tree";
  const auto client = nlohmann::json::parse(in, nullptr, false);
  ASSERT_TRUE(client.is_object());
  const auto english = translation_table("en");
  for (const auto& [key, text] : client.items()) EXPECT_TRUE(english->contains(key)) << key;
}

}  // namespace
}  // namespace varnelo::server
