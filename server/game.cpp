/*
 * Holds the lobbies and answers the REST calls on them under mu_; find_lobby(), lobby_of(),
 * lobby_list() and check_join() take no lock themselves and count on their caller's. A join is
 * split so that the lock is free during the disk write: join_async() checks and marks the member
 * in joining_, the writer saves the row, and finish_join() looks the lobby up again before adding
 * the player. Refusals come back as results with a status; an exception becomes a 500 on the join
 * path and otherwise passes to the caller.
 */
#include "server/game.hpp"

// The game's own state and its REST operations: joins, category changes, leaving, a
// player's state and the pictures of the questions to come.
#include <algorithm>
#include <future>

#include "server/game_fields.hpp"
#include "server/lobby.hpp"
#include "server/messages.hpp"

namespace varnelo::server {

Game::Game(const Settings& settings, Store& store, const Content& content, const Clock& clock, Sink sink,
           std::uint32_t seed)
    : settings_(settings), store_(store), content_(content), clock_(clock), sink_(std::move(sink)), rng_(seed),
      writer_(std::make_unique<LobbyWriter>(store)) {}

// The writer's last completions still reach into the game, so it stops first.
Game::~Game() { stop_writer(); }

// A coordinator's shutdown gets here twice, from Coordinator::stop() and from the destructor, so
// the writer has to bear a second stop.
void Game::stop_writer() { writer_->stop(); }

void Game::set_fanout(Fanout fanout) {
  std::lock_guard lock(mu_);
  fanout_ = std::move(fanout);
}

void Game::send_to(const std::vector<std::uint64_t>& members, std::string text) {
  // With the coordinator's fan-out an empty list would pack into a payload that means everyone, so
  // it must end here.
  if (members.empty()) return;
  if (fanout_) return fanout_(members, std::make_shared<const std::string>(std::move(text)));
  if (sink_)
    for (auto m : members) sink_(m, text);
}

std::string Game::media_base() const { return settings_.base_url() + settings_.media_prefix; }

void Game::send(std::uint64_t member, const std::string& event, const ojson& data, int code) {
  if (sink_) sink_(member, socket_message(event, data, code));
}

void Game::refuse(std::uint64_t member, int code, const std::string& message) {
  ojson data;
  data["message"] = message;
  send(member, "ERROR", data, code);
}

// The pointer is good only while mu_ is held; after that the lobby may be removed.
Lobby* Game::find_lobby(const std::string& id) {
  for (auto& l : lobbies_)
    if (l->id == id) return l.get();
  return nullptr;
}

// In an open lobby membership is enough, but in a running one the player must be alive. Someone
// eliminated therefore counts as being in none and can join the next game.
Lobby* Game::lobby_of(std::uint64_t member, bool running_only) {
  for (auto& l : lobbies_) {
    if (l->state == Lobby::State::Done) continue;
    if (running_only && l->state != Lobby::State::Running) continue;
    if (auto* p = l->player(member); p && (l->state == Lobby::State::Open || p->alive)) return l.get();
  }
  return nullptr;
}

ojson Game::lobby_list() const {
  ojson list = ojson::array();
  for (const auto& l : lobbies_)
    if (l->state == Lobby::State::Open) list.push_back(lobby_datum(*l, settings_.prizes));
  return list;
}

void Game::send_lobby_data(std::uint64_t member) {
  ojson data;
  data["lobbyData"] = lobby_list();
  data["currentServertime"] = clock_.now_ms();
  send(member, "LOBBY_DATA", data);
}

// Checks under mu_, has the row written with mu_ released, and finishes under mu_ again. done runs
// without mu_ held by this code, directly on a refusal and otherwise from the writer's completion.
void Game::join_async(std::uint64_t member, const json& body, JoinDone done) {
  RestResult refusal;
  LobbyMemberRow row;
  std::string lobby_id;
  std::optional<Member> m;
  try {
    m = store_.member(member);  // read before taking the lock: the game does not wait on the disk
    std::lock_guard lock(mu_);
    refusal = check_join(member, body, m);
    if (refusal.ok()) {
      lobby_id = str_of(body, "lobbyId");
      // check_join() has passed, so objectId, its topic and m are all present and may be
      // dereferenced.
      const Topic* t = content_.topic(static_cast<int>(*int_of(body, "objectId")));
      // Others see the member's stored name, which passed the name rule; what the body says is not used.
      row = LobbyMemberRow{member, t->id, m->name, false, clock_.now_ms()};
      // Entered under the same lock as the check, so a second join by this member during the write
      // finds it and is refused.
      joining_.insert(member);
    }
  } catch (const std::exception& e) {
    refusal = {500, std::string("Internal error: ") + e.what(), nullptr, true};
  }
  if (!refusal.ok()) return done(std::move(refusal));
  // The completion can run after this call has returned, so it holds copies of the member and the
  // row, not references.
  writer_->submit(lobby_id, row, [this, who = *m, lobby_id, row, done = std::move(done)](bool saved, const std::string& error) {
    RestResult r;
    try {
      r = finish_join(who, lobby_id, row, saved, error);
    } catch (const std::exception& e) {
      r = {500, std::string("Internal error: ") + e.what(), nullptr, true};
    }
    done(std::move(r));
  });
}

// Waiting for the result keeps answer alive for the callback that refers to it. The caller must
// not hold mu_, since both halves of the join take it.
RestResult Game::join(std::uint64_t member, const json& body) {
  std::promise<RestResult> answer;
  auto result = answer.get_future();
  join_async(member, body, [&answer](RestResult r) { answer.set_value(std::move(r)); });
  return result.get();
}

// Whether the member may join the lobby the body names; status 200 when so.
RestResult Game::check_join(std::uint64_t member, const json& body, const std::optional<Member>& m) {
  if (!body.is_object()) return {400, "Body must be a JSON object.", nullptr, true};
  if (auto bad = bad_numbers(body, {"objectId", "subCategoryId"}); !bad.empty()) return {400, bad, nullptr, true};
  if (!names_member(body, "memberId", member)) return {403, "memberId does not match the signed-in member.", nullptr, true};
  const auto topic = int_of(body, "objectId");
  const auto sub = int_of(body, "subCategoryId");
  const std::string lobby_id = str_of(body, "lobbyId");
  if (!topic || lobby_id.empty()) return {400, "objectId and lobbyId are required.", nullptr, true};
  const Topic* t = content_.topic(static_cast<int>(*topic));
  if (!t) return {404, "Unknown category.", nullptr, true};
  // A sub-category of -1, or none at all, passes with any topic; another value must be the topic's
  // own.
  if (sub && *sub != -1 && *sub != t->sub_category) return {400, "The category does not belong to that sub-category.", nullptr, true};
  Lobby* l = find_lobby(lobby_id);
  if (!l) return {404, "Lobby not found.", nullptr, true};
  // A join still on its way to the disk counts as made.
  if ((l->player(member) || joining_.count(member)) && l->state == Lobby::State::Open)
    return {400, "User already joined this lobby.", nullptr, true};
  // The first open lobby in the list is the one that takes joins; a later one is refused below
  // even though it is open.
  Lobby* current = nullptr;
  for (auto& x : lobbies_)
    if (x->state == Lobby::State::Open) {
      current = x.get();
      break;
    }
  if (l != current) return {400, "This lobby is not open for joining.", nullptr, true};
  if (lobby_of(member, true)) return {400, "You are playing a game already.", nullptr, true};
  if (!m) return {401, "Unknown member.", nullptr, true};
  return {200, "", nullptr, false};
}

// The join's row is on disk (or not): the member enters the lobby and hears so.
RestResult Game::finish_join(const Member& m, const std::string& lobby_id, const LobbyMemberRow& row, bool saved,
                             const std::string& error) {
  std::lock_guard lock(mu_);
  // Comes ahead of every return, so a failed or late join does not block the member from trying
  // again.
  joining_.erase(m.id);
  if (!error.empty()) return {500, "The join could not be saved: " + error, nullptr, true};
  // The lobby may have started or been called off while the row was being written; either
  // way its rows are gone from the store, this one included.
  Lobby* l = find_lobby(lobby_id);
  // saved can be false without an error text; that is answered like a closed lobby, not as a
  // server failure.
  if (!saved || !l || l->state != Lobby::State::Open) return {400, "This lobby is not open for joining.", nullptr, true};
  add_player(*l, m, row.topic, false, row.joined_at, row.display_name, true);
  // Joining one lobby leaves any other open one (the store moved the member already).
  for (auto& x : lobbies_)
    if (x->state == Lobby::State::Open && x.get() != l) x->remove(m.id);
  ojson data;
  data["startTime"] = std::to_string(l->start_ms);
  data["activeUserCount"] = static_cast<int>(l->players.size());
  data["lobbyId"] = l->id;
  ojson joined;
  joined["player"]["recentJoined"] = recent_joined(*l, media_base());
  joined["player"]["type"] = "LOBBY_JOINED";
  joined["lobbyData"] = lobby_list();
  send(m.id, "LOBBY_JOINED", joined);
  return {200, "Joined.", data, false};
}

RestResult Game::rejoin(std::uint64_t member, const json& body) {
  std::lock_guard lock(mu_);
  if (!body.is_object()) return {400, "Body must be a JSON object.", nullptr, true};
  if (auto bad = bad_numbers(body, {"objectId"}, {"memeberId"}); !bad.empty()) return {400, bad, nullptr, true};
  // The client spells this member "memeberId"; the plain spelling is taken too.
  if (!names_member(body, "memeberId", member) && !names_member(body, "memberId", member))
    return {403, "memberId does not match the signed-in member.", nullptr, true};
  const auto topic = int_of(body, "objectId");
  if (!topic) return {400, "objectId is required.", nullptr, true};
  const Topic* t = content_.topic(static_cast<int>(*topic));
  if (!t) return {404, "Unknown category.", nullptr, true};
  Lobby* l = find_lobby(str_of(body, "lobbyId"));
  if (!l) return {404, "Lobby not found.", nullptr, true};
  Player* p = l->player(member);
  if (!p) return {400, "You are not in this lobby.", nullptr, true};
  if (l->state != Lobby::State::Open) return {400, "The game has started already.", nullptr, true};
  // The store is written first: if it throws, the player in memory keeps the old topic. exit()
  // removes a member in the same order.
  store_.set_lobby_member_topic(l->id, member, t->id);
  p->topic = t->id;
  p->sub_category = t->sub_category;
  p->category = t->category;
  p->image_cursor = 0;
  return {200, "Category changed.", nullptr, false};
}

RestResult Game::exit(std::uint64_t member, const json& body) {
  std::lock_guard lock(mu_);
  if (!body.is_object()) return {400, "Body must be a JSON object.", nullptr, true};
  if (auto bad = bad_numbers(body, {}); !bad.empty()) return {400, bad, nullptr, true};
  if (!names_member(body, "memberId", member)) return {403, "memberId does not match the signed-in member.", nullptr, true};
  Lobby* l = find_lobby(str_of(body, "lobbyId"));
  if (!l) return {404, "Lobby not found.", nullptr, true};
  if (!l->player(member)) return {400, "You are not in this lobby.", nullptr, true};
  if (l->state != Lobby::State::Open) return {400, "The game has started already.", nullptr, true};
  store_.remove_lobby_member(l->id, member);
  l->remove(member);
  return {200, "Left the lobby.", nullptr, false};
}

RestResult Game::player_state(std::uint64_t member, const std::string& lobby_id) {
  std::lock_guard lock(mu_);
  Lobby* l = find_lobby(lobby_id);
  if (!l) {
    // A lobby gone from memory is FINISHED only for a member with a stored result, else a 404. In
    // a lobby still held, a member who is no player gets a 200 with NONE.
    if (store_.result_of(lobby_id, member)) return {200, "", "FINISHED", false};
    return {404, "Lobby not found.", nullptr, false};
  }
  const Player* p = l->player(member);
  if (!p) return {200, "", "NONE", false};
  if (l->state == Lobby::State::Open) return {200, "", "INLOBBY", false};
  if (l->state == Lobby::State::Running) return {200, "", p->alive ? "INGAME" : "ELIMINATED", false};
  return {200, "", "FINISHED", false};
}

// nullopt keeps an unknown id apart from a false statement. The first match wins, so ids must be
// unique across lobbies and topics.
std::optional<bool> Game::truth_of_question(int id) {
  std::lock_guard lock(mu_);
  for (const auto& l : lobbies_)
    for (const auto& [topic, list] : l->questions)
      for (const auto& q : list)
        if (q.id == id) return q.truth;
  return std::nullopt;
}

std::string Game::picture_of_question(int id) {
  std::lock_guard lock(mu_);
  for (const auto& l : lobbies_)
    for (const auto& [topic, list] : l->questions)
      for (const auto& q : list)
        if (q.id == id) return q.picture;
  return {};
}

RestResult Game::gameplay_images(std::uint64_t member, const std::string& lobby_id, std::map<int, std::string>& keys) {
  std::lock_guard lock(mu_);
  Lobby* l = find_lobby(lobby_id);
  // An unknown lobby id falls back on the lobby where the member is waiting or still alive.
  if (!l) l = lobby_of(member, false);
  if (!l) return {404, "Lobby not found.", nullptr, false};
  Player* p = l->player(member);
  if (!p) return {403, "You are not in this lobby.", nullptr, false};
  // Indexing creates an empty list for a topic that has none yet; the range below is then empty
  // and the answer is a 200 without keys.
  const auto& list = l->questions[p->topic];
  // From the next question the player has not seen: the client rebuilds its buffer from each
  // batch, so a batch must cover every question still to come, not only the ones never sent.
  const int from = std::max(0, l->round + 1);
  // With round 2, a batch of 5 and 10 questions, from is 3 and to is 8, so indexes 3 to 7 are
  // sent. With 6 questions to stops at 6. A batch setting below 1 counts as 1.
  const int to = std::min(static_cast<int>(list.size()), from + std::max(1, settings_.image_batch));
  for (int i = from; i < to; ++i) keys[list[static_cast<std::size_t>(i)].id] = list[static_cast<std::size_t>(i)].picture;
  p->image_cursor = to;
  return {200, "", nullptr, false};
}

}  // namespace varnelo::server
