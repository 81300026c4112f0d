/*
 * Builds JSON objects field by field from lobby, player and finished-game records, changing none
 * of them. Small pieces such as the tool counts are embedded in larger messages, and the end
 * message for a watcher extends the elimination message. The round's question comes through
 * Lobby::question, which can return null, so its users fill in placeholder values instead of
 * failing. Ranks, scores and the round number are read as they stand, so callers must bring the
 * lobby up to date first.
 */
#include "server/messages.hpp"

#include <algorithm>

namespace varnelo::server {

ojson tools_json(const Player& p) {
  ojson t;
  t["freeze"] = p.freeze;
  t["pass"] = p.pass;
  t["show"] = p.show;
  t["life"] = p.life;
  return t;
}

ojson no_tools_json() { return ojson{{"freeze", 0}, {"pass", 0}, {"show", 0}, {"life", 0}}; }

ojson lobby_datum(const Lobby& lobby, const Prizes& prizes) {
  ojson d;
  d["lobbyId"] = lobby.id;
  d["gameStartTime"] = lobby.start_ms;
  d["playerCount"] = static_cast<int>(lobby.players.size());
  d["questionCount"] = lobby.question_count;
  // Made an object at once, so that an empty prize list is sent as {} and not as null.
  ojson prize = ojson::object();
  for (const auto& [label, amount] : prizes) prize[label] = amount;
  d["prize"] = prize;
  d["minimumPlayerCount"] = lobby.min_players;
  return d;
}

ojson player_record(const Player& p, const std::string& media_base) {
  ojson r;
  r["playerId"] = p.m.id;
  r["avatarImage"] = media_base + p.m.avatar;
  r["memberType"] = p.m.tier;
  r["uName"] = p.display_name;
  return r;
}

// The wait screen's avatar row shows this list as it stands, so every push carries the whole
// of it, not just the newcomer.
ojson recent_joined(const Lobby& lobby, const std::string& media_base) {
  ojson recent = ojson::array();
  // Walks the join order backwards. With 25 players it takes places 24 down to 5 and stops at 20
  // entries; with fewer than 20 it takes them all.
  for (auto it = lobby.players.rbegin(); it != lobby.players.rend() && recent.size() < kRecentShown; ++it)
    recent.push_back(player_record(*it, media_base));
  return recent;
}

ojson question_event(const Lobby& lobby, const Player& p, const std::string& media_base) {
  const Question* q = lobby.question(p);
  ojson e;
  ojson qd;
  // With no question for this topic and round, the text and image are empty and the id is 0, but
  // the fields are still sent.
  qd["question"] = q ? q->text : "";
  qd["id"] = q ? q->id : 0;
  qd["image"] = q ? media_base + "questions/" + std::to_string(q->id) + ".webp" : "";
  e["question1"] = qd;
  e["playerCount"] = lobby.alive_count();
  e["tools"] = tools_json(p);
  e["nextQuesTime"] = lobby.round_time;
  e["count"] = lobby.question_count;
  e["currentRound"] = lobby.round;
  // What SHOW reveals: how the bots on the same question are going to answer.
  auto counts = lobby.stats.find(p.topic);
  const int left = counts == lobby.stats.end() ? 0 : counts->second.first;
  const int right = counts == lobby.stats.end() ? 0 : counts->second.second;
  // The client shows these as percentages.
  const int total = left + right;
  // Adding half the total rounds to the nearest whole: 1 left and 2 right give (100 + 1) / 3 = 33.
  // The right share is what remains, 67, so the two add up to 100 where rounding each alone might
  // not. With no bots both are 0, which also avoids a division by zero.
  const int left_share = total > 0 ? (left * 100 + total / 2) / total : 0;
  ojson stats;
  stats["leftCount"] = left_share;
  stats["rightCount"] = total > 0 ? 100 - left_share : 0;
  e["questionStats"] = stats;
  return e;
}

ojson eliminated_event(const Lobby& lobby, const Player& p, const std::string& media_base, int most_played_club) {
  ojson e;
  e["playerId"] = p.m.id;
  e["tools"] = tools_json(p);
  e["score"] = static_cast<double>(p.score);
  e["rank"] = p.rank;
  e["prize"] = p.prize;
  e["roundsCompleted"] = p.rounds;
  e["maxStreak"] = p.max_streak;
  // Held at 0 when out_at lies before the first question, so the client is not sent a negative
  // duration.
  e["duration"] = std::max<std::int64_t>(0, p.out_at - lobby.first_question_ms);
  e["avatarImage"] = media_base + p.m.avatar;
  e["flagCode"] = p.m.flag_code;
  e["mostPlayedClubId"] = std::to_string(most_played_club != 0 ? most_played_club : p.topic);
  // The number who started, whereas question_event sends the number still alive under the same
  // key.
  e["playerCount"] = lobby.initial_players;
  return e;
}

ojson round_result_event(const Lobby& lobby, const Player& watcher) {
  // Looked up at lobby.round, so this must be built before the round number moves on.
  const Question* q = lobby.question(watcher);
  ojson e;
  e["lobbyId"] = lobby.id;
  e["qusId"] = q ? q->id : 0;
  // -1 marks a missing question, which 0 could not do since it means the answer is false.
  e["answer"] = q ? (q->truth ? 1 : 0) : -1;
  e["currentRound"] = lobby.round;
  e["playerCount"] = lobby.alive_count();
  return e;
}

ojson watch_state_event(const Lobby& lobby, std::int64_t answer_ms, std::int64_t now_ms) {
  ojson e;
  e["lobbyId"] = lobby.id;
  e["currentRound"] = lobby.round;
  e["roundOpen"] = lobby.round_open;
  e["playerCount"] = lobby.alive_count();
  e["answerTime"] = static_cast<double>(answer_ms);
  e["currentServertime"] = now_ms;
  return e;
}

ojson watch_end_event(const Lobby& lobby, const Player& watcher, const std::string& media_base, int most_played_club) {
  ojson e = eliminated_event(lobby, watcher, media_base, most_played_club);
  e["lobbyId"] = lobby.id;
  // Stays empty when nobody holds rank 1; if several do, the last of them in join order is named.
  std::string winner;
  for (const auto& p : lobby.players)
    if (p.rank == 1) winner = p.display_name;
  e["winnerName"] = winner;
  return e;
}

ojson start_game_event(const Lobby& lobby, const Player& p, std::int64_t next_question_ms, std::int64_t answer_ms,
                       int player_count, std::int64_t now_ms) {
  ojson s;
  s["tools"] = tools_json(p);
  s["lobbyId"] = lobby.id;
  // Sent as text here, while question_event sends a number under the same key.
  s["nextQuesTime"] = std::to_string(next_question_ms);
  s["answerTime"] = static_cast<double>(answer_ms);
  s["playerCount"] = player_count;
  s["currentServertime"] = now_ms;
  return s;
}

ojson verdict_event(std::int64_t question_id, int verdict, std::uint64_t member, ojson tools, double score,
                    double points) {
  ojson v;
  v["qusId"] = question_id;
  v["isCorrect"] = verdict;
  v["playerId"] = std::to_string(member);
  v["tools"] = std::move(tools);
  v["score"] = score;
  v["scoreThisQuestion"] = points;
  v["questionData"] = nullptr;
  return v;
}

ojson tool_verdict_event(std::int64_t question_id, int verdict, std::uint64_t member, ojson tools, double score) {
  ojson v;
  v["qusId"] = question_id;
  v["playerId"] = std::to_string(member);
  v["isCorrect"] = verdict;
  v["tools"] = std::move(tools);
  v["score"] = score;
  // A fixed 0.0, since a tool verdict is given no points; the decimal keeps the floating type that
  // verdict_event sends.
  v["scoreThisQuestion"] = 0.0;
  v["questionData"] = nullptr;
  return v;
}

ojson standing(const Player& p) {
  // Each inner pair begins with a string, which is what makes nlohmann read the list as an object
  // and not an array.
  return {{"playerId", std::to_string(p.m.id)}, {"rank", p.rank}, {"uName", p.display_name},
          {"score", p.score}, {"roundsCompleted", p.rounds}, {"prize", p.prize}};
}

ojson leaderboard_history(const std::vector<GameRecord>& games, std::uint64_t member, const std::string& media_base) {
  ojson history = ojson::array();
  for (const auto& g : games) {
    // Captures the game, so that each row repeats its lobby id and end time.
    auto row = [&](const ResultRow& r) {
      ojson o;
      o["lobbyId"] = g.lobby_id;
      o["playerId"] = std::to_string(r.member_id);
      o["rank"] = r.rank;
      o["uName"] = r.name;
      o["score"] = r.score;
      o["roundsCompleted"] = r.rounds;
      o["prize"] = r.prize;
      o["createdAt"] = g.end_ms;
      o["image"] = media_base + r.avatar;
      return o;
    };
    ojson h;
    h["gameNo"] = g.game_no;
    h["lobbyId"] = g.lobby_id;
    h["time"] = g.end_ms;
    h["leaderboard"] = ojson::array();
    // Stays null when the member is not in the game's results.
    ojson self = nullptr;
    for (std::size_t i = 0; i < g.results.size(); ++i) {
      // Nothing is sorted here: the first ten are taken in stored order, whatever their rank. A
      // member at index 3 appears both here and in selfData, one at index 14 in selfData alone.
      if (i < 10) h["leaderboard"].push_back(row(g.results[i]));
      if (g.results[i].member_id == member) self = row(g.results[i]);
    }
    h["selfData"] = self;
    history.push_back(h);
  }
  return history;
}

}  // namespace varnelo::server
