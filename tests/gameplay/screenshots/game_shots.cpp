/*
 * Replays the messages of a recorded game on a staged one with a manual clock, stops it at a named
 * moment and writes that moment as PNG files. WriteGameScreenshots builds a new stage for each
 * shot with NewStage, lets StageShot drive it by raising socket events, dragging and advancing
 * time, then renders it at one or more sizes. Questions, answers and verdicts are looked up by the
 * same round index, so what is swiped agrees with the verdict shown.
 */
#include "screenshots/game_shots.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/engine.hpp"
#include "engine/image/decode.hpp"
#include "engine/sdl/offscreen.hpp"
#include "support/shots.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/card.hpp"
#include "engine/widgets/button.hpp"
#include "gameplay/game_stage.hpp"
#include "results/game_end_reward_screen.hpp"
#include "lobby/category_so.hpp"
#include "localization/localization_system.hpp"
#include "scenes/connection_overlay.hpp"
#include "session/server_time_keeper.hpp"
#include "session/user_prefs.hpp"

namespace gameplay_test {

using nlohmann::json;

namespace {

// The round's real question, shown at `at` on the staged clock.
std::string QuestionAt(const GameFixture& f, std::size_t round, std::int64_t at) {
  // The recorded time belongs to the real game's clock, so a copy gets the staged time instead.
  // at() throws for a round the fixture does not hold.
  json q = f.questions.at(round);
  q["nextQuesTime"] = at;
  return q.dump();
}

// Raises the question 100 ms before it is due, runs the clock to that time, then gives the card
// 0.3 s more. The other steps on a card rely on this having run first.
void ShowRound(GameStage& s, const GameFixture& f, std::size_t round) {
  const std::int64_t at = s.ServerNowMs() + 100;
  s.Raise(SocketEvents::QUESTION, QuestionAt(f, round, at));
  s.RunToServerMs(at);
  s.h.advance(0.3);
}

// A drag held part-way, for the tint and tilt.
void HoldDrag(GameStage& s, float dx) {
  s.h.press(kOnCard);
  s.h.step();
  // Twelve small moves, one per frame, instead of a jump: with dx 330 each adds 27.5 units. No
  // release follows, so the card is still held when the picture is taken.
  for (int i = 1; i <= 12; ++i) {
    s.h.move({kOnCard.x + dx * static_cast<float>(i) / 12, kOnCard.y + 10});
    s.h.step();
  }
}

// Swipes the way the real game answered that round and shows the server's verdict.
void Answer(GameStage& s, const GameFixture& f, std::size_t round) {
  // A recorded 1 (TRUE) swipes right and 0 swipes left. The direction has to come from the
  // fixture, because the verdict raised next is the server's reply to that very answer.
  const bool answeredTrue = f.answers.at(round) == 1;
  s.Drag(kOnCard, {answeredTrue ? 420.0f : -420.0f, 0}, 6);
  s.h.advance(0.4);
  s.Raise(SocketEvents::VALIDATE_ANSWER, f.verdicts.at(round).dump());
  s.h.advance(0.35);
}

// First round with the wanted result: for results {true, false}, asking for false gives 1. If no
// round matches it falls back to 0, so the caller still gets a usable index as long as one round
// exists.
std::size_t RoundWhere(const GameFixture& f, bool correct) {
  for (std::size_t i = 0; i < f.correct.size(); ++i)
    if (f.correct[i] == correct) return i;
  return 0;
}
}  // namespace

// The caller owns the returned stage; WriteGameScreenshots puts it straight into a unique_ptr.
GameStage* NewStage(const GameFixture& f, const std::string& shot) {
  GameStage::Options o;
  const bool countdown = shot == "StartCountdown" || shot == "Tutorial";
  // The countdown shots need the first question far off, at 12,400 ms. For the others 1,300 ms
  // comes just before the T0 + 1400 that StageShot runs to.
  o.firstQuestionInMs = countdown ? 12'400 : 1'300;
  o.answerTimeMs = f.startGame.value("answerTime", 10'000.0f);
  o.playerCount = f.startGame.value("playerCount", 4);
  o.countdownBase64 = f.countdown;
  o.images = f.images;
  if (shot.ends_with("ColourSafe")) o.stored = [] { Varnelo::Utils::UserPrefs::StoreColourSafe(true); };
  auto& category = Varnelo::BattleRoyal::CategorySO::Shared();
  // The category object is shared between stages, so the picture is decoded once and later stages
  // reuse it. Unlike the other pictures it is raw WebP bytes, not base64.
  if (!f.categoryPicture.empty() && !category.CurrentCategoryImage) {
    auto* data = reinterpret_cast<const std::uint8_t*>(f.categoryPicture.data());
    category.CurrentCategoryImage = engine::image::decode({data, f.categoryPicture.size()}).texture;
  }
  return new GameStage(o);
}

// Each branch leaves the stage at the moment to be drawn. The two countdown shots return before
// the clock is run past the first question's time; a name no branch knows just stays at T0 + 1400.
void StageShot(GameStage& s, const GameFixture& f, const std::string& shot) {
  s.Frames(80);  // pictures decoded, the scene's fade-in over
  if (shot == "StartCountdown") return s.h.advance(0.3);
  if (shot == "Tutorial") return s.h.advance(1.9);
  s.RunToServerMs(T0 + 1400);
  if (shot == "Card") return ShowRound(s, f, 0);
  if (shot == "CardConnectionOverlay") {
    // The overlay as the scene builders add it, with a link's figures: a staged game has no socket.
    Varnelo::Scenes::AddConnectionOverlay(s.h.engine());
    if (auto* clock = Varnelo::Utils::ServerTimeKeeper::Instance())
      for (double rtt : {0.104, 0.097, 0.101}) clock->AddRoundTrip(rtt);
    ShowRound(s, f, 0);
    s.h.key(engine::Key::F3);
    return s.h.advance(0.5);
  }
  if (shot == "CardSwipingTrue" || shot == "CardSwipingFalse") {
    ShowRound(s, f, 0);
    return HoldDrag(s, shot == "CardSwipingTrue" ? 330.0f : -330.0f);
  }
  if (shot == "CardColourSafe") {
    ShowRound(s, f, 0);
    return HoldDrag(s, -330.0f);
  }
  if (shot == "AnswerCorrect" || shot == "AnswerWrong" || shot == "AnswerWrongColourSafe") {
    const bool correct = shot == "AnswerCorrect";  // the colour-safe shot is the wrong answer
    const std::size_t round = RoundWhere(f, correct);
    ShowRound(s, f, round);
    return Answer(s, f, round);
  }
  if (shot == "Freeze") {
    ShowRound(s, f, 0);
    s.Drag(kOnCard, {0, -500}, 6);
    // The recorded reply belongs to the first round, so round 0 has to be the card on show.
    s.Raise(SocketEvents::VERIFY_TOOL, f.freezeReply.dump());
    return s.h.advance(1.5);
  }
  if (shot == "ShowPercentages") {
    ShowRound(s, f, 0);
    s.h.tap(kOnCard);
    s.h.advance(0.2);
    s.h.tap(kOnCard);
    return s.h.advance(0.45);
  }
  if (shot == "TimeOut") {
    ShowRound(s, f, 0);
    // Caught once the time's-up stamp has landed and the card has stopped shaking.
    auto* swipe = s.card()->get_component<Varnelo::SwipeEffect>();
    // The guard ends the wait after 2,000 steps, so a swipe that never finishes cannot hang the
    // run.
    for (int guard = 0; guard < 2000 && swipe->IsAlive(); ++guard) s.h.step();
    return s.h.advance(0.5);
  }
  if (shot == "Eliminated") {
    ShowRound(s, f, 0);
    Answer(s, f, 0);
    s.Raise(f.endEvent == "GAME_END" ? SocketEvents::GAME_END : SocketEvents::ELIMINATED, f.endData.dump());
    // The reward screen fades in, then its stats rise into place.
    return s.h.advance(2.0);
  }
  if (shot == "WatchCard" || shot == "WatchEnd") {
    // Put out after the first round, the player watches the second round's card to its answer.
    ShowRound(s, f, 0);
    Answer(s, f, 0);
    // A copy, because WatchEnd adds a lobby id and a winner to the same data further down.
    json out = f.endData;
    s.Raise(SocketEvents::ELIMINATED, out.dump());
    s.h.advance(2.0);
    // The button belongs to the end screen, so the tap must follow the elimination event and the 2
    // s given to that screen.
    s.h.tap(s.endScreen()->_watchButton->node().world_position());
    s.Frames(3);
    const std::size_t round = f.questions.size() > 1 ? 1 : 0;
    json q = f.questions.at(round);
    q["tools"]["life"] = 0;
    const std::int64_t at = s.ServerNowMs() + 100;
    q["nextQuesTime"] = at;
    s.Raise(SocketEvents::QUESTION, q.dump());
    s.RunToServerMs(at);
    s.h.advance(1.2);
    // The round's right answer, from what was answered and whether it was right.
    const int truth = f.correct.at(round) ? f.answers.at(round) : 1 - f.answers.at(round);
    // One player fewer than the question reported, but at least one: 4 becomes 3, and 1 stays 1.
    const json result{{"lobbyId", "L1"}, {"qusId", q["question1"]["id"]}, {"answer", truth},
                      {"currentRound", round}, {"playerCount", std::max(1, q.value("playerCount", 2) - 1)}};
    s.Raise(SocketEvents::ROUND_RESULT, result.dump());
    s.h.advance(0.4);
    // Both watch shots share the steps so far; only WatchEnd goes on to the winner.
    if (shot == "WatchCard") return;
    out["lobbyId"] = "L1";
    out["winnerName"] = "Bruno";
    s.Raise(SocketEvents::WATCH_END, out.dump());
    return s.h.advance(2.0);
  }
}

// Returns an empty string on success, or the first error, which stops the run; files written
// before it remain. The written list may be null.
std::string WriteGameScreenshots(const GameFixture& f, const std::string& folder, std::vector<std::string>* written) {
  if (f.questions.empty() || f.verdicts.empty()) return "the fixture holds no round";
  auto write = [&](GameStage& stage, const std::string& name) -> std::string {
    std::vector<std::pair<int, int>> sizes{{540, 960}, {1080, 1920}};
    // A requested screen replaces both default sizes. Files are sorted by size, as in
    // 540x960/Card.png under the folder.
    if (auto screen = test_support::RequestedScreen()) sizes = {{screen->width, screen->height}};
    for (auto [w, h] : sizes) {
      const auto dir = std::filesystem::path(folder) / (std::to_string(w) + "x" + std::to_string(h));
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      const std::string path = (dir / (name + ".png")).string();
      if (std::string error = test_support::WriteShot(stage.h.engine(), path, w, h); !error.empty())
        return name + ": " + error;
      if (written) written->push_back(path);
    }
    return {};
  };
  for (const char* shot : kGameShots) {
    std::unique_ptr<GameStage> stage(NewStage(f, shot));
    StageShot(*stage, f, shot);
    if (std::string error = write(*stage, shot); !error.empty()) return error;
  }
  // The card in the server's German and Japanese tables (the questions themselves are English).
  for (const auto& [language, suffix] : {std::pair{"de_DE", "German"}, std::pair{"ja_JP", "Japanese"}}) {
    // The fixture leaves out a language the server did not supply, so the gap is reported here.
    const auto table = f.tables.find(language);
    if (table == f.tables.end()) return std::string("the server gave no table for ") + language;
    std::unique_ptr<GameStage> stage(NewStage(f, "Card"));
    auto* texts = Varnelo::Localization::LocalizationSystem::Instance();
    if (!texts) return "no localization system";
    Varnelo::Localization::LanguageSource source;
    // The source reports no language list and serves this one table whatever language is asked
    // for. It must be set before UpdateLocalizationData requests the texts, and both come before
    // StageShot raises the question.
    source.GetLanguageList = [](Varnelo::Localization::LanguageSource::ListDone done) { done(false, {}); };
    source.GetLanguageData = [entries = table->second](const std::string&,
                                                        Varnelo::Localization::LanguageSource::TableDone done) {
      Varnelo::Localization::TranslationTable t;
      // Entries that are not strings are skipped, since get<std::string> would throw on them.
      for (const auto& [key, value] : entries.items())
        if (value.is_string()) t.insert_or_assign(key, value.get<std::string>());
      done(true, std::move(t));
    };
    texts->SetLanguageSource(source);
    texts->UpdateLocalizationData(language);
    stage->h.advance(0.2);
    StageShot(*stage, f, "Card");
    if (std::string error = write(*stage, std::string("Card") + suffix); !error.empty()) return error;
  }
  return {};
}

}  // namespace gameplay_test
