#include <string_view>
#include <unordered_map>

#include "server/game.hpp"
#include "server/game_fields.hpp"
#include "server/lobby.hpp"
#include "server/messages.hpp"

// The socket messages a member sends: each checked, then handled by its name. A handler
// answers false when it refused the request.
namespace varnelo::server {

void Game::on_socket_text(std::uint64_t member, const std::string& text) {
  std::lock_guard lock(mu_);
  const JsonRead read = read_json(text);
  if (!read.ok()) return refuse(member, 400, "Message is " + read.error + ".");
  const json& env = read.value;
  if (!env.is_object()) return refuse(member, 400, "Message is not a JSON envelope.");
  auto name_it = env.find("eventName");
  if (name_it == env.end() || !name_it->is_string()) return refuse(member, 400, "Message has no eventName.");
  const std::string name = name_it->get<std::string>();
  const json data = env.contains("data") ? env["data"] : json();
  if (name == "PONG") return;
  if (!data.is_object()) return refuse(member, 400, name + " needs a data object.");
  if (auto bad = bad_numbers(data, {"qusId", "currentRound"}, {"playerId"}); !bad.empty()) return refuse(member, 400, bad);
  // The protocol names the player inside the message; the socket's own member is the only one it may name.
  if (!names_member(data, "playerId", member)) return refuse(member, 403, name + " names another player.");
  // The clock exchange: the client's own time echoed with ours, so it can time the link. It
  // changes nothing, so the lobbies are not looked at for it.
  if (name == "SERVER_TIME") {
    const auto client_time = int_of(data, "clientTime");
    if (!client_time) return refuse(member, 400, "SERVER_TIME needs a whole clientTime.");
    return send(member, "SERVER_TIME", ojson{{"clientTime", *client_time}, {"currentServertime", clock_.now_ms()}});
  }
  using Handler = bool (Game::*)(std::uint64_t member, const json& data, std::int64_t now);
  static const std::unordered_map<std::string_view, Handler> kHandlers = {
      {"PLAYER_DETAILS", &Game::on_player_details},
      {"GET_ACTIVE_LOBBIES", &Game::on_active_lobbies},
      {"WATCH_LOBBY", &Game::on_watch_lobby},
      {"GET_LEADERBOARD_HISTORY", &Game::on_leaderboard_history},
      {"FIRST_QUESTION", &Game::on_first_question},
      {"WATCH_GAME", &Game::on_watch_game},
      {"VERIFY_ANSWER", &Game::handle_answer},
      {"TOOL", &Game::handle_tool},
  };
  const auto now = clock_.now_ms();
  // A refused request changes nothing, so the lobbies are not looked at again for it.
  if (auto it = kHandlers.find(name); it == kHandlers.end())
    refuse(member, 400, "Unknown event " + name + ".");
  else if (!(this->*(it->second))(member, data, now))
    return;
  for (std::size_t i = 0; i < lobbies_.size(); ++i) advance(*lobbies_[i], now);
}

bool Game::on_player_details(std::uint64_t member, const json&, std::int64_t now) {
  send(member, "PLAYER_CONNECTED", ojson{{"data", ojson{{"playerId", member}}}, {"currentServertime", now}});
  send_lobby_data(member);
  // A player coming back mid-game gets the game and its current question again.
  if (Lobby* l = lobby_of(member, true)) {
    Player* p = l->player(member);
    // Until open_round raises round to 0, the planned time of the first question is sent; after
    // that, the current round's own time.
    send(member, "START_GAME",
         start_game_event(*l, *p, l->round >= 0 ? l->round_time : l->first_question_ms, settings_.timings.answer_ms,
                          l->alive_count(), now));
    if (l->round_open) send_question(*l, *p, "NEW_QUESTIONS");
  }
  return true;
}

bool Game::on_active_lobbies(std::uint64_t member, const json&, std::int64_t) {
  send_lobby_data(member);
  return true;
}

bool Game::on_watch_lobby(std::uint64_t member, const json& data, std::int64_t) {
  Lobby* l = find_lobby(str_of(data, "lobbyId"));
  if (!l) {
    refuse(member, 404, "Unknown lobby.");
    return false;
  }
  // A member watches one lobby at a time. The unknown id was refused above, so a bad request
  // leaves the earlier watch in place.
  for (auto& other : lobbies_) other->watchers.erase(member);
  l->watchers.insert(member);
  return true;
}

bool Game::on_leaderboard_history(std::uint64_t member, const json&, std::int64_t now) {
  send(member, "LEADERBOARD_HISTORY",
       ojson{{"history", leaderboard_history(store_.recent_games(10), member, media_base())}, {"currentServertime", now}});
  return true;
}

// An eliminated player follows the rest of their game. The answer says where it stands and,
// with a round open, its card comes at once; a game already over answers with its end.
bool Game::on_watch_game(std::uint64_t member, const json& data, std::int64_t now) {
  Lobby* l = find_lobby(str_of(data, "lobbyId"));
  Player* p = l ? l->player(member) : nullptr;
  if (!p || p->bot || l->state == Lobby::State::Open) {
    refuse(member, 404, "You played no game of that lobby.");
    return false;
  }
  if (l->state == Lobby::State::Running && p->alive) {
    refuse(member, 409, "You are still playing: a game is watched once you are out.");
    return false;
  }
  if (l->state == Lobby::State::Done) {
    send(member, "WATCH_END", watch_end_event(*l, *p, media_base(), store_.most_played_club(member)));
    return true;
  }
  l->game_watchers.insert(member);
  send(member, "WATCH_GAME", watch_state_event(*l, settings_.timings.answer_ms, now));
  if (l->round_open) send_question(*l, *p, "QUESTION");
  return true;
}

bool Game::on_first_question(std::uint64_t member, const json& data, std::int64_t) {
  if (data.contains("token")) {
    auto owner = store_.member_for_token(str_of(data, "token"));
    if (!owner || *owner != member) {
      refuse(member, 403, "FIRST_QUESTION carries another member's token.");
      return false;
    }
  }
  Lobby* l = lobby_of(member, true);
  if (!l) {
    refuse(member, 404, "You are not playing a game.");
    return false;
  }
  // A question sent again on request goes as NEW_QUESTIONS; the scheduled one as QUESTION.
  if (l->round_open) send_question(*l, *l->player(member), "NEW_QUESTIONS");
  // Before the first round opens the question leaves on time by itself.
  return true;
}

bool Game::handle_answer(std::uint64_t member, const json& data, std::int64_t now) {
  Lobby* l = find_lobby(str_of(data, "lobbyId"));
  // An unknown lobbyId, or one whose game is not running, falls back to the member's own running
  // game.
  if (!l || l->state != Lobby::State::Running) l = lobby_of(member, true);
  Player* p = l ? l->player(member) : nullptr;
  const auto qus = int_of(data, "qusId");
  const auto answer = int_of(data, "answer");
  const auto round = int_of(data, "currentRound");
  // An incomplete message costs no life and leaves the player unsettled, so a valid answer can
  // still follow.
  if (!p || !qus || !answer) {
    send(member, "ANSWER",
         verdict_event(qus.value_or(0), 0, member, p ? tools_json(*p) : no_tools_json(),
                       p ? static_cast<double>(p->score) : 0.0, 0.0));
    return true;
  }
  const Question* q = l->question(*p);
  // Counted only for the open round's own question, inside its window on the server's clock.
  const bool counted = p->alive && !p->settled && l->round_open && q && *qus == q->id &&
                       (!round || *round == l->round) && now >= l->round_time && now <= deadline(*l, *p) &&
                       *answer >= -1 && *answer <= 1;
  if (counted) {
    // Sends the reply itself. With answer_ms at 10000, a right answer 3000 ms after round_time
    // earns 7000 points. An answer of -1 gets here too, but scores nothing and costs a life.
    settle_answer(*l, *p, static_cast<int>(*answer), now, true);
    return true;
  }
  // Late, repeated or mismatched answers end here with the score unchanged.
  send(member, "ANSWER", verdict_event(*qus, 0, member, tools_json(*p), static_cast<double>(p->score), 0.0));
  return true;
}

bool Game::handle_tool(std::uint64_t member, const json& data, std::int64_t now) {
  Lobby* l = find_lobby(str_of(data, "lobbyId"));
  if (!l || l->state != Lobby::State::Running) l = lobby_of(member, true);
  Player* p = l ? l->player(member) : nullptr;
  const std::string tool = str_of(data, "tool");
  const auto qus = int_of(data, "qusId");
  const Question* q = p ? l->question(*p) : nullptr;
  // One pointer lets a single test and decrement serve all three tools. The index follows the
  // order in which start_game reads the stored slots. An unknown tool leaves the pointer null and
  // is declined below.
  int* count = nullptr;
  int slot_index = -1;
  if (p) {
    if (tool == "PASS") { count = &p->pass; slot_index = 0; }
    else if (tool == "FREEZE") { count = &p->freeze; slot_index = 1; }
    else if (tool == "SHOW") { count = &p->show; slot_index = 2; }
  }
  // PASS needs no flag of its own because it settles the player. FREEZE and SHOW work once per
  // question, until open_round clears their flags, and each extends the deadline tested here.
  const bool usable = p && count && *count > 0 && p->alive && !p->settled && l->round_open && q && qus &&
                      *qus == q->id && now >= l->round_time && now <= deadline(*l, *p) &&
                      !(tool == "FREEZE" && p->froze) && !(tool == "SHOW" && p->showed);
  if (!usable) {
    send(member, "VERIFY_TOOL",
         tool_verdict_event(qus.value_or(0), 0, member, p ? tools_json(*p) : no_tools_json(),
                            p ? static_cast<double>(p->score) : 0.0));
    return true;
  }
  *count -= 1;
  // The spent slot cools down from now.
  ToolSlots slots = store_.slots(member);
  auto& list = slots[static_cast<std::size_t>(slot_index)];
  // Marks one ready slot, negative or already past. With a cooldown of 60000 and now at 1000, {-1,
  // -1} becomes {61000, -1}, so a game starting before 61000 counts one ready slot.
  for (auto& t : list)
    if (t < 0 || t <= now) {
      t = now + settings_.tool_cooldown_ms;
      break;
    }
  store_.set_slots(member, slots);
  int verdict = 0;
  if (tool == "PASS") {
    settle(*l, *p);  // no life lost, no points; the streak stands
    verdict = 2;
  } else if (tool == "FREEZE") {
    p->froze = true;
    // settle_answer takes the time since this moment, up to kFreezeMs, off the elapsed time:
    // frozen at 2000 ms and answered at 5000, the answer scores as if given at 2000, if kFreezeMs
    // is at least 3000.
    p->freeze_at = now;
    verdict = q->truth ? 1 : 0;  // the client judges the frozen answer itself
  } else {
    // Lengthens the deadline by kShowMs, but the points go on falling meanwhile.
    p->showed = true;
  }
  send(member, "VERIFY_TOOL", tool_verdict_event(qus.value_or(0), verdict, member, tools_json(*p), static_cast<double>(p->score)));
  return true;
}

}  // namespace varnelo::server
