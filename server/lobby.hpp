#pragma once
// A lobby and its players as the rules keep them: plain data, with the few lookups that every
// part of the rules needs.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/content.hpp"
#include "server/store.hpp"

namespace varnelo::server {

constexpr std::int64_t kFreezeMs = 5'000;  // the client stops its clock this long
constexpr std::int64_t kShowMs = 3'000;    // and grants this much more with SHOW
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr int kRecentShown = 20;

struct Player {
  Member m;
  std::string display_name;
  bool bot = false;
  int topic = 0, sub_category = 0, category = 0;
  int life = 0, pass = 0, freeze = 0, show = 0;
  int score = 0, rounds = 0, streak = 0, max_streak = 0;
  bool alive = true;
  int rank = 0;
  double prize = 0;
  std::int64_t joined_at = 0, out_at = 0;
  int image_cursor = 0;
  // Per round.
  bool settled = false, froze = false, showed = false;
  std::int64_t freeze_at = 0;
  std::int64_t bot_at = kNever;
  int bot_answer = 0;
};

struct Lobby {
  enum class State { Open, Running, Done };
  std::string id;
  std::int64_t seq = 0;
  std::uint32_t seed = 0;     // the questions are remade from these after a restart
  int first_question = 1;
  std::int64_t start_ms = 0;
  int min_players = 2;
  int question_count = 1;
  State state = State::Open;
  std::deque<Player> players;  // join order; deque keeps references stable
  std::unordered_map<std::uint64_t, std::size_t> index;  // member id to place in players
  std::map<int, std::vector<Question>> questions;  // by topic, one per round
  std::set<std::uint64_t> watchers;
  // Eliminated players who follow the rest of the game: its cards, each round's answer, its end.
  std::set<std::uint64_t> game_watchers;
  std::vector<std::pair<std::int64_t, std::size_t>> bot_schedule;  // time, bot pool index
  bool bots_scheduled = false;
  int round = -1;
  bool round_open = false;
  std::int64_t round_time = 0;       // display time of the current question
  std::int64_t next_round_time = 0;  // display time of the next one
  std::int64_t first_question_ms = 0;
  std::int64_t drop_at = kNever;
  int initial_players = 0;
  std::int64_t recent_due = kNever;  // when the joins since the last push go out
  // Per round, so that each answer costs the same however many play.
  int unsettled = 0;               // alive players who have not answered
  std::int64_t close_at = kNever;  // the latest deadline, as last worked out
  std::vector<std::size_t> bots;   // places of the bots in players, fixed once the game starts
  std::map<int, std::pair<int, int>> stats;  // by topic: bots going left and right this round

  Player* player(std::uint64_t member) {
    auto it = index.find(member);
    return it == index.end() ? nullptr : &players[it->second];
  }
  void add(Player p) {
    index[p.m.id] = players.size();
    players.push_back(std::move(p));
  }
  void remove(std::uint64_t member) {
    auto it = index.find(member);
    if (it == index.end()) return;
    players.erase(players.begin() + static_cast<std::ptrdiff_t>(it->second));
    index.clear();
    for (std::size_t i = 0; i < players.size(); ++i) index[players[i].m.id] = i;
  }
  int alive_count() const {
    int n = 0;
    for (const auto& p : players) n += p.alive ? 1 : 0;
    return n;
  }
  const Question* question(const Player& p) const {
    auto it = questions.find(p.topic);
    if (it == questions.end() || round < 0 || round >= static_cast<int>(it->second.size())) return nullptr;
    return &it->second[static_cast<std::size_t>(round)];
  }
};

}  // namespace varnelo::server
