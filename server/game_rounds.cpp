#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "server/game.hpp"
#include "server/game_fields.hpp"
#include "server/lobby.hpp"
#include "server/messages.hpp"

// The round clock of a running game: questions on time, answer windows, verdicts, lives,
// elimination, ranks and the game's end.
namespace varnelo::server {

namespace {

// The human players' most played clubs, in one store lookup for all of them.
std::map<std::uint64_t, int> clubs_of(Store& store, const std::vector<Player*>& players) {
  std::vector<std::uint64_t> ids;
  for (const auto* p : players)
    if (!p->bot) ids.push_back(p->m.id);
  return ids.empty() ? std::map<std::uint64_t, int>{} : store.most_played_clubs(ids);
}

int club_of(const std::map<std::uint64_t, int>& clubs, std::uint64_t member) {
  const auto it = clubs.find(member);
  return it == clubs.end() ? 0 : it->second;
}

}  // namespace

std::int64_t Game::deadline(const Lobby& lobby, const Player& p) const {
  return lobby.round_time + settings_.timings.answer_ms + settings_.timings.grace_ms + (p.froze ? kFreezeMs : 0) +
         (p.showed ? kShowMs : 0);
}

void Game::advance(Lobby& lobby, std::int64_t now) {
  if (lobby.state == Lobby::State::Open) {
    bot_joins(lobby, now);
    // The last joins before the start still go out, ahead of the start itself.
    if (lobby.recent_due != kNever && (now >= lobby.recent_due || now >= lobby.start_ms)) push_recent(lobby);
    if (now >= lobby.start_ms) {
      if (static_cast<int>(lobby.players.size()) >= lobby.min_players) {
        start_game(lobby, now);
      } else {
        // Too few players: the game does not happen and those who joined wait for the next lobby.
        lobby.state = Lobby::State::Done;
        lobby.drop_at = now;
        promote(now);
        Lobby* next = nullptr;
        for (auto& l : lobbies_)
          if (l->state == Lobby::State::Open) {
            next = l.get();
            break;
          }
        for (auto& p : lobby.players) {
          if (next && !p.bot && next->player(p.m.id) == nullptr) add_player(*next, p.m, p.topic, false, now, p.display_name);
        }
        store_.close_lobby(lobby.id);
        for (auto& p : lobby.players)
          if (!p.bot) {
            send(p.m.id, "END_LOBBY", ojson{{"lobbyId", lobby.id}});
            send_lobby_data(p.m.id);
          }
        for (auto id : lobby.watchers) send_lobby_data(id);
      }
    }
    return;
  }
  if (lobby.state != Lobby::State::Running) return;
  for (int guard = 0; guard < 4; ++guard) {
    if (!lobby.round_open) {
      if (now < lobby.next_round_time - settings_.timings.question_lead_ms) return;
      open_round(lobby);
    }
    for (auto i : lobby.bots) {
      Player& p = lobby.players[i];
      if (p.alive && !p.settled && now >= p.bot_at && now >= lobby.round_time)
        settle_answer(lobby, p, p.bot_answer, std::max(now, p.bot_at), false);
    }
    if (lobby.unsettled > 0) {
      // Until the common deadline nobody's time is up. After it only FREEZE and SHOW keep a
      // round open, so the latest deadline is worked out afresh each time.
      const std::int64_t common = lobby.round_time + settings_.timings.answer_ms + settings_.timings.grace_ms;
      if (now < common) return;
      std::int64_t last = 0;
      for (const auto& p : lobby.players)
        if (p.alive && !p.settled) last = std::max(last, deadline(lobby, p));
      lobby.close_at = last;
      if (now < last) return;
    }
    close_round(lobby, now);
    if (lobby.state != Lobby::State::Running) return;
  }
}

void Game::open_round(Lobby& lobby) {
  ++lobby.round;
  lobby.round_open = true;
  lobby.round_time = lobby.next_round_time;
  lobby.close_at = lobby.round_time + settings_.timings.answer_ms + settings_.timings.grace_ms;
  lobby.unsettled = 0;
  lobby.stats.clear();
  for (auto& p : lobby.players) {
    p.settled = !p.alive;
    lobby.unsettled += p.alive ? 1 : 0;
    p.froze = p.showed = false;
    p.freeze_at = 0;
    p.bot_at = kNever;
    if (p.bot && p.alive) plan_bot(lobby, p);
  }
  // Players on the same topic with the same counts get the same text: it is written once and
  // shared by all their sockets, so a large game's fan-out is not spent building or copying
  // identical messages.
  std::map<std::tuple<int, int, int, int, int>, std::pair<std::string, std::vector<std::uint64_t>>> groups;
  for (auto& p : lobby.players) {
    if (!p.alive || p.bot) continue;
    auto [it, fresh] = groups.try_emplace(std::make_tuple(p.topic, p.life, p.pass, p.freeze, p.show));
    if (fresh) it->second.first = socket_message("QUESTION", question_event(lobby, p, media_base()));
    it->second.second.push_back(p.m.id);
  }
  for (auto& [key, group] : groups) send_to(group.second, std::move(group.first));
  for (auto id : lobby.game_watchers)
    if (Player* w = lobby.player(id)) send_question(lobby, *w);
}

void Game::settle(Lobby& lobby, Player& p) {
  if (p.settled) return;
  p.settled = true;
  lobby.unsettled -= 1;
}

void Game::start_game(Lobby& lobby, std::int64_t now) {
  // A game under way is not resumed after a restart; only its finished result is kept.
  store_.start_lobby(lobby.id);
  lobby.state = Lobby::State::Running;
  lobby.bot_schedule.clear();
  lobby.first_question_ms = lobby.start_ms + settings_.timings.first_question_delay_ms;
  lobby.next_round_time = lobby.first_question_ms;
  lobby.initial_players = static_cast<int>(lobby.players.size());
  lobby.bots.clear();
  for (std::size_t i = 0; i < lobby.players.size(); ++i)
    if (lobby.players[i].bot) lobby.bots.push_back(i);
  std::vector<std::uint64_t> humans;
  for (const auto& p : lobby.players)
    if (!p.bot) humans.push_back(p.m.id);
  const auto held = humans.empty() ? std::map<std::uint64_t, ToolSlots>{} : store_.slots_of(humans);
  for (auto& p : lobby.players) {
    p.life = settings_.timings.lives;
    if (p.bot) {
      p.pass = p.freeze = p.show = settings_.tool_slots;
    } else {
      // A player brings into the game the tool slots that are not cooling down.
      const auto it = held.find(p.m.id);
      const ToolSlots slots = it == held.end() ? ToolSlots{} : it->second;
      auto ready = [&](const std::vector<std::int64_t>& v) {
        return static_cast<int>(std::count_if(v.begin(), v.end(), [&](std::int64_t t) { return t < 0 || t <= now; }));
      };
      p.pass = ready(slots[0]);
      p.freeze = ready(slots[1]);
      p.show = ready(slots[2]);
    }
  }
  for (auto& p : lobby.players) {
    if (p.bot) continue;
    send(p.m.id, "START_GAME",
         start_game_event(lobby, p, lobby.first_question_ms, settings_.timings.answer_ms, lobby.initial_players, now));
  }
  promote(now);
  // Those who only watched see the next lobby become current.
  for (auto id : lobby.watchers)
    if (!lobby.player(id)) send_lobby_data(id);
}

void Game::send_question(Lobby& lobby, Player& p, const char* event) { send(p.m.id, event, question_event(lobby, p, media_base())); }

void Game::settle_answer(Lobby& lobby, Player& p, int answer, std::int64_t now, bool reply) {
  const Question* q = lobby.question(p);
  int verdict = 0, points = 0;
  if (q && answer != -1 && (answer == 1) == q->truth) {
    verdict = 1;
    std::int64_t frozen = p.froze ? std::min(kFreezeMs, std::max<std::int64_t>(0, now - p.freeze_at)) : 0;
    const std::int64_t elapsed = std::max<std::int64_t>(0, now - lobby.round_time - frozen);
    points = static_cast<int>(std::clamp<std::int64_t>(settings_.timings.answer_ms - elapsed, 0, settings_.timings.answer_ms));
    p.score += points;
    p.streak += 1;
    p.max_streak = std::max(p.max_streak, p.streak);
  } else {
    p.life = std::max(0, p.life - 1);
    p.streak = 0;
  }
  settle(lobby, p);
  if (reply) {
    send(p.m.id, "ANSWER", verdict_event(q ? q->id : 0, verdict, p.m.id, tools_json(p), static_cast<double>(p.score),
                                         static_cast<double>(points)));
  }
}

void Game::close_round(Lobby& lobby, std::int64_t now) {
  lobby.round_open = false;
  lobby.unsettled = 0;
  lobby.close_at = kNever;
  for (auto& p : lobby.players) {
    if (!p.alive || p.settled) continue;
    // No answer in the window counts as a wrong one.
    p.life = std::max(0, p.life - 1);
    p.streak = 0;
    p.settled = true;
  }
  std::vector<Player*> out;
  for (auto& p : lobby.players) {
    if (!p.alive) continue;
    if (p.life <= 0) out.push_back(&p);
    else p.rounds += 1;
  }
  const int survivors = lobby.alive_count() - static_cast<int>(out.size());
  const bool last_round = lobby.round + 1 >= lobby.question_count;
  const bool finished = last_round || survivors == 0 || (survivors == 1 && lobby.initial_players > 1);
  // Out in the same round: the better score ranks higher; all rank below the survivors.
  std::stable_sort(out.begin(), out.end(), [](const Player* a, const Player* b) { return a->score > b->score; });
  for (std::size_t i = 0; i < out.size(); ++i) {
    Player& p = *out[i];
    p.alive = false;
    p.out_at = now;
    p.rank = survivors + static_cast<int>(i) + 1;
    p.prize = p.rank >= 1 && p.rank <= static_cast<int>(settings_.prizes.size())
                  ? settings_.prizes[static_cast<std::size_t>(p.rank - 1)].second : 0.0;
  }
  // Those watching hear the answer and the count left before anyone's end.
  for (auto id : lobby.game_watchers)
    if (Player* w = lobby.player(id)) send(id, "ROUND_RESULT", round_result_event(lobby, *w));
  auto tell_out = [&] {
    const auto clubs = clubs_of(store_, out);
    for (auto* p : out)
      if (!p->bot) send(p->m.id, "ELIMINATED", eliminated_event(lobby, *p, media_base(), club_of(clubs, p->m.id)));
  };
  if (finished) {
    end_game(lobby, now);
    tell_out();
    return;
  }
  tell_out();
  lobby.next_round_time = now + settings_.timings.intermission_ms;
}

void Game::end_game(Lobby& lobby, std::int64_t now) {
  std::vector<Player*> alive;
  for (auto& p : lobby.players)
    if (p.alive) alive.push_back(&p);
  std::stable_sort(alive.begin(), alive.end(), [](const Player* a, const Player* b) {
    return a->score != b->score ? a->score > b->score : a->rounds > b->rounds;
  });
  for (std::size_t i = 0; i < alive.size(); ++i) {
    Player& p = *alive[i];
    p.rank = static_cast<int>(i) + 1;
    p.out_at = now;
    p.prize = p.rank <= static_cast<int>(settings_.prizes.size()) ? settings_.prizes[i].second : 0.0;
  }
  lobby.state = Lobby::State::Done;
  lobby.drop_at = now + 60'000;
  GameRecord rec;
  rec.lobby_id = lobby.id;
  rec.start_ms = lobby.start_ms;
  rec.end_ms = now;
  std::vector<const Player*> ranked;
  for (const auto& p : lobby.players) ranked.push_back(&p);
  std::stable_sort(ranked.begin(), ranked.end(), [](const Player* a, const Player* b) { return a->rank < b->rank; });
  for (const auto* p : ranked) {
    ResultRow r;
    r.member_id = p->m.id;
    r.name = p->display_name;
    r.rank = p->rank;
    r.score = p->score;
    r.rounds = p->rounds;
    r.streak = p->max_streak;
    r.prize = p->prize;
    r.duration_ms = std::max<std::int64_t>(0, p->out_at - lobby.first_question_ms);
    r.parent_tag = p->topic;
    r.sub_category = p->sub_category;
    r.category = p->category;
    rec.results.push_back(std::move(r));
  }
  store_.record_game(rec);
  for (auto id : lobby.game_watchers)
    if (const Player* w = lobby.player(id)) send(id, "WATCH_END", watch_end_event(lobby, *w, media_base(), store_.most_played_club(id)));
  lobby.game_watchers.clear();
  const auto clubs = clubs_of(store_, alive);
  for (auto* p : alive)
    if (!p->bot) send(p->m.id, "GAME_END", eliminated_event(lobby, *p, media_base(), club_of(clubs, p->m.id)));
  ojson board = ojson::array();
  for (std::size_t i = 0; i < ranked.size() && i < 10; ++i) {
    board.push_back(standing(*ranked[i]));
  }
  for (const auto* p : ranked) {
    if (p->bot) continue;
    ojson e;
    e["leaderboard"] = board;
    e["self"] = standing(*p);
    send(p->m.id, "LEADERBOARD", e);
  }
  // After the players' own ends, everyone connected hears that the boards changed.
  send(kEveryone, "LEADERBOARD_UPDATED", ojson{{"lobbyId", lobby.id}, {"gameNo", rec.game_no}});
}

}  // namespace varnelo::server
