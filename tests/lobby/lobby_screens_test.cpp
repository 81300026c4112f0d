// The lobby's screens as their layout files build them, over the real lobby controller: what the
// first lobby data shows on the lobby card.
#include <gtest/gtest.h>

#include "engine/ui/drawables.hpp"
#include "lobby/lobby_handler.hpp"
#include "lobby/lobby_screen.hpp"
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
  engine::Node* first = card->find("Prizes/Slots/Prize0");
  ASSERT_TRUE(first && card->find("Prizes/Slots/Prize1") && card->find("Prizes/Slots/Prize2"));
  EXPECT_TRUE(card->find("Prizes")->active_self());
  EXPECT_TRUE(first->active_self());
  ASSERT_NE(TextAt(first->find("Amount")), nullptr);
  EXPECT_FALSE(TextAt(first->find("Amount"))->text.empty());  // the table's prize text (no table here: its key)
  EXPECT_FALSE(card->find("Prizes/Slots/Prize1")->active_self());
  EXPECT_FALSE(card->find("Prizes/Slots/Prize2")->active_self());

  hub->LobbyPlayerCountUpdate(7);
  engine::Text* count = TextAt(card->find("Players/PlayerCount"));
  ASSERT_NE(count, nullptr);
  EXPECT_TRUE(count->node().active_self());
  EXPECT_TRUE(card->find("Players")->active_self()) << "the icon shows with its count";
  EXPECT_FALSE(count->text.empty());
}

// A lobby without prizes, and one player alone: the card shows neither an empty PRIZES row nor a
// lone players icon, and it is shorter by those rows instead of keeping their space empty.
TEST_F(LobbyScreensTest, TheLobbyCardHidesItsEmptyRowsAndFitsWhatIsLeft) {
  h.advance(1.1);
  engine::Node* card = Find("Screens/LobbyScreen/Body/LobbyItem");
  ASSERT_NE(card, nullptr);
  hub->LobbyPlayerCountUpdate(7);
  h.advance(0.1);
  const float full = card->size().y;
  auto* item = card->get_component<Varnelo::BattleRoyal::LobbyItem>();
  ASSERT_NE(item, nullptr);
  const auto prizes = Varnelo::BattleRoyal::LobbyHandler::Prizes;
  Varnelo::BattleRoyal::LobbyHandler::Prizes = {};
  item->UpdatePrizes();
  hub->LobbyPlayerCountUpdate(1);
  h.advance(0.1);
  Varnelo::BattleRoyal::LobbyHandler::Prizes = prizes;
  EXPECT_FALSE(card->find("Prizes")->active_self());
  EXPECT_FALSE(card->find("Players")->active_self());
  EXPECT_TRUE(card->find("Clock")->active_self());
  EXPECT_LT(card->size().y, full - 250) << "the card fits its remaining rows";
}

}  // namespace
