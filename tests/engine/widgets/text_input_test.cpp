/*
 * Drives a one-line text field through a headless engine with injected taps, text and keys, and
 * checks its text, caret, placeholder and events. The fixture builds the field from nodes and
 * wires it to a label, a placeholder and a caret, while listeners log the value-changed, submit
 * and end-edit strings in order. A test has to tap the field before typing, because an unfocused
 * field ignores text. Input is followed by a frame step before the results are read.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/text_input.hpp"

namespace engine {
namespace {

struct TextInputFixture : ::testing::Test {
  // Declared before the engine: shutting it down ends the edit, which reports to these.
  std::vector<std::string> changes, submits, ends;
  Headless h;
  // Plain pointers filled in by SetUp; nothing in the fixture deletes them.
  Node* field = nullptr;
  TextInput* input = nullptr;
  Text* label = nullptr;
  Text* placeholder = nullptr;

  void SetUp() override {
    field = h.engine().create_node("Field");
    field->place({0, 0}, {600, 100});
    field->add_component<Image>();
    Node* text_node = field->add_child("Text");
    text_node->stretch();
    label = text_node->add_component<Text>();
    Node* ph = field->add_child("Placeholder");
    ph->stretch();
    placeholder = ph->add_component<Text>();
    placeholder->text = "Enter a name";
    Node* caret = field->add_child("Caret");
    caret->place({0, 0}, {4, 60});
    input = field->add_component<TextInput>();
    input->text_component = label;
    input->placeholder = placeholder;
    input->caret = caret;
    input->on_value_changed.add_listener([this](const std::string& s) { changes.push_back(s); });
    input->on_submit.add_listener([this](const std::string& s) { submits.push_back(s); });
    input->on_end_edit.add_listener([this](const std::string& s) { ends.push_back(s); });
    h.step();
  }
  // Like key(), steps one frame after injecting, so the expectations that follow see the input
  // already handled.
  void type(const std::string& s) {
    h.text(s);
    h.step();
  }
  void key(Key k) {
    h.key(k);
    h.step();
  }
};

TEST_F(TextInputFixture, IgnoresTypingUntilClicked) {
  type("abc");
  EXPECT_EQ(input->text(), "");
  EXPECT_TRUE(placeholder->node().active_self());
  h.tap({0, 0});
  EXPECT_TRUE(input->focused());
  type("abc");
  EXPECT_EQ(input->text(), "abc");
  EXPECT_EQ(label->text, "abc");
  EXPECT_FALSE(placeholder->node().active_self());
  // One entry for three letters: a typed string is reported once as a whole, and the text typed
  // before the tap reported nothing.
  EXPECT_EQ(changes, (std::vector<std::string>{"abc"}));
}

TEST_F(TextInputFixture, EditsAtTheCaret) {
  h.tap({0, 0});
  type("h\xC3\xA9llo");  // a two-byte character in the middle
  key(Key::Backspace);
  EXPECT_EQ(input->text(), "h\xC3\xA9ll");
  key(Key::Left);
  key(Key::Left);
  // The caret went from 4 to 2, just after the é, so this removes both of its bytes at once and
  // leaves the caret at 1.
  key(Key::Backspace);
  EXPECT_EQ(input->text(), "hll");
  EXPECT_EQ(input->caret_position(), 1u);
  type("e");
  EXPECT_EQ(input->text(), "hell");
  key(Key::Home);
  key(Key::Delete);
  EXPECT_EQ(input->text(), "ell");
  key(Key::End);
  type("o\n\t");  // control characters never enter a one-line field
  EXPECT_EQ(input->text(), "ello");
  key(Key::Home);
  key(Key::Backspace);  // nothing before the caret
  EXPECT_EQ(input->text(), "ello");
}

TEST_F(TextInputFixture, CharacterLimitCutsTyping) {
  input->character_limit = 4;
  h.tap({0, 0});
  type("ab");
  // The limit counts characters, not bytes: "ab" leaves room for two, so both é fit (six bytes in
  // all) and "xyz" is dropped.
  type("\xC3\xA9\xC3\xA9xyz");
  EXPECT_EQ(input->text(), "ab\xC3\xA9\xC3\xA9");
  type("q");
  EXPECT_EQ(input->text(), "ab\xC3\xA9\xC3\xA9");
}

TEST_F(TextInputFixture, ReturnSubmitsAndAClickElsewhereEndsEditing) {
  h.tap({0, 0});
  type("Sam");
  key(Key::Return);
  EXPECT_EQ(submits, (std::vector<std::string>{"Sam"}));
  EXPECT_FALSE(input->focused());
  EXPECT_EQ(ends.size(), 1u);
  h.tap({0, 0});
  // Expecting "Sam!" also checks that refocusing keeps the old text and that typing continues
  // after it.
  type("!");
  h.tap({0, 700});
  EXPECT_FALSE(input->focused());
  EXPECT_EQ(ends, (std::vector<std::string>{"Sam", "Sam!"}));
  type("more");
  EXPECT_EQ(input->text(), "Sam!");
}

TEST_F(TextInputFixture, CaretShowsOnlyWhileFocusedAndBlinks) {
  Node* caret = input->caret;
  EXPECT_FALSE(caret->active_self());
  h.tap({0, 0});
  EXPECT_TRUE(caret->active_self());
  // Taken while the text is still empty, so the four letters must push the caret to the right of
  // it.
  const float before = caret->anchored_position().x;
  type("abcd");
  EXPECT_GT(caret->anchored_position().x, before);
  // The two samples, 0.6 s and then 1.1 s after typing, land in opposite phases of the blink.
  h.advance(0.6);
  EXPECT_FALSE(caret->active_self());
  h.advance(0.5);
  EXPECT_TRUE(caret->active_self());
}

// The caret stays on the text's line inside the field whatever the field's pivot and anchors
// (a field hung from its top edge once drew its caret below itself).
TEST_F(TextInputFixture, CaretSitsOnTheTextLineForAnyPivot) {
  for (const Vec2 pivot : {Vec2{0.5f, 0.5f}, Vec2{0.5f, 1}, Vec2{0, 0}, Vec2{1, 0.25f}}) {
    field->set_anchors({0.5f, 1}, {0.5f, 1});
    field->set_pivot(pivot);
    field->set_anchored_position({-40, -300});
    // Each pass starts unfocused and empty, so focus and text left by the previous pivot can't
    // satisfy the checks.
    input->deactivate();
    input->set_text_without_notify("");
    // The rectangle is measured from the pivot, so this finds the centre for any pivot: at {0, 0}
    // a 600 by 100 field is tapped 300 right of and 50 above its world position.
    h.tap(field->world_position() + field->rect().min + field->rect().size * 0.5f);
    type("ab");
    ASSERT_TRUE(input->focused());
    const Vec2 caret = input->caret->world_position();
    const Vec2 text = label->node().local_to_world().apply({0, 0});
    EXPECT_NEAR(caret.y, text.y, 0.5f) << "pivot " << pivot.x << "," << pivot.y;
    EXPECT_TRUE(field->contains_world_point(caret)) << "pivot " << pivot.x << "," << pivot.y;
    EXPECT_GT(caret.x, field->world_position().x + field->rect().min.x);
  }
}

}  // namespace
}  // namespace engine
