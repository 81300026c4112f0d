// The first card takes a drag from the first frame it is on screen, through the router, while
// the scene is still fading in: as on a fast server, where the first question comes at once.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "engine/node.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/card.hpp"
#include "gameplay/game_stage.hpp"

namespace gameplay_test {
namespace {

using namespace Varnelo;
using Network::Tools;
using nlohmann::json;

// The scene comes up with the first question due at once; steps to the frame the card shows.
GameStage::Options SoonAfterTheScene() {
  GameStage::Options o;
  o.firstQuestionInMs = 200;
  return o;
}

struct FirstCardAtOnce : GameStage {
  FirstCardAtOnce() : GameStage(SoonAfterTheScene()) {
    RaiseQuestion(Question(41, T0 + 200, 0, Tools{2, 2, 2, 3}, "Paris is the capital of France."));
    for (int i = 0; i < 120 && !(card() && card()->node().active_in_hierarchy()); ++i) h.step();
  }
};

TEST(FirstCardInput, ADragOnTheFirstFrameTheCardShowsAnswers) {
  struct Case {
    const char* name;
    engine::Vec2 offset;
    const char* event;
    const char* field;
    json value;
  };
  const Case cases[] = {{"right", {400, 0}, "VERIFY_ANSWER", "answer", 1},
                        {"left", {-400, 0}, "VERIFY_ANSWER", "answer", 0},
                        {"up", {0, 500}, "TOOL", "tool", "PASS"}};
  for (const Case& c : cases) {
    FirstCardAtOnce s;
    ASSERT_TRUE(s.card() && s.card()->node().active_in_hierarchy()) << c.name;
    engine::Node* fade = s.h.engine().find("Fader/Panel");
    ASSERT_TRUE(fade && fade->active_in_hierarchy()) << "the card is meant to come while the scene fades in";
    // Where the card is drawn now, coming down into its place: below its centre, on screen.
    const engine::Vec2 at = s.card()->node().world_position() - engine::Vec2{0, 200};
    s.Drag(at, c.offset, 6);
    s.h.advance(0.5);
    auto sent = s.SentOf(c.event);
    ASSERT_EQ(sent.size(), 1u) << c.name << ": the first drag was lost";
    EXPECT_EQ(json::parse(sent[0].data)[c.field], c.value) << c.name;
  }
}

}  // namespace
}  // namespace gameplay_test
