/*
 * Checks how a style is loaded and how colours are parsed. Load gives an empty string on success
 * and an error text otherwise, and rejected input must leave the earlier values in place. Because
 * Load changes the style shared through Current, the tests that call it run in a fixture that puts
 * that style back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ui/ui_style.hpp"

namespace Varnelo::Utils {
namespace {

struct StyleFixture : ::testing::Test {
  // Copied before the test body runs, so TearDown can undo whatever Load wrote.
  UiStyle saved = UiStyle::Current();
  void TearDown() override { UiStyle::Current() = saved; }
};

TEST_F(StyleFixture, ShippedStyleLoadsCleanly) {
  EXPECT_EQ(UiStyle::Load(std::string(VARNELO_TEST_SOURCE_DIR) + "/assets/ui/style.json"), "");
  EXPECT_EQ(UiStyle::Current().primary, engine::Color::hex(0x5B6CFF));
}

TEST_F(StyleFixture, MissingOrBrokenFilesKeepTheBuiltInStyle) {
  const UiStyle before = UiStyle::Current();
  EXPECT_NE(UiStyle::Load("/nonexistent/style.json"), "");
  const auto path = std::filesystem::temp_directory_path() / "varnelo_bad_style.json";
  {
    // The stream is a temporary, so the cut-off JSON is flushed and closed before Load reads it.
    std::ofstream(path) << "{ \"primary\": ";
  }
  EXPECT_NE(UiStyle::Load(path.string()), "");
  std::filesystem::remove(path);
  EXPECT_EQ(UiStyle::Current().primary, before.primary);
  EXPECT_EQ(UiStyle::Current().corner_radius, before.corner_radius);
}

TEST_F(StyleFixture, BadMembersAreReportedAndKeepTheirValues) {
  std::string error;
  const UiStyle base;
  // The valid 50 among the bad members shows that one error does not discard the rest.
  const UiStyle s = UiStyle::FromJson(
      R"({"primary": "#102030", "danger": "red", "title_size": -3, "body_size": 50, "panel": 7})", base, &error);
  EXPECT_EQ(s.primary, engine::Color::hex(0x102030));
  EXPECT_EQ(s.danger, base.danger);
  EXPECT_EQ(s.title_size, base.title_size);
  EXPECT_EQ(s.body_size, 50);
  EXPECT_EQ(s.panel, base.panel);
  EXPECT_NE(error.find("danger"), std::string::npos);
  EXPECT_NE(error.find("title_size"), std::string::npos);
  EXPECT_NE(error.find("panel"), std::string::npos);
}

TEST(ParseColorTest, AcceptsSixAndEightDigits) {
  engine::Color c;
  EXPECT_TRUE(ParseColor("#FF000080", c));
  // 0x80 is 128, so alpha is 128/255, about 0.502.
  EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6);
  EXPECT_TRUE(ParseColor("#00ff00", c));
  EXPECT_EQ(c, engine::Color::hex(0x00FF00));
  for (const char* bad : {"", "#", "00ff00", "#00ff0", "#00gg00", "#00ff00ff00"}) EXPECT_FALSE(ParseColor(bad, c)) << bad;
}

}  // namespace
}  // namespace Varnelo::Utils
