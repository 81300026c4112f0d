// The HUD and the start countdown: what the player reads (score, lives, tools, percentages),
// the indicator's outcomes, the freeze ticks, and the countdown's requests and close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "engine/engine.hpp"
#include "engine/headless.hpp"
#include "engine/layout/layout.hpp"
#include "engine/ui/drawables.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "gameplay/game_stage.hpp"
#include "gameplay/game_start_timer.hpp"
#include "gameplay/gameplay_back_handler.hpp"
#include "gameplay/layout_types.hpp"
#include "session/universal_constants.hpp"
#include "session/game_events.hpp"
#include "localization/localized_text_ui.hpp"
#include "ui/ui_style.hpp"

namespace gameplay_test {
namespace {

using namespace Varnelo;
using BattleRoyal::BattleRoyalUI;

// The answer bar's colour ramp comes from the HUD's file: red when empty, green when full. A ramp
// whose stops are out of order or malformed is refused with the file and the node.
TEST(Hud, TheAnswerBarsRampComesFromTheLayoutAndABrokenOneIsRefused) {
  {
    GameStage s;
    const Utils::UiStyle& style = Utils::UiStyle::Current();
    const BattleRoyal::ColorRamp& ramp = s.ui()->_timerGradient;
    ASSERT_EQ(ramp.stops.size(), 3u);
    EXPECT_EQ(ramp.stops[0].at, 0);
    EXPECT_EQ(ramp.stops[0].color, style.danger);
    EXPECT_EQ(ramp.stops[1].at, 0.5f);
    EXPECT_EQ(ramp.stops[1].color, engine::Color::hex(0xF5C542));
    EXPECT_EQ(ramp.stops[2].at, 1);
    EXPECT_EQ(ramp.stops[2].color, style.success);
  }
  Gameplay::RegisterLayoutTypes();
  engine::Headless h;
  engine::Node* holder = h.engine().create_node("Holder");
  struct Case {
    const char* ramp;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {R"([[0, "#000000"], [1, "#FFFFFF"]])", ""},
      {R"([[0.6, "#000000"], [0.2, "#FFFFFF"]])", "the stops of _timerGradient go from empty to full"},
      {R"([[0, "#000000", 1]])", "a stop of _timerGradient is [at, colour]"},
      {R"("#FFFFFF")", "_timerGradient takes [[at, colour], ...]"},
  };
  for (const Case& c : cases) {
    engine::layout::SetText(
        "ramp_check",
        std::string(R"({"name": "Hud", "components": [{"type": "BattleRoyalUI", "_timerGradient": )") + c.ramp + "}]}");
    const engine::layout::Instance ui = engine::layout::Instantiate(holder, "ramp_check");
    if (!*c.error) {
      EXPECT_TRUE(ui.ok()) << c.ramp;
      auto* hud = ui.get<BattleRoyalUI>("/");
      ASSERT_TRUE(hud);
      EXPECT_EQ(hud->_timerGradient.Evaluate(0.5f),
                engine::Color::lerp(engine::Color::hex(0x000000), engine::Color::hex(0xFFFFFF), 0.5f));
      continue;
    }
    ASSERT_EQ(ui.errors().size(), 1u) << c.ramp;
    EXPECT_EQ(ui.errors()[0].rfind("ramp_check.json: Hud: " + std::string(c.error), 0), 0u) << ui.errors()[0];
  }
  engine::layout::SetText("ramp_check", "");
}

// The fraction is cut, not rounded: 999.99 reads 999 and 12345.75 reads 12,345.
TEST(Hud, ScoresShowTheirWholePartWithThousandsSeparators) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case c : {Case{0, "0"}, Case{999.99, "999"}, Case{1000, "1,000"}, Case{1234567.89, "1,234,567"}})
    EXPECT_EQ(BattleRoyalUI::FormatThousands(c.value), c.text) << c.value;
  GameStage s;
  auto* ui = s.ui();
  ui->InitializeLifeAndTools(3, 1, 1, 1);
  // The leading 1 marks a right answer and plays the correct animation; the 0 after the total is
  // this question's score, which leaves its text blank.
  ui->ScoreUpdate(1, 12345.75f, 0, 3, 1, 1, 1);
  EXPECT_EQ(ui->txt_Score->text, "12,345");
  EXPECT_EQ(ui->txt_currentAnswerScore->text, "") << "no points, no answer score";
  EXPECT_EQ(ui->_answerIndicatorAnimator->State(), "CorrectAnim");
}

// The fourth argument of ScoreUpdate is the life count: -1 keeps the 3 already on screen, while -2
// is drawn as 0. Elimination looks for exactly 0, so the text alone does not tell whether the
// player can go out.
TEST(Hud, WrongAnswersShowTheLivesLeft) {
  GameStage s;
  auto* ui = s.ui();
  ui->InitializeLifeAndTools(3, 1, 1, 1);
  ui->ScoreUpdate(0, 0, 0, -1, 1, 1, 1);
  EXPECT_EQ(ui->txt_Life->text, "3") << "-1 leaves the count";
  ui->ScoreUpdate(0, 0, 0, -2, 1, 1, 1);
  EXPECT_EQ(ui->txt_Life->text, "0") << "below zero shows 0";
  EXPECT_TRUE(ui->CheckIfCanBeEliminated() == false) << "-2 is not 0";
  ui->ScoreUpdate(0, 0, 0, 0, 1, 1, 1);
  EXPECT_TRUE(ui->CheckIfCanBeEliminated());
}

TEST(Hud, ShowRunsOncePerRoundAndFreezeTicksFourTimes) {
  GameStage s;
  auto* ui = s.ui();
  ui->Init(10'000, 5, 5, {});
  int shows = 0, freezes = 0;
  auto sub = Utils::GameEvents::Current()->OnUserAnswered.Add([&](int code) {
    // Code 11 reports a show and code 10 a freeze; each comparison adds 1 or 0.
    shows += code == 11;
    freezes += code == 10;
  });
  ui->UseShow();
  ui->UseShow();
  s.Frames(2);
  EXPECT_EQ(shows, 1);
  ui->FreezeTimer(1);
  ui->FreezeTimer(1);  // during a freeze: nothing
  s.Frames(2);
  EXPECT_EQ(freezes, 1);
  EXPECT_TRUE(ui->FreezeTransitionRunning());
  // Together with the two frames above this passes the 5 s freeze set by Init's third argument,
  // which gives one tick fewer than its seconds: 4.
  s.h.advance(5.1);
  EXPECT_FALSE(ui->FreezeTransitionRunning());
  EXPECT_EQ(ui->FreezeTicks(), 4);
  EXPECT_TRUE(ui->TimerRunning()) << "the bar drains again after the freeze";
}

TEST(Hud, AFreezeOfOneSecondEndsWithoutTicks) {
  GameStage s;
  auto* ui = s.ui();
  // A freeze of 1 s: the two frames and 0.9 s stay inside it, and the next 0.2 s crosses its end.
  ui->Init(10'000, 5, 1, {});
  ui->FreezeTimer(1);
  s.Frames(2);
  s.h.advance(0.9);
  EXPECT_TRUE(ui->FreezeTransitionRunning());
  s.h.advance(0.2);
  EXPECT_FALSE(ui->FreezeTransitionRunning());
  EXPECT_EQ(ui->FreezeTicks(), 0);
}

TEST(StartCountdown, CountsDownOnTheServerClockAndAsksForTheFirstQuestionInTheLastSeconds) {
  GameStage::Options o;
  // The 300 ms over seven seconds keep the display at 7 after the frames the constructor steps;
  // with 7,000 it could already read 6.
  o.firstQuestionInMs = 7'300;
  GameStage s(o);
  auto* timer = s.timer();
  EXPECT_TRUE(timer->panel->active_self());
  EXPECT_EQ(timer->timerText->text, "7");
  EXPECT_TRUE(timer->TutorialRunning());
  s.h.advance(1.0);
  EXPECT_EQ(timer->timerText->text, "6");
  EXPECT_EQ(timer->FirstQuestionRequests(), 0);
  s.h.advance(2.0);  // after the tick that showed 5: none; after 4: the first
  s.h.advance(1.05);
  EXPECT_EQ(s.SentOf("FIRST_QUESTION").size(), 1u);
  // The advances add up to 8.65 s, beyond the 7.3 s countdown and the fade that follows, so all
  // five requests have gone out.
  s.h.advance(4.6);  // the last tick, then half a second of fade
  EXPECT_TRUE(timer->IsDone());
  EXPECT_FALSE(timer->panel->active_self());
  EXPECT_FALSE(timer->TutorialRunning()) << "cut off where it stood";
  EXPECT_EQ(s.SentOf("FIRST_QUESTION").size(), 5u) << "after 4, 3, 2, 1 and 0";
  EXPECT_EQ(s.handler()->LobbyId(), "lobby-1") << "the close action ran";
}

TEST(StartCountdown, ShortCountdownsAskAtOnceAndCloseRunsItsActionOnce) {
  GameStage::Options o;
  // Three seconds lie inside the stretch in which ticks ask for the question, so one tick is
  // enough for a request.
  o.firstQuestionInMs = 3'000;
  GameStage s(o);
  s.h.advance(1.05);
  EXPECT_EQ(s.SentOf("FIRST_QUESTION").size(), 1u);
  int closed = 0;
  auto* timer = s.timer();
  // Starts the same timer afresh, 10 s ahead of the present server time, with a counter as its
  // close action. The second Close must not run it again.
  timer->StartTimer(BattleRoyalHandler::UnixTimeStampToDateTime(s.ServerNowMs() + 10'000), [&] { ++closed; });
  timer->Close();
  timer->Close();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_FALSE(timer->TutorialRunning());
  // Once a question has come, the requests stop.
  s.RaiseQuestion(GameStage::Question(41, T0 + 9000, 0, {1, 1, 1, 1}));
  // Compared with the count before the call rather than a fixed number, since the countdown has
  // already sent some.
  const auto before = s.SentOf("FIRST_QUESTION").size();
  s.handler()->GetFirstQuestion();
  EXPECT_EQ(s.SentOf("FIRST_QUESTION").size(), before);
}

TEST(BackKey, ClosesTheRulesOverAClosedMenuAndNothingElse) {
  GameStage s;
  auto* back = s.h.engine().find_object_of_type<GameplayBackHandler>();
  ASSERT_NE(back, nullptr);
  int closed = 0;
  back->_burgerMenuCloseOfficialRules = [&] { ++closed; };
  struct Case {
    bool burger, rules;
    int closes;
  };
  // Only rules open over a closed menu lead to a call; with the menu open as well, or with neither
  // open, the key closes nothing here.
  for (const Case c : {Case{false, true, 1}, Case{true, true, 0}, Case{false, false, 0}}) {
    closed = 0;
    Utils::UniversalConstants::IsBurgerActive = c.burger;
    Utils::UniversalConstants::IsRulesActive = c.rules;
    s.h.key(engine::Key::Escape);
    s.h.step();
    EXPECT_EQ(closed, c.closes) << c.burger << c.rules;
  }
  // Both flags are static and would reach the tests that run later.
  Utils::UniversalConstants::IsBurgerActive = Utils::UniversalConstants::IsRulesActive = false;
  // The game goes on: no scene change.
  EXPECT_EQ(s.h.engine().active_scene_name(), "BattleRoyalGamePlay");
}

// A word written into the scene in code would stay English after a language change: every text
// showing letters is bound to a translation key, or is filled from server data as it arrives.
TEST(GameTexts, EveryWordOnTheGameSceneComesFromTheTranslationTable) {
  GameStage s;
  s.Frames(2);
  std::vector<engine::Text*> texts;
  for (engine::Node* root : s.h.engine().root_nodes()) root->get_components_in_children<engine::Text>(texts, true);
  ASSERT_GT(texts.size(), 20u);
  int bound = 0;
  for (engine::Text* t : texts) {
    const bool has_letters =
        std::any_of(t->text.begin(), t->text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    if (t->node().get_component<Varnelo::Localization::LocalizedTextUI>()) {
      ++bound;
      continue;
    }
    // The tutorial writes its captions from the table as each step shows.
    if (t->node().parent() && t->node().parent()->name() == "TutorialStage") continue;
    // The menu and profile settings over the reward screen show the player's own name.
    if (t->node().name() == "PlayerName") continue;
    // An avatar that did not come shows the initials of the player's name.
    if (t->node().name() == "PicturePlaceholderMark") continue;
    EXPECT_FALSE(has_letters) << "\"" << t->text << "\" in " << t->node().name() << " under "
                              << (t->node().parent() ? t->node().parent()->name() : "");
  }
  EXPECT_GT(bound, 10);
}

}  // namespace
}  // namespace gameplay_test
