// The translation tables: every key the client can show, in every language the list offers,
// with the placeholders of the English text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>

#include "server/translations.hpp"

namespace varnelo::server {
namespace {

// Every "{{name}}" in the text, name made of letters only.
std::set<std::string> placeholders(const std::string& text) {
  std::set<std::string> out;
  for (std::size_t at = text.find("{{"); at != std::string::npos; at = text.find("{{", at + 1)) {
    std::size_t end = at + 2;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    if (end > at + 2 && text.compare(end, 2, "}}") == 0) out.insert(text.substr(at, end + 2 - at));
  }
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
