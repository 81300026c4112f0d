/*
 * Drives the message dialog through the hub on a manual clock. A test raises a request on the hub,
 * the handler makes its dialog box at the first one and reuses it for later ones, and the test
 * reads the box's texts, buttons and colours. Buttons are tapped at their place on the screen, so
 * tests let the opening animation settle first. Actions write their names into a shared list,
 * which shows which of them ran and in what order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/text_metrics.hpp"
#include "session/game_events.hpp"
#include "ui/message_dialog.hpp"
#include "ui/overlay_builders.hpp"
#include "ui/ui_style.hpp"

namespace Varnelo::Utils {
namespace {

using engine::Headless;

struct DialogFixture : ::testing::Test {
  Headless h;
  GameEvents* hub = nullptr;
  MessageDialogHandler* handler = nullptr;
  std::vector<std::string> calls;

  void SetUp() override {
    hub = h.engine().create_node("Hub")->add_component<GameEvents>();
    handler = AddMessageDialogHandler(h.engine());
    h.step();
  }
  // Asks the handler every time, since the box does not exist until the first message.
  MessageDialogBox* dialog() { return handler->Dialog(); }
  // Taps the button's position instead of calling press(), so the input has to find the button as
  // a player's touch would.
  void click(engine::Button* b) {
    const engine::Vec2 p = b->node().world_position();
    h.tap(p);
  }
};

TEST_F(DialogFixture, ErrorDialogIsMadeOnFirstUseWithOneButton) {
  // Nothing is built in advance: the box appears with the first request.
  EXPECT_EQ(dialog(), nullptr);
  hub->ShowMessageDialog("Something failed (KRT-003)");
  ASSERT_NE(dialog(), nullptr);
  EXPECT_EQ(dialog()->TitleText->text, "ERROR!");
  EXPECT_EQ(dialog()->MessageText->text, "Something failed (KRT-003)");
  EXPECT_TRUE(dialog()->SingleBTN->active_self());
  EXPECT_FALSE(dialog()->DoubleBTN->active_self());
  EXPECT_TRUE(dialog()->node().active_self());
}

// A message one box and a word long shares its words over two even lines instead of leaving
// the last word alone; the words are all there, in order.
TEST_F(DialogFixture, ALongMessageBreaksIntoEvenLines) {
  // Shown only to read the width of the text box and the font size that the message below is
  // measured with.
  hub->ShowMessageDialog("first");
  const float box = dialog()->MessageText->node().size().x;
  const float size = dialog()->MessageText->font_size;
  // Four-letter words until one more would pass the box, then one more.
  std::string message;
  while (engine::TextMetrics::line_width(message + " word", size, false) <= box) message += message.empty() ? "word" : " word";
  // The loop stopped where another four-letter word no longer fits, so this one runs over.
  message += " last";
  hub->ShowMessageDialog(message);
  const std::string shown = dialog()->MessageText->text;
  const std::size_t cut = shown.find('\n');
  ASSERT_NE(cut, std::string::npos) << shown;
  EXPECT_EQ(shown.find('\n', cut + 1), std::string::npos) << "two lines: " << shown;
  const std::string first = shown.substr(0, cut), second = shown.substr(cut + 1);
  // n four-letter words take 5n - 1 characters. Ten words split five and five, 24 against 24;
  // eleven split six and five, 29 against 24, the allowed difference of 5.
  EXPECT_LE(std::abs(static_cast<int>(first.size()) - static_cast<int>(second.size())), 5) << shown;  // a word apart
  // The line break takes the place of one space, so putting the space back must give the message
  // again.
  EXPECT_EQ(first + " " + second, message);
}

TEST_F(DialogFixture, AnimatesInAndOutOnItsTimings) {
  hub->ShowMessageDialog("m");
  MessageDialogBox* d = dialog();
  h.step();
  h.advance(0.25);
  // The shade has reached its full 0.9 after a quarter second, while the panel is still growing.
  EXPECT_NEAR(d->_bgOverlay->group_opacity(), 0.9f, 1e-3);
  EXPECT_GT(d->_mainPanel->scale().x, 0.9f);  // out-back passes 1 on its way in
  // 0.51 s in total: the overshoot is over and the scale rests at exactly 1.
  h.advance(0.26);
  EXPECT_FLOAT_EQ(d->_mainPanel->scale().x, 1.0f);

  click(d->CloseBTN);
  h.advance(0.2);
  // 0.2 s after the tap the box is still closing; it goes inactive by 0.5 s.
  EXPECT_TRUE(d->node().active_self());
  h.advance(0.3);
  EXPECT_FALSE(d->node().active_self());
  EXPECT_FALSE(d->_bgOverlay->active_self());
  EXPECT_FALSE(d->_mainPanel->active_self());
  // Back at scale 0, from where the next opening grows.
  EXPECT_FLOAT_EQ(d->_mainPanel->scale().x, 0.0f);
}

TEST_F(DialogFixture, YesRunsItsActionAndCloses) {
  hub->ShowMessageDialogWithAction("Leave the lobby?", "LEAVE", [&] { calls.push_back("yes"); },
                                   [&] { calls.push_back("no"); });
  MessageDialogBox* d = dialog();
  EXPECT_EQ(d->TitleText->text, "LEAVE");
  EXPECT_TRUE(d->DoubleBTN->active_self());
  EXPECT_FALSE(d->SingleBTN->active_self());
  h.advance(0.6);
  click(d->YesBTN);
  // Checked before the clock moves on: the action runs at the tap, not after the closing
  // animation.
  EXPECT_EQ(calls, (std::vector<std::string>{"yes"}));
  h.advance(0.6);
  EXPECT_FALSE(d->node().active_self());
}

TEST_F(DialogFixture, NoWithoutActionJustCloses) {
  // The empty braces give NO no action, so its button must close the box without calling one.
  hub->ShowMessageDialogWithAction("Sure?", "", [&] { calls.push_back("yes"); }, {});
  h.advance(0.6);
  click(dialog()->NoBTN);
  h.advance(0.6);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(dialog()->node().active_self());
}

TEST_F(DialogFixture, ASecondRequestReusesTheDialogAndReplacesItsButtons) {
  hub->ShowMessageDialogWithAction("first", "A", [&] { calls.push_back("first yes"); },
                                   [&] { calls.push_back("first no"); });
  MessageDialogBox* first = dialog();
  // The second request arrives while the first is still opening.
  h.advance(0.1);
  hub->ShowMessageDialogWithAction("second", "B", [&] { calls.push_back("second yes"); }, {});
  EXPECT_EQ(dialog(), first);
  EXPECT_EQ(first->MessageText->text, "second");
  h.advance(0.6);
  click(first->NoBTN);
  h.advance(0.6);
  // NO of the first question would have added "first no". An empty list shows that its action was
  // dropped, although the second question gave none to replace it.
  EXPECT_TRUE(calls.empty());

  // An error after a question shows the single button again.
  hub->ShowMessageDialog("oops");
  EXPECT_EQ(dialog(), first);
  EXPECT_EQ(first->TitleText->text, "ERROR!");
  EXPECT_TRUE(first->SingleBTN->active_self());
  EXPECT_FALSE(first->DoubleBTN->active_self());
  h.advance(0.6);
  // Still open after 0.6 s, so nothing left over from the earlier close switches it off.
  EXPECT_TRUE(first->node().active_self());
}

// Delete account and the like: YES (its plate, its tint and the accent) in the danger colour;
// the next plain question on the reused dialog is back in the primary colour.
TEST_F(DialogFixture, ADestructiveQuestionHasItsYesInTheDangerColourUntilTheNextQuestion) {
  const UiStyle& style = UiStyle::Current();
  // If the theme used one colour for both, the checks below could not tell them apart.
  ASSERT_NE(style.danger, style.primary);
  auto yesColour = [&] { return dialog()->YesBTN->get_component<engine::Image>()->color; };
  auto accentColour = [&] { return dialog()->node().find_child("Body")->find_child("Accent")->get_component<engine::Image>()->color; };

  hub->ShowDestructiveDialogWithAction("Your account will be deleted.", "DELETE", [&] { calls.push_back("yes"); });
  ASSERT_NE(dialog(), nullptr);
  // The mark for a destructive question does not outlast its request; otherwise the next plain one
  // would turn out in the danger colour too.
  EXPECT_FALSE(hub->DialogIsDestructive());
  EXPECT_EQ(yesColour(), style.danger);
  // The plate's colour and the button's state colours are separate values, so both are checked,
  // here and after the plain question.
  EXPECT_EQ(dialog()->YesBTN->colors.normal, style.danger);
  EXPECT_EQ(accentColour(), style.danger);
  // Only YES carries the warning.
  EXPECT_NE(dialog()->NoBTN->get_component<engine::Image>()->color, style.danger);
  h.advance(0.6);
  click(dialog()->YesBTN);
  EXPECT_EQ(calls, (std::vector<std::string>{"yes"}));
  h.advance(0.6);

  hub->ShowMessageDialogWithAction("Leave the lobby?", "LEAVE", [] {});
  EXPECT_EQ(yesColour(), style.primary);
  EXPECT_EQ(dialog()->YesBTN->colors.normal, style.primary);
  EXPECT_EQ(accentColour(), style.primary);
}

// With no hub to listen to, the handler must get through its first step, and a direct call must
// still build and fill the box.
TEST(DialogWithoutHub, HandlerStartsQuietly) {
  Headless h;
  auto* handler = AddMessageDialogHandler(h.engine());
  h.step();
  handler->OnShowMessageDialog("direct");
  ASSERT_NE(handler->Dialog(), nullptr);
  EXPECT_EQ(handler->Dialog()->MessageText->text, "direct");
}

}  // namespace
}  // namespace Varnelo::Utils
