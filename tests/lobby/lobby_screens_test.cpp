// The lobby's screens as their layout files build them, over the real lobby controller: what the
// first lobby data shows on the lobby card.
#include <gtest/gtest.h>

#include "engine/ui/drawables.hpp"
#include "lobby/lobby_screens_fixture.hpp"

namespace {

using LobbyScreensTest = lobby_screens::LobbyScreensFixture;

engine::Text* TextAt(engine::Node* n) { return n ? n->get_component<engine::Text>() : nullptr; }

// The card's texts and slots are bound before it first wakes, so the first lobby data fills them:
// one prize in the fixture's lobby, so one slot shows and the others stay hidden.
TEST_F(LobbyScreensTest, TheLobbyCardShowsTheFirstLobbysPlayerCountAndPrizes) {
  h.advance(1.1);  // a countdown tick writes the prizes
  engine::Node* card = Find("Screens/LobbyScreen/Body/LobbyItem");
  ASSERT_NE(card, nullptr);
  engine::Node* first = card->find("Prize0");
  ASSERT_TRUE(first && card->find("Prize1") && card->find("Prize2"));
  EXPECT_TRUE(first->active_self());
  ASSERT_NE(TextAt(first->find("Amount")), nullptr);
  EXPECT_FALSE(TextAt(first->find("Amount"))->text.empty());  // the table's prize text (no table here: its key)
  EXPECT_FALSE(card->find("Prize1")->active_self());
  EXPECT_FALSE(card->find("Prize2")->active_self());

  hub->LobbyPlayerCountUpdate(7);
  engine::Text* count = TextAt(card->find("PlayerCount"));
  ASSERT_NE(count, nullptr);
  EXPECT_TRUE(count->node().active_self());
  EXPECT_FALSE(count->text.empty());
}

}  // namespace
