/*
 * Checks how the UI style is read from JSON, changed by the accessibility settings and carried to
 * screens that already exist. Load and SetAccess both act on the one style behind
 * UiStyle::Current(), while FromJson returns a new style built on a given base. A change made by
 * SetAccess is signalled through Changed, and a StyleFollower in the scene brings the colours and
 * text sizes there up to date. Because that style is shared, the fixture puts it back after each
 * test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_metrics.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Utils {
namespace {

struct StyleFixture : ::testing::Test {
  // A copy, taken before the test body runs, so that later loads can't alter it.
  UiStyle saved = UiStyle::Current();
  void TearDown() override {
    // The settings are cleared first because SetAccess itself changes the current style; assigning
    // the saved copy last gives it the final word.
    UiStyle::SetAccess({});
    UiStyle::Current() = saved;
  }
};

TEST_F(StyleFixture, ShippedStyleLoadsCleanly) {
  EXPECT_EQ(UiStyle::Load(std::string(VARNELO_TEST_SOURCE_DIR) + "/assets/ui/style.json"), "");
  EXPECT_EQ(UiStyle::Current().primary, engine::Color::hex(0x5B6CFF));
}

TEST_F(StyleFixture, MissingOrBrokenFilesKeepTheBuiltInStyle) {
  // Has to be a copy: a reference would follow Current() and the comparisons below would always
  // pass.
  const UiStyle before = UiStyle::Current();
  EXPECT_NE(UiStyle::Load("/nonexistent/style.json"), "");
  const auto path = std::filesystem::temp_directory_path() / "varnelo_bad_style.json";
  {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load opens it.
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
  // Each member is judged alone: a colour without its #, a negative size and a number in place of
  // a colour fall back to base, while the good members beside them still apply.
  const UiStyle s = UiStyle::FromJson(
      R"({"primary": "#102030", "danger": "red", "title_size": -3, "body_size": 50, "panel": 7})", base, &error);
  EXPECT_EQ(s.primary, engine::Color::hex(0x102030));
  EXPECT_EQ(s.danger, base.danger);
  EXPECT_EQ(s.title_size, base.title_size);
  EXPECT_EQ(s.body_size, 50);
  EXPECT_EQ(s.panel, base.panel);
  // All three bad names must be in the message, so reading can't stop at the first error.
  EXPECT_NE(error.find("danger"), std::string::npos);
  EXPECT_NE(error.find("title_size"), std::string::npos);
  EXPECT_NE(error.find("panel"), std::string::npos);
}

TEST_F(StyleFixture, TypeRolesGiveFaceWeightAndTheSizeOfTheirMember) {
  ASSERT_EQ(UiStyle::Load(std::string(VARNELO_TEST_SOURCE_DIR) + "/assets/ui/style.json"), "");
  const UiStyle& s = UiStyle::Current();
  EXPECT_EQ(s.Type("title"), (TypeRole{"game", 800, s.title_size}));
  EXPECT_EQ(s.Type("heading"), (TypeRole{"game", 700, s.button_text_size}));
  EXPECT_EQ(s.Type("caption").size, s.small_size);
  // An unknown role name gives the body role and is not an error.
  EXPECT_EQ(s.Type("no such role"), s.Type("body"));
  // Larger text moves the roles' sizes with their members.
  const float number = s.Type("number").size;
  // s refers to the live style, which changes here. That is why the number size was copied out
  // beforehand.
  UiStyle::SetAccess({.largeText = true});
  EXPECT_GT(UiStyle::Current().Type("number").size, number);
  EXPECT_EQ(UiStyle::Current().Type("title").size, UiStyle::Current().title_size);

  std::string error;
  const UiStyle base;
  const UiStyle r = UiStyle::FromJson(
      R"({"title_size": 70, "heading": {"weight": 600, "size": 50}, "body": {"face": "comic", "weight": 1200},
          "caption": 3, "number": {"face": "cjk", "size": 0}})",
      base, &error);
  EXPECT_EQ(r.Type("title"), (TypeRole{"game", 800, 70}));  // the old member still sizes its role
  EXPECT_EQ(r.Type("heading"), (TypeRole{"game", 600, 50}));
  // It works in the other direction too: a size given in the heading role is stored in the older
  // button_text_size member.
  EXPECT_EQ(r.button_text_size, 50);
  EXPECT_EQ(r.Type("body"), base.Type("body"));
  // Within a role the parts are also judged alone: the face "cjk" is accepted although the size of
  // 0 beside it is refused.
  EXPECT_EQ(r.Type("number"), (TypeRole{"cjk", base.number_face.weight, base.number_size}));
  for (const char* bad : {"body.face", "body.weight", "caption", "number.size"})
    EXPECT_NE(error.find(bad), std::string::npos) << bad << " in " << error;

  engine::Headless headless;
  auto* t = headless.engine().create_node("t")->add_component<engine::Text>();
  ApplyType(*t, r.Type("heading"));
  // The weight is passed on as it is, and at 600 the text also counts as bold.
  EXPECT_EQ(t->weight, 600);
  EXPECT_TRUE(t->bold);
  EXPECT_EQ(t->font_size, 50);
  EXPECT_EQ(t->face, "");
}

TEST(ParseColorTest, AcceptsSixAndEightDigits) {
  engine::Color c;
  EXPECT_TRUE(ParseColor("#FF000080", c));
  // The last two digits are alpha: 0x80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6);
  EXPECT_TRUE(ParseColor("#00ff00", c));
  EXPECT_EQ(c, engine::Color::hex(0x00FF00));
  // In turn: nothing, no digits, no #, five digits, digits that aren't hexadecimal, and ten
  // digits.
  for (const char* bad : {"", "#", "00ff00", "#00ff0", "#00gg00", "#00ff00ff00"}) EXPECT_FALSE(ParseColor(bad, c)) << bad;
}

TEST_F(StyleFixture, ScreensBuiltBeforeASwitchFollowItAndComeBackWhenItIsOff) {
  engine::Headless h;
  h.engine().create_node("Follower")->add_component<StyleFollower>();
  const UiStyle plain = UiStyle::Current();
  engine::Node* root = h.engine().create_node("Screen");
  root->place({0, 0}, {900, 600});
  auto* answer = root->add_child("Answer")->add_component<engine::Image>();
  // Half transparent on purpose: the follower has to recognise the role by its red, green and blue
  // and leave the alpha alone.
  answer->color = plain.answer_false.with_alpha(0.5f);
  auto* title = root->add_child("Title")->add_component<engine::Text>();
  title->node().place({0, 0}, {900, 200});
  title->text = "Title";
  title->font_size = plain.title_size;
  title->color = plain.success;
  auto* odd = root->add_child("Odd")->add_component<engine::Text>();
  odd->font_size = 77;  // a size of its own: grows by the scale
  odd->color = plain.text;
  h.step();

  int raised = 0;
  auto sub = UiStyle::Changed().Add([&](const UiStyle&) { ++raised; });
  // The three flags are, in order, colour-safe palette, large text and reduced motion.
  UiStyle::SetAccess({true, true, false});
  const UiStyle& on = UiStyle::Current();
  EXPECT_NE(on.answer_false, plain.answer_false);
  EXPECT_GT(on.title_size, plain.title_size);
  EXPECT_EQ(answer->color, on.answer_false.with_alpha(0.5f));  // its own opacity kept
  EXPECT_EQ(title->color, on.success);
  EXPECT_EQ(title->font_size, on.title_size);
  EXPECT_FLOAT_EQ(odd->font_size, 77 * on.text_scale);
  EXPECT_EQ(odd->color, plain.text);
  UiStyle::SetAccess({true, true, false});  // no change, no signal
  EXPECT_EQ(raised, 1);

  UiStyle::SetAccess({});
  // Compared exactly: the follower must bring back the size it remembers, since dividing by the
  // scale could leave a rounding error.
  EXPECT_EQ(odd->font_size, 77);
  EXPECT_EQ(answer->color, plain.answer_false.with_alpha(0.5f));
  EXPECT_EQ(title->font_size, plain.title_size);
  EXPECT_EQ(title->color, plain.success);
}

TEST_F(StyleFixture, AGrownTextStaysInsideItsBox) {
  engine::Headless h;
  h.engine().create_node("Follower")->add_component<StyleFollower>();
  const UiStyle plain = UiStyle::Current();
  auto* line = h.engine().create_node("Line")->add_component<engine::Text>();
  line->text = "Pick a topic and beat everyone";
  line->font_size = plain.small_size;
  // Measured at the plain size, so the box that follows has only two spare units each way and the
  // enlarged text can't fit.
  const engine::Vec2 fits = engine::TextMetrics::measure(line->text, plain.small_size, 0);
  line->node().place({0, 0}, {fits.x + 2, fits.y + 2});  // room for one line at today's size only
  h.step();
  UiStyle::SetAccess({false, true, false});
  // The fitted size lies between the two: smaller than the enlarged style asks for, but no smaller
  // than the size the text was built with.
  EXPECT_LT(line->font_size, UiStyle::Current().small_size);
  EXPECT_GE(line->font_size, plain.small_size);
  // Off again: the size it was built with, not one scaled back from the fitted size.
  UiStyle::SetAccess({});
  EXPECT_EQ(line->font_size, plain.small_size);
  // Sized anew by its screen while the setting is on: that size is the one kept.
  UiStyle::SetAccess({false, true, false});
  line->font_size = 20;
  UiStyle::SetAccess({});
  EXPECT_EQ(line->font_size, 20);
}

TEST_F(StyleFixture, AColourSafePaletteThatMergesTwoRolesIsReported) {
  const auto path = std::filesystem::temp_directory_path() / "varnelo_merged_style.json";
  {
    // The ordinary colours differ, FF0000 against EE0000. Only the colour-safe palette gives both
    // roles the same value, so the report must come from checking that palette.
    std::ofstream(path) << R"({"danger": "#FF0000", "answer_false": "#EE0000",
                               "colour_safe": {"answer_false": "#F39C34", "danger": "#F39C34"}})";
  }
  const std::string error = UiStyle::Load(path.string());
  std::filesystem::remove(path);
  EXPECT_NE(error.find("danger and answer_false"), std::string::npos) << error;
}

TEST_F(StyleFixture, TheShippedStyleCarriesBothSettingsRoles) {
  ASSERT_EQ(UiStyle::Load(std::string(VARNELO_TEST_SOURCE_DIR) + "/assets/ui/style.json"), "");
  // Copied before the switch, because the reference taken afterwards shows the changed style.
  const UiStyle plain = UiStyle::Current();
  UiStyle::SetAccess({true, true, true});
  const UiStyle& on = UiStyle::Current();
  EXPECT_NE(on.answer_true, plain.answer_true);
  EXPECT_NE(on.answer_false, plain.answer_false);
  EXPECT_GT(on.body_size, plain.body_size);
  EXPECT_TRUE(on.reduced_motion);
}

// One green and one red mean right / safe and wrong / destructive, with or without the
// colour-safe palette; the radius scale rises, and a pill rounds a full-width button whole.
TEST_F(StyleFixture, TheShippedStyleHasOneAnswerPairAndOneRadiusScale) {
  ASSERT_EQ(UiStyle::Load(std::string(VARNELO_TEST_SOURCE_DIR) + "/assets/ui/style.json"), "");
  // The pairs must match under both palettes, so a colour-safe override of one member needs the
  // same override of its partner.
  for (const bool colourSafe : {false, true}) {
    UiStyle::SetAccess({colourSafe, false, false});
    const UiStyle& s = UiStyle::Current();
    EXPECT_EQ(s.success, s.answer_true) << colourSafe;
    EXPECT_EQ(s.danger, s.answer_false) << colourSafe;
    EXPECT_NE(s.danger, s.primary) << colourSafe;
  }
  // The loop ends with the colour-safe palette on; this returns to the plain style before the
  // radii are read.
  UiStyle::SetAccess({});
  const UiStyle& s = UiStyle::Current();
  EXPECT_LT(s.radius_small, s.radius_medium);
  EXPECT_LT(s.radius_medium, s.radius_large);
  EXPECT_GE(s.radius_pill, 540.0f);
  // The two older radius members must agree with steps of the scale, so changing a step in the
  // style file means changing them too.
  EXPECT_EQ(s.corner_radius, s.radius_large);
  EXPECT_EQ(s.button_corner_radius, s.radius_medium);
}

}  // namespace
}  // namespace Varnelo::Utils
