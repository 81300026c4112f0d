#include <algorithm>
#include <random>

#include "server/game.hpp"
#include "server/lobby.hpp"

// The bots: members like any other, who join the current lobby over its countdown and answer
// each question at a drawn time, right as often as the settings say.
namespace varnelo::server {

namespace {

const char* kBotNames[] = {"Ada", "Bruno", "Chiara", "Dmitri", "Elif", "Farid", "Greta", "Hiro", "Ines", "Jonas",
                           "Kemal", "Lena", "Mateo", "Nora", "Oskar", "Priya", "Quinn", "Rosa", "Sami", "Tove"};
const char* kBotFlags[] = {"GB", "BR", "IT", "UA", "TR", "EG", "DE", "JP", "ES", "SE",
                           "TR", "AT", "AR", "NO", "DK", "IN", "IE", "PT", "FI", "SE"};
const char* kBotTiers[] = {"FREE", "ENTRY", "BRONZE", "SILVER", "GOLD", "PLATINUM", "DIAMOND", "NOTIER"};

}  // namespace

// Created once and reused across restarts.
void Game::make_bot_pool() {
  const int pool = std::max(0, settings_.bots.count) * 2;
  for (int i = 0; i < pool; ++i) {
    const std::size_t k = static_cast<std::size_t>(i) % std::size(kBotNames);
    std::string name = std::string(kBotNames[k]) + (i >= static_cast<int>(std::size(kBotNames)) ? std::to_string(i) : "");
    auto m = store_.find_member(name, false, true);
    if (!m) m = store_.create_member(name, kBotTiers[k % std::size(kBotTiers)], false, false, true, kBotFlags[k], 0,
                                     settings_.tool_slots);
    bot_pool_.push_back(*m);
  }
}

void Game::schedule_bots(Lobby& current, std::int64_t now) {
  current.bots_scheduled = true;
  std::vector<std::size_t> free;
  for (std::size_t i = 0; i < bot_pool_.size(); ++i) {
    if (!lobby_of(bot_pool_[i].id, false)) free.push_back(i);
  }
  std::shuffle(free.begin(), free.end(), rng_);
  int seated = 0;  // bots already in a lobby restored after a restart
  for (const auto& p : current.players) seated += p.bot ? 1 : 0;
  const int count = std::min<int>(std::max(0, settings_.bots.count - seated), static_cast<int>(free.size()));
  const std::int64_t latest = std::max(now, current.start_ms - 100);
  for (int i = 0; i < count; ++i) {
    const std::int64_t at = std::min(latest, now + settings_.bots.join_spread_ms * (i + 1) / std::max(count, 1));
    current.bot_schedule.emplace_back(at, free[static_cast<std::size_t>(i)]);
  }
}

void Game::bot_joins(Lobby& lobby, std::int64_t now) {
  auto& sched = lobby.bot_schedule;
  for (auto it = sched.begin(); it != sched.end();) {
    if (it->first > now) {
      ++it;
      continue;
    }
    const Member& bot = bot_pool_[it->second];
    it = sched.erase(it);
    if (lobby_of(bot.id, false)) continue;
    // Bots play what the people in the lobby play, so SHOW has something to show.
    std::vector<int> human_topics;
    for (const auto& p : lobby.players)
      if (!p.bot) human_topics.push_back(p.topic);
    int topic;
    if (!human_topics.empty())
      topic = human_topics[std::uniform_int_distribution<std::size_t>(0, human_topics.size() - 1)(rng_)];
    else
      topic = content_.topics()[std::uniform_int_distribution<std::size_t>(0, content_.topics().size() - 1)(rng_)].id;
    add_player(lobby, bot, topic, true, now);
  }
}

// When the bot answers this round and what; the split of the bots' answers is what SHOW reveals.
void Game::plan_bot(Lobby& lobby, Player& p) {
  const Settings& s = settings_;
  const std::int64_t hi = std::max(s.bots.min_delay_ms, std::min(s.bots.max_delay_ms, s.timings.answer_ms - 50));
  p.bot_at = lobby.round_time + std::uniform_int_distribution<std::int64_t>(s.bots.min_delay_ms, hi)(rng_);
  const Question* q = lobby.question(p);
  const bool right = std::bernoulli_distribution(std::clamp(s.bots.accuracy, 0.0, 1.0))(rng_);
  p.bot_answer = q && (q->truth == right) ? 1 : 0;
  auto& [left, right_count] = lobby.stats[p.topic];
  (p.bot_answer == 1 ? right_count : left) += 1;
}

}  // namespace varnelo::server
