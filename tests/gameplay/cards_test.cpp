// The card's input and looks: drags that answer or snap back, tools that need counts, the
// double tap's window, keys through the same path, and the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "gameplay/card.hpp"
#include "gameplay/game_stage.hpp"
#include "gameplay/gameplay_back_handler.hpp"
#include "core/json/my_serializer.hpp"
#include "session/user_prefs.hpp"

namespace gameplay_test {
namespace {

using namespace Varnelo;
using Network::Tools;
using nlohmann::json;

TEST(Cards, ADraggedCardTiltsAndTakesTheTintOfItsSide) {
  Playing s;
  Card* card = s.card();
  ASSERT_NE(card, nullptr);
  // Held below the middle, dragged right half a screen width: full TRUE tint, tilted.
  s.h.press(kOnCard);
  s.h.step();
  for (int i = 1; i <= 10; ++i) {
    s.h.move({kOnCard.x + 54.0f * static_cast<float>(i), kOnCard.y});
    s.h.step();
  }
  EXPECT_EQ(card->material().tint, card->trueColor);
  EXPECT_NEAR(card->material().power, 1.0f, 0.02f);
  EXPECT_GT(card->node().rotation(), 5.0f);
  EXPECT_TRUE(card->trueStamp->active_self());
  // Back across to the left: the FALSE side.
  for (int i = 1; i <= 20; ++i) {
    s.h.move({kOnCard.x + 540 - 54.0f * static_cast<float>(i), kOnCard.y});
    s.h.step();
  }
  EXPECT_EQ(card->material().tint, card->falseColor);
  EXPECT_LT(card->node().rotation(), -5.0f);
  s.h.release({kOnCard.x - 540, kOnCard.y});
  s.h.advance(0.4);
  auto answers = s.SentOf("VERIFY_ANSWER");
  ASSERT_EQ(answers.size(), 1u) << "only the direction at the last drag event counts";
  EXPECT_EQ(json::parse(answers[0].data)["answer"], 0);
}

TEST(Cards, ShortSlowDragsSnapBackAndFastOnesAnswer) {
  Playing s;
  Card* card = s.card();
  s.Drag(kOnCard, {200, 0}, 40);  // 200 units in 2/3 s: slow and short
  s.h.advance(0.5);
  EXPECT_TRUE(s.SentOf("VERIFY_ANSWER").empty());
  EXPECT_FALSE(s.handler()->HasPendingAnswer());
  EXPECT_NEAR(card->node().rotation(), 0, 0.5f);
  EXPECT_NEAR(card->material().power, 0, 0.01f);
  s.Drag(kOnCard, {0, 250}, 40);  // vertical, under a fifth of the height, slow
  s.h.advance(0.5);
  EXPECT_TRUE(s.SentOf("TOOL").empty());
  s.Drag(kOnCard, {200, 0}, 4);  // the same distance fast
  s.h.advance(0.4);
  EXPECT_EQ(s.SentOf("VERIFY_ANSWER").size(), 1u);
}

TEST(Cards, ToolsWithoutCountsOrWhileAnotherToolRunsAreNeverSpent) {
  Playing s(Tools{1, 0, 0, 3});  // one FREEZE, no PASS, no SHOW
  s.Drag(kOnCard, {0, 500}, 6);  // PASS with none left: back in place
  s.h.tap(kOnCard);
  s.h.advance(0.2);
  s.h.tap(kOnCard);  // SHOW with none left
  s.h.advance(0.4);
  EXPECT_TRUE(s.SentOf("TOOL").empty());
  s.Drag(kOnCard, {0, -500}, 6);  // FREEZE
  ASSERT_EQ(s.SentOf("TOOL").size(), 1u);
  EXPECT_TRUE(s.card()->freezeColorActive);
  EXPECT_EQ(s.card()->material().tint, s.card()->freezeColor);
  s.h.advance(0.5);
  const float y = s.card()->node().local_position().y;
  s.Drag(kOnCard, {0, -500}, 6);  // a vertical drag while FREEZE runs neither moves nor spends
  EXPECT_EQ(s.SentOf("TOOL").size(), 1u);
  EXPECT_NEAR(s.card()->node().local_position().y, y, 1.0f);
  // A horizontal snap-back keeps the freeze tint (at its frost strength) while it shows.
  s.Drag(kOnCard, {100, 0}, 40);
  s.h.advance(0.4);
  EXPECT_EQ(s.card()->material().tint, s.card()->freezeColor);
  EXPECT_NEAR(s.card()->material().power, s.card()->frostPower, 0.02f);
  // The tint holds about 4.4 s and fades out by 5 s.
  s.h.advance(5.0);
  EXPECT_FALSE(s.card()->freezeColorActive);
  EXPECT_NEAR(s.card()->material().power, 0, 0.01f);
}

// FREEZE and SHOW keep the picture readable while the card can still be answered: a light frost
// or no tint at all, the tool's frame and badge on the card, and the announcing disc gone soon.
TEST(Cards, FreezeAndShowMarkTheCardWithoutCoveringThePicture) {
  {
    Playing s;
    s.RunToServerMs(T0 + 2000);
    s.Drag(kOnCard, {0, -500}, 6);
    s.h.advance(1.2);
    Card* card = s.card();
    EXPECT_LE(card->material().power, 0.35f);
    EXPECT_TRUE(card->frostFrame->active_self());
    EXPECT_TRUE(card->frostBadge->active_self());
    EXPECT_FALSE(card->showFrame->active_self());
    EXPECT_LT(s.ui()->_answerIndicatorAnimator->Opacity(), 0.01f) << "the disc has cleared the picture";
    s.h.advance(4.5);
    EXPECT_FALSE(card->frostFrame->active_self()) << "the frost goes with the freeze";
    EXPECT_FALSE(card->frostBadge->active_self());
  }
  {
    Playing s;
    s.h.tap(kOnCard);
    s.h.advance(0.2);
    s.h.tap(kOnCard);
    s.h.advance(1.2);
    ASSERT_EQ(s.SentOf("TOOL").size(), 1u);
    Card* card = s.card();
    EXPECT_EQ(card->material().power, 0) << "no tint over the picture";
    EXPECT_TRUE(card->showFrame->active_self());
    EXPECT_TRUE(card->showBadge->active_self());
    EXPECT_FALSE(card->frostFrame->active_self());
    EXPECT_LT(s.ui()->_answerIndicatorAnimator->Opacity(), 0.01f);
    s.Drag(kOnCard, {420, 0}, 6);
    s.h.advance(0.5);
    EXPECT_FALSE(card->showFrame->active_self()) << "the answered card loses the mark";
  }
}

TEST(Cards, TheDoubleTapWindowIsOverATenthAndAtMostHalfASecond) {
  struct Case {
    double gap;
    bool show;
  };
  for (const Case c : {Case{0.05, false}, Case{0.6, false}, Case{0.3, true}}) {
    Playing s;
    s.h.tap(kOnCard);  // press and release take a frame each
    s.h.advance(c.gap - 2 * engine::Headless::kFrame);
    s.h.tap(kOnCard);
    s.h.advance(0.1);
    EXPECT_EQ(s.SentOf("TOOL").size(), c.show ? 1u : 0u) << "gap " << c.gap;
  }
  // A third tap starts a new pair.
  Playing s;
  auto* tap = s.card()->get_component<DoubleTap>();
  tap->OnPointerClick();
  s.h.advance(0.05);
  tap->OnPointerClick();  // too soon: the pair is spent
  s.h.advance(0.2);
  tap->OnPointerClick();
  EXPECT_TRUE(tap->clickedOnce);
  EXPECT_TRUE(s.SentOf("TOOL").empty());
}

TEST(Cards, KeysPlayTheSameCardAnimationAndPath) {
  struct Case {
    engine::Key key;
    const char* event;
    const char* field;
    json value;
  };
  const Case cases[] = {{engine::Key::Right, "VERIFY_ANSWER", "answer", 1},
                        {engine::Key::D, "VERIFY_ANSWER", "answer", 1},
                        {engine::Key::Left, "VERIFY_ANSWER", "answer", 0},
                        {engine::Key::A, "VERIFY_ANSWER", "answer", 0},
                        {engine::Key::Up, "TOOL", "tool", "PASS"},
                        {engine::Key::W, "TOOL", "tool", "PASS"},
                        {engine::Key::Down, "TOOL", "tool", "FREEZE"},
                        {engine::Key::S, "TOOL", "tool", "FREEZE"},
                        {engine::Key::Space, "TOOL", "tool", "SHOW"}};
  for (const auto& c : cases) {
    Playing s;
    const float x = s.card()->node().local_position().x;
    s.h.key(c.key);
    s.h.step();
    if (std::string(c.event) == "VERIFY_ANSWER") {
      EXPECT_TRUE(s.SentOf(c.event).empty()) << "sent before the fly-out";
      s.h.advance(0.15);
      EXPECT_GT(std::abs(s.card()->node().local_position().x - x), 150) << "the card flies";
    }
    s.h.advance(0.5);
    auto sent = s.SentOf(c.event);
    ASSERT_EQ(sent.size(), 1u) << static_cast<int>(c.key);
    EXPECT_EQ(json::parse(sent[0].data)[c.field], c.value);
  }
}

// Reduced motion as the last run stored it: the card comes in, answers and spends tools in place,
// upright, and the answer still leaves when the card is gone.
TEST(Cards, WithReducedMotionTheCardFadesInPlaceAndStillAnswers) {
  struct Case {
    engine::Key key;  // or none: the drag
    const char* event;
  };
  for (const Case c : {Case{engine::Key::Unknown, "VERIFY_ANSWER"}, Case{engine::Key::Left, "VERIFY_ANSWER"},
                       Case{engine::Key::Up, "TOOL"}, Case{engine::Key::Down, "TOOL"}}) {
    GameStage::Options o;
    o.stored = [] { Utils::UserPrefs::StoreReducedMotion(true); };
    GameStage s(o);
    s.RaiseQuestion(GameStage::Question(41, T0 + 1000, 0, {2, 2, 2, 3}, "Paris is the capital of France."));
    s.RunToServerMs(T0 + 1000);
    s.Frames(2);
    engine::Node& card = s.card()->node();
    EXPECT_LT(card.effective_opacity(), 1) << "still fading in";
    EXPECT_NEAR(card.local_position().y, 0, 0.5f) << "no fall from above";
    s.Frames(12);
    if (c.key == engine::Key::Unknown) {
      s.Drag(kOnCard, {420, 0}, 6);
    } else {
      s.h.key(c.key);
      s.h.step();
    }
    const engine::Vec2 from = card.local_position();
    float moved = 0, tilt = 0;
    for (int i = 0; i < 40; ++i) {
      s.h.step();
      moved = std::max(moved, std::abs(card.local_position().x - from.x) + std::abs(card.local_position().y - from.y));
      tilt = std::max(tilt, std::abs(card.rotation()));
    }
    EXPECT_LT(moved, 1) << c.event;
    EXPECT_EQ(tilt, 0) << c.event;
    s.h.advance(0.5);
    EXPECT_EQ(s.SentOf(c.event).size(), 1u) << static_cast<int>(c.key);
    if (std::string(c.event) == "VERIFY_ANSWER") {
      EXPECT_LT(card.effective_opacity(), 0.05f) << "faded out";
    }
  }
}

TEST(Cards, PooledCardsComeBackResetAndFewAreMade) {
  Playing s;
  for (int round = 0; round < 6; ++round) {
    Card* before = s.card();
    if (round % 2 == 0) {
      s.Drag(kOnCard, {420, 0}, 6);
    } else {
      s.h.key(engine::Key::Up);  // a pass greys and lifts the card
      s.h.step();
    }
    s.h.advance(0.6);
    s.RaiseQuestion(GameStage::Question(42 + round, s.ServerNowMs() + 100, round + 1, {2, 2, 2, 3}, "Next"));
    s.h.advance(0.4);
    Card* card = s.card();
    ASSERT_NE(card, nullptr);
    // The card in front is dressed anew: at rest, opaque, untinted, alive.
    EXPECT_EQ(card->questionText->text, "Next");
    EXPECT_NEAR(card->node().effective_opacity(), 1, 0.01f);
    EXPECT_EQ(card->node().rotation(), 0);
    EXPECT_EQ(card->node().scale().x, 1);
    EXPECT_NEAR(card->node().local_position().y, 0, 1);
    EXPECT_EQ(card->material().power, 0);
    EXPECT_GT(card->material().saturation, 0.99f);
    EXPECT_TRUE(Part<SwipeEffect>(card).IsAlive());
    EXPECT_FALSE(Part<SecondCard>(card).enabled());
    if (before != card) {
      EXPECT_FALSE(before->node().active_self());
    }
  }
  EXPECT_LE(s.handler()->GetCardPool()->Pool->count_all(), 3u);
}

// A phone taller than the design grows the card; a tablet keeps it. On each the card stays under
// the finger while held, and a slow drag answers, or snaps back, by the same shares of the screen.
TEST(Cards, OnEveryScreenShapeTheCardFollowsTheFingerAndSwipesGoByShareOfTheScreen) {
  struct Shape {
    engine::Vec2 canvas;
    bool grows;
  };
  const Shape shapes[] = {{{1080, 1920}, false}, {{1080, 2340}, true}, {{1440, 1920}, false}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape.canvas.x << " x " << shape.canvas.y);
    GameStage::Options options;
    options.canvas = shape.canvas;
    Playing s({2, 2, 2, 3}, options);
    auto drawn = [&s] {
      const engine::Node& n = s.card()->node();
      const engine::Affine a = n.local_to_world();
      const engine::Vec2 o = a.apply({0, 0}), x = a.apply({1, 0});
      return n.size() * std::hypot(x.x - o.x, x.y - o.y);
    };
    ASSERT_NE(s.card(), nullptr);
    const engine::Vec2 size = drawn();
    if (shape.grows) {
      EXPECT_GT(size.x, 960);
      EXPECT_LE(size.x, 1000) << "no wider than the HUD's badges span";
    } else {
      EXPECT_NEAR(size.x, 880, 0.5f);
    }
    const engine::Vec2 centre = s.card()->node().world_position();
    const engine::Vec2 at{centre.x, centre.y - 0.2f * size.y};

    // Held: the card moves as far as the finger on screen.
    s.h.press(at);
    s.h.step();
    s.h.move({at.x + 10, at.y});  // the drag begins
    s.h.step();
    const float held = s.card()->node().world_position().x;
    for (int i = 2; i <= 11; ++i) {
      s.h.move({at.x + 10.0f * static_cast<float>(i), at.y});
      s.h.step();
    }
    EXPECT_NEAR(s.card()->node().world_position().x - held, 100, 2);
    s.h.release({at.x, at.y});
    s.h.advance(0.5);
    ASSERT_TRUE(s.SentOf("VERIFY_ANSWER").empty());

    // The thresholds are shares of the screen, as on any phone: a quarter of its width across,
    // a fifth of its height up.
    const engine::Vec2 screen = shape.canvas;
    s.Drag(at, {0.23f * screen.x, 0}, 40);  // short of the threshold, slow
    s.h.advance(0.5);
    EXPECT_TRUE(s.SentOf("VERIFY_ANSWER").empty());
    s.Drag(at, {0, 0.18f * screen.y}, 40);  // up, short of a pass
    s.h.advance(0.5);
    EXPECT_TRUE(s.SentOf("TOOL").empty());
    s.Drag(at, {0, 0.22f * screen.y}, 40);  // up, far enough: PASS
    s.h.advance(0.8);
    EXPECT_EQ(s.SentOf("TOOL").size(), 1u);
    s.RaiseQuestion(GameStage::Question(42, s.ServerNowMs() + 100, 1, {2, 1, 2, 3}, "Next"));
    s.h.advance(0.5);
    ASSERT_NE(s.card(), nullptr);
    s.Drag(at, {0.27f * screen.x, 0}, 40);  // past the threshold, slow: TRUE
    s.h.advance(0.5);
    auto answers = s.SentOf("VERIFY_ANSWER");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(json::parse(answers[0].data)["answer"], 1);
  }
}

}  // namespace
}  // namespace gameplay_test
