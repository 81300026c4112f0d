/*
 * Fills a store with invented players and finished games for the leaderboards to rank. Members are
 * found by name or created first; each game then draws its players from that list, gives each of
 * them a result and is recorded as a whole. One generator seeded from the options makes these
 * choices, so adding or moving a draw changes all that follow.
 */
#include "server/seed.hpp"

#include <algorithm>
#include <numeric>
#include <random>

namespace varnelo::server {

namespace {

const char* const kNames[] = {"amara", "bjorn", "chen",  "dalia", "emeka", "farah", "goran", "hana",  "ines",
                              "jonas", "kaito", "lena",  "mateo", "nadia", "oskar", "priya", "quinn", "rosa",
                              "sami",  "tomas", "uma",   "vera",  "wei",   "ximena", "yusuf", "zara"};
const char* const kFlags[] = {"GB", "DE", "FR", "ES", "IT", "US", "BR", "IN", "JP", "NG", "SE", "PL", "NL",
                              "MX", "CA", "AU", "KE", "EG", "AR", "TR", "PT", "NO", "GH", "KR", "ZA"};

}  // namespace

SeedSummary seed_store(Store& store, const Content& content, const SeedOptions& o, std::int64_t now_ms) {
  SeedSummary summary;
  std::mt19937 rng(o.seed);
  std::vector<Member> members;
  for (int i = 0; i < o.players; ++i) {
    const std::string name = std::string(kNames[static_cast<std::size_t>(i) % std::size(kNames)]) + "_" + std::to_string(i + 1);
    if (auto m = store.find_member(name, false, false)) {
      members.push_back(*m);
      ++summary.members_found;
      continue;
    }
    // Drawn only for a new member, so a run that finds its members reaches the games at another
    // point of the random sequence.
    const char* flag = kFlags[rng() % std::size(kFlags)];
    members.push_back(store.create_member(name, "FREE", false, false, false, flag, 0, 1));
    ++summary.members_created;
  }
  if (members.empty() || content.topics().empty()) return summary;

  const std::int64_t span_ms = static_cast<std::int64_t>(std::max(o.months, 1)) * 30LL * 24 * 3600 * 1000;
  std::uniform_int_distribution<std::int64_t> when(now_ms - span_ms, now_ms - 60'000);
  const int most = std::min<int>(static_cast<int>(members.size()), 30);
  // With a single member the range is 1 to 1, since the lower bound must not exceed the upper.
  std::uniform_int_distribution<int> count(std::min(2, most), most);
  std::vector<std::size_t> order(members.size());
  std::iota(order.begin(), order.end(), 0);
  // Not taken from the seed: it keeps the lobby ids of repeated runs apart.
  const std::uint32_t run = std::random_device{}();
  for (int g = 0; g < o.games; ++g) {
    const Topic& topic = content.topics()[rng() % content.topics().size()];
    // The first n entries of the shuffled order play, so nobody appears twice in one game.
    std::shuffle(order.begin(), order.end(), rng);
    GameRecord game;
    game.lobby_id = "seed-" + std::to_string(run) + "-" + std::to_string(g);
    game.end_ms = when(rng);
    game.start_ms = game.end_ms - 90'000;
    const int n = count(rng);
    // From 4 to 12. With 12 questions and 4 players, the last place (k = 3) gets 12 - 9 = 3
    // rounds, or 2 after the noise.
    const int questions = 4 + static_cast<int>(rng() % 9);
    for (int k = 0; k < n; ++k) {
      const Member& m = members[order[static_cast<std::size_t>(k)]];
      ResultRow r;
      r.member_id = m.id;
      r.name = m.name;
      r.rank = k + 1;
      // Better places answered more: rounds and score fall with the rank, with some noise.
      r.rounds = std::max(1, questions - k * questions / n - static_cast<int>(rng() % 2));
      r.streak = 1 + static_cast<int>(rng() % static_cast<unsigned>(r.rounds));
      r.score = r.rounds * 100 + static_cast<int>(rng() % 400);
      r.prize = k < static_cast<int>(o.prizes.size()) ? o.prizes[static_cast<std::size_t>(k)].second : 0.0;
      r.duration_ms = 10'000LL * r.rounds;
      r.parent_tag = topic.id;
      r.sub_category = topic.sub_category;
      r.category = topic.category;
      game.results.push_back(std::move(r));
    }
    store.record_game(game);
    ++summary.games;
    summary.results += n;
  }
  return summary;
}

}  // namespace varnelo::server
