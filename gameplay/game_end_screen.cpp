/*
 * Fills the end panel once from the server's event and then keeps the next-game label up to date.
 * Init copies the result, writes the texts, and sets the flag that lets update touch the label.
 * StartCount only stores a time, so it may be called before or after Init.
 */
#include "gameplay/game_end_screen.hpp"

#include <chrono>
#include <cmath>

#include "engine/engine.hpp"
#include "engine/tween/tweens.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/battle_royal_ui.hpp"
#include "session/game_types.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "ui/icons.hpp"

namespace Varnelo::BattleRoyal {

void GameEndRewardScreen::start() {
  if (_backButton)
    _backButton->on_click.add_listener([] {
      // The handler is looked up at click time, so a click without one does nothing.
      if (auto* handler = BattleRoyalHandler::Instance()) handler->GoToLobby();
    });
}

void GameEndRewardScreen::Init(Network::SocketEvents eventName, const Network::EliminatedEvent& eliminatedEvent,
                               int clubId) {
  _shown = true;
  _eventName = eventName;
  _result = eliminatedEvent;
  _clubId = clubId;
  Utils::UniversalConstants::CurrentScreen = Utils::Screens::GameEndRewardScreen;
  // Every event other than ELIMINATED gets the game-over title and the trophy.
  const bool out = eventName == Network::SocketEvents::ELIMINATED;
  if (txt_Title) txt_Title->text = out ? "ELIMINATED" : "GAME OVER";
  if (txt_Icon) {
    txt_Icon->text = std::string(out ? Utils::Icons::Cancel : Utils::Icons::Trophy);
    txt_Icon->color = out ? engine::Color::hex(0xFF5A6E) : engine::Color::hex(0xF5C542);
  }
  if (txt_Rank) txt_Rank->text = "#" + std::to_string(eliminatedEvent.rank);
  if (txt_Score) txt_Score->text = BattleRoyalUI::FormatThousands(eliminatedEvent.score);
  if (txt_Prize) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "$%.2f", static_cast<double>(eliminatedEvent.prize));
    txt_Prize->text = buf;
  }
  if (txt_Rounds) txt_Rounds->text = std::to_string(eliminatedEvent.roundsCompleted);
  if (_panel) {
    _panel->set_active(true);
    // Opacity drops to zero before the fade, so the panel does not flash at full strength first.
    _panel->set_group_opacity(0);
    engine::tween::fade(_panel, 1, 0.3f);
  }
}

void GameEndRewardScreen::UpdatePrizes(const Network::OrderedMap<std::string, float>& prizes) { _prizes = prizes; }

void GameEndRewardScreen::StartCount(std::int64_t nextLobbyStartMs) { _nextLobbyMs = nextLobbyStartMs; }

void GameEndRewardScreen::update() {
  if (!_shown || !txt_NextLobby) return;
  // Zero or a negative value means no start time is known, and the label stays empty.
  if (_nextLobbyMs <= 0) {
    txt_NextLobby->text = "";
    return;
  }
  auto* keeper = Utils::ServerTimeKeeper::Instance();
  const auto now = keeper ? keeper->GetUtc() : std::chrono::system_clock::now();
  const auto start = Utils::UniversalConstants::EpochTime + std::chrono::milliseconds(_nextLobbyMs);
  // The cast drops the fraction: 65.9 seconds left becomes 65 and reads "1:05". In the last
  // partial second the result is 0, so the label already says the game is starting.
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(start - now).count();
  txt_NextLobby->text = left > 0 ? "Next game in " + std::to_string(left / 60) + ":" +
                                       (left % 60 < 10 ? "0" : "") + std::to_string(left % 60)
                                 : "Next game is starting";
}

}  // namespace Varnelo::BattleRoyal
