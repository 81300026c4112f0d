// Text: font choice per run, wrapping, alignment, upper case, and ink on screen.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/console.hpp"
#include "engine/sdl/text_layout.hpp"
#include "engine/widgets/layout.hpp"
#include "engine/widgets/text_input.hpp"
#include "render_fixture.hpp"

namespace test_support {
namespace {

// Pixels of the frame that are not black, and their horizontal extent.
struct Ink {
  int count = 0;
  // Starts inverted, so the first inked pixel sets both ends and an empty frame keeps max_x below
  // min_x.
  int min_x = 1 << 30, max_x = -1;
};

// Scans the whole frame. The channel sum has to exceed 60, which drops the faintest edge pixels: a
// grey of 20 sums to exactly 60 and is ignored, 21 counts.
Ink ink(const OffscreenTarget& t) {
  Ink i;
  for (int y = 0; y < t.height(); ++y)
    for (int x = 0; x < t.width(); ++x) {
      const auto p = t.pixel(x, y);
      if (p[0] + p[1] + p[2] > 60) {
        ++i.count;
        i.min_x = std::min(i.min_x, x);
        i.max_x = std::max(i.max_x, x);
      }
    }
  return i;
}

// Each run's face as family and weight: "game700", "cjk400".
std::vector<std::string> faces(FontSet& fonts, const TextBlock& b) {
  std::vector<std::string> out;
  for (const auto& l : b.lines)
    for (const auto& r : l.runs)
      out.push_back(r.face == kNoFace ? "none" : fonts.face(r.face).family + std::to_string(fonts.face(r.face).weight));
  return out;
}

// Along the middle rows: the right end of the white text and the left end of a red mark.
std::pair<int, int> TextRightAndRedLeft(const OffscreenTarget& t) {
  int text_right = -1, red_left = 1 << 30;
  for (int y = 440; y < 520; ++y)
    for (int x = 0; x < t.width(); ++x) {
      const auto p = t.pixel(x, y);
      if (p[0] > 150 && p[1] < 80 && p[2] < 80) red_left = std::min(red_left, x);
      else if (p[0] + p[1] + p[2] > 300) text_right = std::max(text_right, x);
    }
  return {text_right, red_left};
}

class TextTest : public RenderTest {
 protected:
  // The node comes from node() and is therefore named "n", which a test below uses to look it up
  // again.
  Text* label(const std::string& s, Vec2 size = {1000, 300}) {
    auto* t = node({0, 0}, size)->add_component<Text>();
    t->text = s;
    t->font_size = 60;
    return t;
  }
  // Used for direct layout calls. Drawing goes through the renderer's own font set, so a setting
  // changed there does not reach this one.
  FontSet fonts;
};

TEST_F(TextTest, RunsGoToTheFaceOfTheirWeightAndScript) {
  struct Case {
    const char* text;
    int weight;
    bool bold;
    std::vector<std::string> faces;
  };
  using V = std::vector<std::string>;
  const Case cases[] = {
      {"Привет Ωμέγα", 0, false, V{"game400"}},
      {"Ab", 0, true, V{"game700"}},
      {"Ab", 800, false, V{"game800"}},
      {"Ab", 900, false, V{"game800"}},  // the heaviest there is
      {"Ab", 300, false, V{"game400"}},  // nothing lighter: the next heavier
      {"Ab", 450, false, V{"game500"}},
      {"日本語", 0, false, V{"cjk400"}},
      // A Japanese heading stays bold: the CJK face of the same weight, or the nearest heavier.
      {"日本語", 0, true, V{"cjk700"}},
      {"日本語", 600, false, V{"cjk700"}},
      {"日本語", 500, false, V{"cjk400"}},
      {"Score 日本 ok", 700, false, V{"game700", "cjk700", "game700"}},
      {"a \uE87D b", 700, false, V{"game700", "icons400", "game700"}},
  };
  for (const Case& c : cases) {
    TextStyle style;
    style.pixel_size = 30;
    style.weight = c.weight;
    style.bold = c.bold;
    EXPECT_EQ(faces(fonts, layout_text(fonts, c.text, style)), c.faces) << c.text << " at " << c.weight;
  }
}

// The scratch tables below stand in for a machine where a package is missing.
TEST(FontSet, AMissingFaceIsNamedWithItsPackageAndTheNextWeightDrawsInstead) {
  std::vector<std::string> warnings;
  Console::set_sink([&](ConsoleLevel, const std::string& line) { warnings.push_back(line); });
  std::vector<SystemFace> table(std::begin(system_paths::kFaces), std::end(system_paths::kFaces));
  for (auto& f : table)
    if (f.file.path == std::string(system_paths::kGameFaceBold.path) ||
        f.file.path == std::string(system_paths::kCjkFaceBold.path))
      f.file.path = f.family == std::string("cjk") ? "/nonexistent/fonts-test/cjk-bold.ttc"
                                                  : "/nonexistent/fonts-test/game-bold.otf";
  FontSet fonts(table);
  TextStyle style;
  style.pixel_size = 30;
  style.bold = true;
  EXPECT_EQ(faces(fonts, layout_text(fonts, "Go 日本", style)), (std::vector<std::string>{"game800", "cjk400"}));
  Console::set_sink({});
  auto told = [&](const std::string& part) {
    return std::count_if(warnings.begin(), warnings.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_EQ(told("/nonexistent/fonts-test/game-bold.otf: install the Debian package fonts-inter"), 1);
  EXPECT_EQ(told("/nonexistent/fonts-test/cjk-bold.ttc: install the Debian package fonts-noto-cjk"), 1);

  // Without any game face the CJK face draws Latin too; without either, nothing is drawn.
  FontSet cjk_only({{"cjk", 400, system_paths::kCjkFaceRegular}, {"game", 400, {"x", "/nonexistent/fonts-test/g.otf", "p"}}});
  EXPECT_EQ(faces(cjk_only, layout_text(cjk_only, "Go", style)), std::vector<std::string>{"cjk400"});
  FontSet none({{"game", 400, {"x", "/nonexistent/fonts-test/g.otf", "p"}}});
  const auto block = layout_text(none, "hello", style);
  EXPECT_EQ(block.width, 0);
  EXPECT_EQ(render_text(none, block, style), nullptr);
}

TEST_F(TextTest, AJapaneseBoldRunIsDrawnWithTheBoldFace) {
  Text* t = label("日本語の見出し");
  draw();
  const int regular = ink(target).count;
  t->bold = true;
  draw();
  const int bold = ink(target).count;
  ASSERT_GT(regular, 200);
  // The bold CJK face's strokes are visibly heavier, not the regular face again.
  EXPECT_GT(bold, regular * 6 / 5) << regular << " regular, " << bold << " bold";
}

// The game face's digits differ in width; a ticking clock must not shift its text sideways.
TEST_F(TextTest, DigitsTakeOneWidthSoAClockStaysPut) {
  TextStyle style;
  style.pixel_size = 60;
  style.bold = true;
  const int width = layout_text(fonts, "00:00", style).width;
  for (const char* time : {"11:11", "01:17", "88:88", "10:47"})
    EXPECT_EQ(layout_text(fonts, time, style).width, width) << time;
  EXPECT_LT(layout_text(fonts, "ill", style).width, layout_text(fonts, "www", style).width) << "letters keep their own";
  // A narrow digit sits in the middle of its place.
  label("1");
  draw();
  const Ink one = ink(target);
  ASSERT_GT(one.count, 0);
  EXPECT_NEAR((one.min_x + one.max_x) / 2.0, 270, 4);
}

TEST_F(TextTest, AnIconGlyphLeavesInk) {
  label("\uE87D");
  draw();
  EXPECT_GT(ink(target).count, 300);
}

TEST_F(TextTest, CyrillicTextLeavesInk) {
  label("Привет, мир");
  draw();
  EXPECT_GT(ink(target).count, 200);
}

TEST_F(TextTest, JapaneseTextIsDrawnWithTheFallbackNotBoxes) {
  label("日本語のテキスト");
  draw();
  const auto with_fallback = target.snapshot();
  EXPECT_GT(ink(target).count, 200);

  // Without the fallback the main face draws its missing-glyph boxes: a different picture.
  target.renderer().fonts().set_fallback_enabled(false);
  // The fallback switch alone might leave the cached picture of the old string in use. The
  // trailing space changes the string without adding visible ink.
  engine().find("n")->get_component<Text>()->text = "日本語のテキスト ";  // a new cache entry
  draw();
  const auto boxes = target.snapshot();
  ASSERT_EQ(with_fallback->rgba.size(), boxes->rgba.size());
  std::size_t differing = 0;
  // Steps over whole RGBA pixels and compares their red bytes, so each changed pixel counts at
  // most once.
  for (std::size_t i = 0; i < boxes->rgba.size(); i += 4)
    if (boxes->rgba[i] != with_fallback->rgba[i]) ++differing;
  EXPECT_GT(differing, 500u);
}

TEST_F(TextTest, MixedScriptsShareOneBaseline) {
  TextStyle style;
  style.pixel_size = 40;
  const auto block = layout_text(fonts, "Ab日本", style);
  ASSERT_EQ(block.lines.size(), 1u);
  TTF_Font* main = fonts.font(fonts.pick("game", 400, 40), 40);
  TTF_Font* cjk = fonts.font(fonts.pick("cjk", 400, 40), 40);
  EXPECT_EQ(block.lines[0].ascent, std::max(TTF_FontAscent(main), TTF_FontAscent(cjk)));
  EXPECT_GT(block.lines[0].runs[1].x, 0);
  EXPECT_EQ(block.lines[0].runs[1].x, block.lines[0].runs[0].width);
}

TEST_F(TextTest, WrapsAtTheBoxWidth) {
  TextStyle style;
  style.pixel_size = 30;
  style.max_width = 200;
  const auto wrapped = layout_text(fonts, "one two three four five six", style);
  EXPECT_GT(wrapped.lines.size(), 1u);
  for (const auto& l : wrapped.lines) EXPECT_LE(l.width, 200);
  // CJK breaks between characters; an over-long word breaks between letters.
  EXPECT_GT(layout_text(fonts, "日本語のテキストです日本語のテキストです", style).lines.size(), 1u);
  EXPECT_GT(layout_text(fonts, "Supercalifragilisticexpialidocious", style).lines.size(), 1u);
  // max_width is still 200, but without wrapping it no longer breaks lines. An explicit newline
  // still does.
  style.wrap = false;
  EXPECT_EQ(layout_text(fonts, "one two three four five six", style).lines.size(), 1u);
  EXPECT_EQ(layout_text(fonts, "one\ntwo", style).lines.size(), 2u);
}

TEST_F(TextTest, UpperCaseStyleCoversLatinCyrillicAndGreek) {
  // The mapping is one code point to one: ß stays because its usual capital form is two letters.
  // Final ς becomes Σ, ё is covered although it lies outside the main а to я range, and characters
  // without case pass through.
  EXPECT_EQ(u32_to_utf8(to_upper(utf8_to_u32("straße ñ привет ёж αβγ ς 日本"))), "STRAßE Ñ ПРИВЕТ ЁЖ ΑΒΓ Σ 日本");
  TextStyle style;
  style.pixel_size = 30;
  style.uppercase = true;
  EXPECT_EQ(layout_text(fonts, "abc", style).lines[0].runs[0].utf8, "ABC");
}

TEST_F(TextTest, MalformedUtf8BecomesReplacementCharacters) {
  // The literal is split because "\xffb" would be read as one longer hex escape. 0xFF can never
  // occur in UTF-8, so it gives one replacement and decoding resumes at the next byte.
  EXPECT_EQ(utf8_to_u32("a\xff" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
  // The first two bytes of a three-byte character yield one replacement each, not one for the
  // pair.
  EXPECT_EQ(utf8_to_u32("\xe6\x97"), (std::u32string{0xFFFD, 0xFFFD}));  // cut short
  label("ok \xc3");
  draw();  // no crash, and the readable part is drawn
  EXPECT_GT(ink(target).count, 50);
}

TEST_F(TextTest, AlignmentPlacesTheInk) {
  struct Case {
    HAlign align;
    bool left_half, right_half;
  };
  for (const Case c : {Case{HAlign::Left, true, false}, Case{HAlign::Right, false, true}, Case{HAlign::Center, true, true}}) {
    Headless fresh;
    OffscreenTarget out(540, 960);
    Node* n = fresh.engine().create_node("t");
    n->place({0, 0}, {1000, 200});
    auto* t = n->add_component<Text>();
    t->text = "Hi";
    t->align = c.align;
    // The box spans pixels 20 to 520, with its middle at 270. The short word fits in either half,
    // so only the centred case has ink on both sides.
    out.render(fresh.engine());
    const Ink i = ink(out);
    // Without ink the extents keep their starting values and the comparisons below would say
    // nothing about alignment.
    ASSERT_GT(i.count, 0);
    EXPECT_EQ(i.min_x < 270, c.left_half) << static_cast<int>(c.align);
    EXPECT_EQ(i.max_x > 270, c.right_half) << static_cast<int>(c.align);
  }
}

TEST_F(TextTest, ColourAndOpacityTintTheText) {
  Text* t = label("████");  // full blocks: solid ink to sample
  t->color = Color{0, 1, 0, 1};
  draw();
  const Ink i = ink(target);
  ASSERT_GT(i.count, 0);
  // Keeps the greenest pixel of the middle row, because edges and gaps between blocks may be
  // dimmer. Red 0 next to green 255 then shows a full tint with no white left over.
  Rgba brightest{0, 0, 0, 0};
  for (int x = i.min_x; x <= i.max_x; ++x) {
    const auto p = target.pixel(x, 480);
    if (p[1] > brightest[1]) brightest = p;
  }
  EXPECT_EQ(brightest[0], 0);
  EXPECT_EQ(brightest[1], 255);
  t->node().set_group_opacity(0.5f);
  draw();
  // The extents from the first frame still apply, since opacity does not move the text. Green at
  // half opacity over black is 128.
  EXPECT_TRUE(near(target.pixel((i.min_x + i.max_x) / 2, 480), {0, 128, 0, 255}, 4))
      << str(target.pixel((i.min_x + i.max_x) / 2, 480));
}

TEST_F(TextTest, RepeatedFramesReuseTheRenderedText) {
  label("Cached");
  draw();
  // The counter is per frame: one render when the text first appears, none when the next frame
  // finds it cached.
  EXPECT_EQ(target.renderer().stats().text_renders, 1);
  draw();
  EXPECT_EQ(target.renderer().stats().text_renders, 0);
}

// Sizes that animate open many fonts and the oldest go to make room: never one that is still
// being asked for (a text laid out with it then crashed once its icon size opened another).
TEST(FontSet, FontsStillInUseAreNotClosedToMakeRoom) {
  FontSet fonts;
  const Face regular = fonts.pick("game", 400, 20);
  TTF_Font* kept = fonts.font(regular, 20);
  ASSERT_NE(kept, nullptr);
  // Marked, so that a closed and reopened font would show as a different one.
  TTF_SetFontStyle(kept, TTF_STYLE_ITALIC);
  for (int size = 21; size < 221; ++size) {
    ASSERT_EQ(TTF_GetFontStyle(fonts.font(regular, 20)), TTF_STYLE_ITALIC) << "after size " << size;
    ASSERT_NE(fonts.font(regular, size), nullptr);
  }
}

// A focused field's caret meets the end of the drawn text (the rough layout measure of wide
// letters once left it inside the last glyph), for narrow and wide letters alike.
TEST_F(TextTest, TheCaretOfAFocusedFieldMeetsTheDrawnText) {
  for (const char* typed : {"WWWW", "illi", "deu"}) {
    Node* field = node({0, 0}, {900, 120});
    Node* text_node = engine().create_node("Text", field);
    text_node->stretch(30, 0, 30, 0);
    auto* text = text_node->add_component<Text>();
    text->font_size = 60;
    text->align = HAlign::Left;
    Node* caret = engine().create_node("Caret", field);
    caret->place({0, 0}, {4, 60});
    caret->add_component<Image>()->color = Color{1, 0, 0, 1};
    auto* input = field->add_component<TextInput>();
    input->text_component = text;
    input->caret = caret;
    headless.step();
    input->activate();
    input->set_text(typed);
    headless.step();
    draw();
    const auto [text_right, caret_left] = TextRightAndRedLeft(target);
    ASSERT_GT(text_right, 0) << typed;
    ASSERT_LT(caret_left, target.width()) << typed;
    EXPECT_NEAR(caret_left, text_right + 2, 3) << typed;
    field->destroy();
    headless.step();
  }
}

// A row lays its texts out by the widths they are drawn with, in their own weight and case, so a
// heavy capitalised label does not run into what stands beside it.
TEST_F(TextTest, ARowGivesEachTextTheWidthItIsDrawnWith) {
  for (int weight : {400, 800}) {
    Node* row = node({0, 0}, {1000, 100});
    auto* group = row->add_component<HorizontalLayoutGroup>();
    group->spacing = 20;
    group->control_child_width = true;
    Node* text_node = engine().create_node("Label", row);
    auto* text = text_node->add_component<Text>();
    text->text = "next lobby soon";
    text->font_size = 60;
    text->uppercase = true;
    text->weight = weight;
    text->wrap = false;
    text->align = HAlign::Left;
    Node* mark = engine().create_node("Mark", row);
    mark->add_component<Image>()->color = Color{1, 0, 0, 1};
    mark->add_component<LayoutElement>()->preferred_width = 40;
    headless.step();
    draw();
    const auto [text_right, mark_left] = TextRightAndRedLeft(target);
    ASSERT_GT(text_right, 0) << weight;
    const float scale = static_cast<float>(target.width()) / engine().canvas_size().x;
    EXPECT_NEAR(mark_left - text_right, 20 * scale, 4) << "weight " << weight;
    row->destroy();
    headless.step();
  }
}

}  // namespace
}  // namespace test_support
