/*
 * Checks the small UI widgets and helpers one at a time, each on its own headless engine that is
 * stepped by hand: safe-area anchors, the stretched background, button tints, links in text, the
 * version label, the spinner and evenly broken lines. Some of the code under test keeps static
 * state, namely the device-area provider, the last spinner angle and the line-width function. The
 * fixtures or the tests themselves reset it, so the result doesn't depend on the order in which
 * tests run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_metrics.hpp"
#include "ui/safe_area.hpp"
#include "ui/small_widgets.hpp"

namespace Varnelo::Utils {
namespace {

using engine::Color;
using engine::Headless;
using engine::Node;
using engine::Vec2;

// DeviceSafeArea is static and outlives the test that sets it. One test's provider captures a
// local by reference, so leaving it installed would let a later test call into a dead variable.
struct SafeAreaFixture : ::testing::Test {
  void TearDown() override { SafeAreaHelper::DeviceSafeArea = {}; }
};

// Anchors are the edges of the safe rectangle divided by the screen size. In the last case the
// bottom is 117 / 2340 = 0.05 and the top is (117 + 2106) / 2340 = 0.95.
TEST_F(SafeAreaFixture, AnchorsFollowTheDeviceSafeArea) {
  struct Case {
    SafeAreaInfo info;
    Vec2 lo, hi;
    // True only for the case whose rectangle starts above the screen's lower edge; a notch at the
    // top doesn't count.
    bool bottom_found;
  };
  const Case cases[] = {
      // No notch or rounded corners: the whole screen.
      {{{{0, 0}, {1080, 2340}}, {1080, 2340}}, {0, 0}, {1, 1}, false},
      // A notch at the top only.
      {{{{0, 0}, {1080, 2223}}, {1080, 2340}}, {0, 0}, {1, 0.95f}, false},
      // A gesture bar below and a notch above.
      {{{{0, 117}, {1080, 2106}}, {1080, 2340}}, {0, 0.05f}, {1, 0.95f}, true},
  };
  for (const auto& c : cases) {
    SafeAreaHelper::DeviceSafeArea = [info = c.info] { return info; };
    Headless h;
    Node* panel = h.engine().create_node("Safe");
    // No frame is run before the checks, so the anchors must be set as the component is added.
    // That is why the provider is installed first.
    panel->add_component<SafeAreaHelper>();
    EXPECT_NEAR(panel->anchor_min().x, c.lo.x, 1e-4);
    EXPECT_NEAR(panel->anchor_min().y, c.lo.y, 1e-4);
    EXPECT_NEAR(panel->anchor_max().x, c.hi.x, 1e-4);
    EXPECT_NEAR(panel->anchor_max().y, c.hi.y, 1e-4);
    EXPECT_EQ(SafeAreaHelper::IsBottomSafeAreaFound, c.bottom_found);
    // The centre is that of the full screen. In the notch case the safe rectangle's own centre
    // would be at y = 1111.5, not 1170.
    EXPECT_EQ(SafeAreaHelper::ScreenCenterPoint, (Vec2{540, 1170}));
  }
}

TEST_F(SafeAreaFixture, WithoutADeviceAreaTheCanvasIsTheScreen) {
  Headless h;
  Node* panel = h.engine().create_node("Safe");
  panel->add_component<SafeAreaHelper>();
  EXPECT_EQ(panel->anchor_min(), (Vec2{0, 0}));
  EXPECT_EQ(panel->anchor_max(), (Vec2{1, 1}));
  // The flag is static and may still be true from an earlier test, so the helper has to write
  // false as well as true.
  EXPECT_FALSE(SafeAreaHelper::IsBottomSafeAreaFound);
}

TEST_F(SafeAreaFixture, ContinuousUpdateFollowsARotation) {
  SafeAreaInfo info{{{0, 0}, {1000, 2000}}, {1000, 2000}};
  // Captured by reference, so the assignment to info further down is what the helper reads on its
  // next update.
  SafeAreaHelper::DeviceSafeArea = [&info] { return info; };
  Headless h;
  Node* panel = h.engine().create_node("Safe");
  panel->add_component<SafeAreaHelper>()->UpdateContinuously = true;
  h.step();
  // The new rectangle runs from 100 to 900 on a screen 1000 wide, hence anchors 0.1 and 0.9.
  info = {{{100, 0}, {800, 2000}}, {1000, 2000}};
  h.step();
  EXPECT_NEAR(panel->anchor_min().x, 0.1f, 1e-5);
  EXPECT_NEAR(panel->anchor_max().x, 0.9f, 1e-5);
}

TEST_F(SafeAreaFixture, BackgroundSpriteStretchesToTheCamera) {
  struct Case {
    bool keep;
    Vec2 scale;
  };
  // Screen 1000 x 2000, orthographic size 4, sprite 2 x 4: d = (8 / 2000 * 1000) / 2 = 2, e = 2.
  // A 2 x 2 sprite: d = 2, e = 4; keeping the aspect, e > d so d becomes e.
  SafeAreaHelper::DeviceSafeArea = [] { return SafeAreaInfo{{{0, 0}, {1000, 2000}}, {1000, 2000}}; };
  const Case cases[] = {{false, {2, 4}}, {true, {4, 4}}};
  for (const auto& c : cases) {
    Headless h;
    // The orthographic size is left at the camera's default, and the expected scales are worked
    // out from 4; another default would change them.
    auto* cam = h.engine().create_node("Camera")->add_component<MyCamera>();
    cam->position = {3, 1};
    Node* bg = h.engine().create_node("Background");
    auto* sprite = bg->add_component<AutoStretchSprite>();
    sprite->spriteSize = {2, 2};
    sprite->Resize(c.keep);
    EXPECT_EQ(bg->scale(), c.scale) << c.keep;
    // The background also moves to the camera's position; a camera at the origin would not show
    // this.
    EXPECT_EQ(bg->local_position(), (Vec2{3, 1}));
    cam->OnSliderValuChange(8);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 8.0f);
  }
}

TEST(MultiImageButtonTest, TintsEveryGraphicUnderTheTarget) {
  Headless h;
  Node* root = h.engine().create_node("Button");
  root->place({0, 0}, {300, 100});
  auto* bg = root->add_component<engine::Image>();
  // Built as scene builders do: the button first, its pieces after.
  auto* button = root->add_component<MultiImageButton>();
  Node* icon = root->add_child("Icon");
  auto* icon_image = icon->add_component<engine::Image>();
  auto* label = icon->add_child("Label")->add_component<engine::Text>();
  button->colors.pressed = Color{0.5f, 0.5f, 0.5f, 1};
  // The multiplier is applied without clamping: 0.5 * 2 gives 1 for each colour channel, and alpha
  // 1 * 2 gives the 2 expected at the end.
  button->colors.color_multiplier = 2;
  button->colors.fade_duration = 0.1f;
  h.step();
  // Background, icon and label: the list includes graphics added after the button and one nested
  // two levels down.
  EXPECT_EQ(button->Graphics().size(), 3u);
  h.press({0, 0});
  h.step();
  h.engine().time().time_scale = 0;  // the tint runs on real time
  // Slightly longer than the 0.1 s fade, so the tint has reached its end value.
  h.advance(0.12);
  for (Color c : {bg->color, icon_image->color, label->color}) EXPECT_EQ(c, (Color{1, 1, 1, 2}));
}

TEST(MultiImageButtonTest, OtherTransitionsAreRefused) {
  Headless h;
  Node* root = h.engine().create_node("Button");
  auto* image = root->add_component<engine::Image>();
  auto* button = root->add_component<MultiImageButton>();
  button->transition = engine::Transition::SpriteSwap;
  image->color = Color{0.2f, 0.2f, 0.2f, 1};
  // Disabling would tint the image under a colour transition. With SpriteSwap the dark grey must
  // come through untouched.
  button->set_interactable(false);
  h.step();
  EXPECT_EQ(image->color, (Color{0.2f, 0.2f, 0.2f, 1}));
}

TEST(ClickableLinkTest, OpensOnlyTheLinkUnderThePointer) {
  Headless h;
  Node* n = h.engine().create_node("Rules");
  n->place({0, 0}, {1000, 48});
  auto* text = n->add_component<engine::Text>();
  text->font_size = 40;  // 22 units per character
  text->align = engine::HAlign::Left;
  text->raycast = true;
  text->text = "Read <link=\"https://example.org/rules\">the rules</link> first";
  auto* link = n->add_component<ClickableLink>();
  std::vector<std::string> opened;
  // Stands in for the real opener and records each address, so that the taps below can be counted
  // as well as compared.
  link->OpenUrl = [&](const std::string& a) {
    opened.push_back(a);
    return true;
  };
  EXPECT_EQ(ClickableLink::VisibleText(text->text), "Read the rules first");
  h.step();
  // Characters 5..13 are the link: from x = -500 + 5 * 22 to -500 + 14 * 22.
  h.tap({-500 + 7 * 22, 0});
  // Character 2 lies in "Read" and character 17 in "first", on either side of the link, so these
  // two taps must open nothing.
  h.tap({-500 + 2 * 22, 0});
  h.tap({-500 + 17 * 22, 0});
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/rules"}));
  // One unit inside the link's left edge at -390 hits; one unit beyond its right edge at -192
  // misses. Positions count visible characters, without the tag.
  EXPECT_EQ(link->FindLinkAt({-500 + 5 * 22 + 1, 0}), "https://example.org/rules");
  EXPECT_EQ(link->FindLinkAt({-500 + 14 * 22 + 1, 0}), "");
}

TEST(ShowVersionNumberTest, WritesTheVersionAtStart) {
  Headless h;
  Node* n = h.engine().create_node("Version");
  auto* text = n->add_component<engine::Text>();
  // The number is assigned after the component is added, so the label can't be written before the
  // first frame.
  n->add_component<ShowVersionNumber>()->versionNumber = "1.4.2";
  h.step();
  EXPECT_EQ(text->text, "Version No 1.4.2");
}

TEST(RotatorTest, SpinsAndHandsItsAngleToTheNextSpinner) {
  // The angle is static, so one left by an earlier spinner would shift both results below.
  Rotator::CurrentRotation = {};
  {
    // This engine is destroyed at the end of the block, leaving the static angle as the only link
    // to the second spinner.
    Headless h;
    Node* n = h.engine().create_node("Spinner");
    auto* r = n->add_component<Rotator>();
    r->axis = {0, 0, 1};
    r->speed = 100;
    // A frame of zero length starts the component without turning it, so the following advance
    // accounts for the whole angle.
    h.step(0.0);
    h.advance(4.0);  // 400 degrees: wraps to 40
    EXPECT_NEAR(n->rotation(), 40.0f, 0.5f);
    EXPECT_NEAR(Rotator::CurrentRotation.z, 40.0f, 0.5f);
  }
  Headless h;
  Node* next = h.engine().create_node("Spinner");
  auto* r = next->add_component<Rotator>();
  r->axis = {0, 0, 1};
  r->speed = 100;
  h.step(0.0);
  h.step(0.1);
  // The 40 degrees taken over plus 100 * 0.1 = 10 give 50; a spinner that started afresh would
  // stand at 10.
  EXPECT_NEAR(next->rotation(), 50.0f, 0.5f);
}

}  // namespace
}  // namespace Varnelo::Utils

#include "ui/overlay_builders.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Utils {
namespace {

TEST(StyledButtonTest, WearsTheStyleColoursAndDimsWhenPressed) {
  Headless h;
  Node* root = h.engine().create_node("Root");
  root->stretch();
  // The image is given no colour of its own, so whatever the checks find on it was put there by
  // the button's tint.
  const auto button = [&](const char* name, engine::Color base) {
    Node* n = root->add_child(name);
    n->place({0, 0}, {300, 120});
    n->add_component<engine::Image>();
    auto* b = n->add_component<engine::Button>();
    SetButtonColors(b, base);
    return b;
  };
  engine::Button* primary = button("Yes", UiStyle::Current().primary);
  engine::Button* secondary = button("No", UiStyle::Current().secondary);
  h.step();
  const UiStyle& s = UiStyle::Current();
  auto* image = primary->node().get_component<engine::Image>();
  EXPECT_EQ(image->color, s.primary);
  EXPECT_EQ(secondary->node().get_component<engine::Image>()->color, s.secondary);
  primary->set_interactable(false);
  h.advance(0.2);
  // Comparing channel sums asks only for a darker colour than the style's, not for an exact
  // disabled shade.
  EXPECT_LT(image->color.r + image->color.g + image->color.b, s.primary.r + s.primary.g + s.primary.b);
}

// Half an em per code point, so that the cases can be worked out by hand.
struct EvenLinesFixture : ::testing::Test {
  // The line-width function is shared by the whole process, so TearDown must clear it or later
  // tests would measure with this rule.
  void SetUp() override {
    engine::TextMetrics::set_line_width([](std::string_view utf8, const engine::TextMetrics::LineFont& font) {
      return static_cast<float>(engine::TextMetrics::code_points(utf8)) * font.font_size * 0.5f;
    });
  }
  void TearDown() override { engine::TextMetrics::set_line_width({}); }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Empty lines are kept: the rest after the last break is added even when it is empty, so ""
    // gives one line and "a\n" gives two.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(text.substr(start, end - start));
    out.push_back(text.substr(start));
    return out;
  }
};

TEST_F(EvenLinesFixture, ShareTheWordsOutWithoutALoneLastWord) {
  // 20 units a character at size 40; 800 holds 40 characters, so greedy lines end on "prize."
  const std::string wallet = "Your wallet is currently empty. You will see your balance increase if you win a prize.";
  // The line counts follow from the widths. The wallet text has 86 characters, or 1720 units: too
  // long for two lines of 800, so three, but within two lines of 1100. The lobby question takes
  // 780 of its 790 units.
  const struct {
    std::string text;
    float width;
    std::size_t lines;
  } cases[] = {
      {wallet, 800, 3},
      {wallet, 1100, 2},
      {"The wallet is under construction and will be made available to all users soon.", 700, 3},
      {"First paragraph of some words here\nand a second one that is long enough to wrap", 500, 4},
      // Fits, but so tightly that another scale would wrap off its last word: two even lines.
      {"Do you really want to leave this lobby?", 790, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string even = BalancedLines(c.text, 40, false, c.width);
    const std::vector<std::string> lines = Lines(even);
    // Must be fatal: with no lines at all, shortest would keep its npos start value and doubling
    // it below would wrap round.
    ASSERT_EQ(lines.size(), c.lines) << even;
    std::string joined;
    std::size_t shortest = std::string::npos, longest = 0;
    for (const std::string& line : lines) {
      EXPECT_LE(engine::TextMetrics::line_width(line, 40, false), c.width) << line;
      shortest = std::min(shortest, line.size());
      longest = std::max(longest, line.size());
      joined += (joined.empty() ? "" : " ") + line;
    }
    std::string words = c.text;
    // A paragraph break in the source becomes a space too, because joined puts a space at every
    // break whatever its origin.
    std::replace(words.begin(), words.end(), '\n', ' ');
    EXPECT_EQ(joined, words) << "no word lost, moved or split";
    // A lone last word fails this: "prize." has 6 characters, and 12 is less than a full line of
    // 40.
    EXPECT_GE(shortest * 2, longest) << even;
  }
}

TEST_F(EvenLinesFixture, LeavesWhatNeedsNoBreakingAsItWas) {
  // The Japanese text is 22 characters, 440 units, so it is wider than 400 and still stays whole,
  // having no space to break at.
  for (const std::string text : {"Fits on one line", "日本語のテキストはスペースがないのでそのまま", "", "Two\nlines"})
    EXPECT_EQ(BalancedLines(text, 40, false, 400), text);
  EXPECT_EQ(BalancedLines("No width to break in at all", 40, false, 0), "No width to break in at all");
}

}  // namespace
}  // namespace Varnelo::Utils
