// A text element bound to a key: filled when it becomes active, refreshed on new tables,
// retried until the first table is there.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/drawables.hpp"
#include "localization/localized_text_ui.hpp"
#include "localization_fixture.hpp"

namespace test_support {
namespace {

using Varnelo::Localization::LocalizedTextUI;

// Watches what a label writes into the engine::Text beside it: on becoming active, when a new
// table is installed, and by retrying while there is no table yet. Label builds such a node, and
// the tests then change the tables underneath it. A label that is not active takes no part until
// it is shown.
class LocalizedTextTest : public LocalizationTest {
 protected:
  LocalizedTextUI* Label(const std::string& key, bool active = true, engine::Text** text = nullptr) {
    engine::Node* node = h.engine().create_node("Label");
    // Kept inactive until the key and the layout text are set, because the key is used on
    // activation.
    node->set_active(false);
    auto* t = node->add_component<engine::Text>();
    t->text = "layout text";
    if (text) *text = t;
    auto* ui = node->add_component<LocalizedTextUI>();
    ui->key = key;
    node->set_active(active);
    return ui;
  }
};

TEST_F(LocalizedTextTest, ActiveBeforeAnyTableFillsWithinTheRetryOfTheFirstInstall) {
  auto* sys = Create();
  auto* label = Label("hello");
  // An active label without a table is blanked, so the layout text does not show.
  EXPECT_EQ(label->text()->text, "");
  double installedAt = -1;
  ASSERT_TRUE(h.run_until([&] {
    // Noted in the first check that finds a table, so the wait is measured from the install and
    // not from the label's start.
    if (installedAt < 0 && sys->IsDataInitialized()) installedAt = h.engine().time().time;
    return label->text()->text == "Hello";
  }, 1.0));
  ASSERT_GE(installedAt, 0);
  EXPECT_LE(h.engine().time().time - installedAt, LocalizedTextUI::kRetrySeconds + 1e-6);
}

TEST_F(LocalizedTextTest, NewTableRefreshesActiveLabelsAndInactiveOnesWhenShown) {
  Remember(7, "en", R"({"hello":"Hi"})", 5, 3);
  auto* sys = Start(Identity(7, "en", 5, 3));
  auto* shown = Label("hello");
  engine::Text* hiddenText = nullptr;
  auto* hidden = Label("hello", false, &hiddenText);
  EXPECT_EQ(shown->text()->text, "Hi");
  sys->UpdateLocalizationData("de_DE");
  server.Flush();
  EXPECT_EQ(shown->text()->text, "Hallo");
  EXPECT_EQ(hiddenText->text, "layout text");
  hidden->node().set_active(true);
  EXPECT_EQ(hidden->text()->text, "Hallo");
}

TEST_F(LocalizedTextTest, StyleAndPlaceholders) {
  Remember(7, "en", R"({"count":"{{playerCount}} players","plain":"Ready"})", 5, 3);
  Start(Identity(7, "en", 5, 3));
  struct Case {
    const char* key;
    bool allCaps, preserve;
    const char* shown;
  };
  // The stored text has {{playerCount}}: PreserveParams strips the braces and leaves playerCount.
  // AllCaps only sets the text's uppercase flag, the characters stay "Ready". With an empty key
  // the layout text is left alone.
  for (const Case& c : {Case{"count", false, false, "{{playerCount}} players"},
                        Case{"count", false, true, "playerCount players"},
                        Case{"plain", true, false, "Ready"},
                        Case{"", false, false, "layout text"}}) {
    SCOPED_TRACE(c.key);
    engine::Node* node = h.engine().create_node("Label");
    node->set_active(false);
    auto* text = node->add_component<engine::Text>();
    text->text = "layout text";
    auto* ui = node->add_component<LocalizedTextUI>();
    ui->key = c.key;
    ui->AllCaps = c.allCaps;
    ui->PreserveParams = c.preserve;
    node->set_active(true);
    EXPECT_EQ(text->text, c.shown);
    EXPECT_EQ(text->uppercase, c.allCaps);
  }
}

}  // namespace
}  // namespace test_support
