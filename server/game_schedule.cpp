/*
 * Supplies lobbies and moves them along by the clock. At start they are restored from the store or
 * opened afresh; promote then keeps two open, and tick advances them all, drops the finished ones
 * and pings. next_due_ms gives the earliest time at which tick has something to do. start, tick
 * and next_due_ms take mu_, while the other methods here do not lock.
 */
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "server/game.hpp"
#include "server/game_fields.hpp"
#include "server/lobby.hpp"
#include "server/messages.hpp"

// Lobbies on a schedule: opening, restoring after a restart, joins and their pushes, and the
// rules' clock that runs whatever is due.
namespace varnelo::server {

void Game::start() {
  std::lock_guard lock(mu_);
  // Must come before promote, whose schedule_bots draws from this pool.
  make_bot_pool();
  const auto now = clock_.now_ms();
  next_ping_ms_ = now + settings_.ws_ping_ms;
  if (lobbies_.empty()) {
    restore_lobbies(now);
    if (lobbies_.empty()) open_lobby(now + settings_.timings.lobby_countdown_ms);
    promote(now);
  }
}

// Lobbies that had not started when the server last stopped come back with their members.
void Game::restore_lobbies(std::int64_t now) {
  for (const auto& row : store_.open_lobbies()) {
    auto lobby = std::make_unique<Lobby>();
    lobby->id = row.lobby_id;
    lobby->seq = row.seq;
    lobby->seed = row.seed;
    lobby->first_question = row.first_question;
    lobby->start_ms = row.start_ms;
    lobby->min_players = std::max(1, row.min_players);
    lobby->question_count = std::max(1, row.question_count);
    // Reads the seed, first id and question count, so those are set first.
    make_questions(*lobby);
    for (const auto& mem : row.members) {
      const Topic* t = content_.topic(mem.topic);
      auto m = store_.member(mem.member_id);
      // Skips a member whose topic or record is gone, or who is already seated.
      if (!t || !m || lobby->player(m->id)) continue;
      Player p;
      p.m = *m;
      p.display_name = mem.display_name.empty() ? m->name : mem.display_name;
      p.bot = mem.bot;
      p.topic = t->id;
      p.sub_category = t->sub_category;
      p.category = t->category;
      p.joined_at = mem.joined_at;
      // Added directly, not through add_player: the row is already stored, the first joined_at is
      // kept and no push falls due.
      lobby->add(std::move(p));
    }
    lobby_seq_ = std::max(lobby_seq_, row.seq);
    // The first id after this lobby's block: 101 with 5 topics of 10 questions gives 151. Moving
    // question_seq_ there keeps new lobbies off these ids. The sum is made in 64 bits so that it
    // cannot overflow before the range test.
    const std::int64_t after = static_cast<std::int64_t>(row.first_question) +
                               static_cast<std::int64_t>(content_.topics().size()) * lobby->question_count;
    if (after < std::numeric_limits<int>::max()) question_seq_ = std::max<int>(question_seq_, static_cast<int>(after));
    lobbies_.push_back(std::move(lobby));
  }
  (void)now;
}

void Game::make_questions(Lobby& lobby) {
  // One generator runs through the topics in order, so changing the loops would change what a
  // stored seed yields. Ids run on by topic: from 1 with 3 questions each, the first topic gets 1
  // to 3 and the second 4 to 6.
  std::mt19937 rng(lobby.seed);
  int id = lobby.first_question;
  lobby.questions.clear();
  for (const auto& topic : content_.topics()) {
    auto& list = lobby.questions[topic.id];
    for (int r = 0; r < lobby.question_count; ++r) list.push_back(content_.make_question(topic, rng, id++));
  }
}

Lobby& Game::open_lobby(std::int64_t start_ms) {
  auto lobby = std::make_unique<Lobby>();
  lobby->seq = ++lobby_seq_;
  lobby->id = "L" + std::to_string(start_ms) + "-" + std::to_string(lobby->seq);
  lobby->start_ms = start_ms;
  lobby->min_players = settings_.timings.min_players;
  lobby->question_count = std::max(1, settings_.timings.questions_per_game);
  lobby->seed = static_cast<std::uint32_t>(rng_());
  const std::int64_t needed = static_cast<std::int64_t>(content_.topics().size()) * lobby->question_count;
  // Starts the ids over when this lobby's block would reach the top of int.
  if (question_seq_ + needed >= std::numeric_limits<int>::max()) question_seq_ = 1;
  lobby->first_question = question_seq_;
  question_seq_ += static_cast<int>(needed);
  make_questions(*lobby);
  OpenLobbyRow row;
  row.lobby_id = lobby->id;
  row.seq = lobby->seq;
  row.start_ms = lobby->start_ms;
  row.min_players = lobby->min_players;
  row.question_count = lobby->question_count;
  row.seed = lobby->seed;
  row.first_question = lobby->first_question;
  store_.save_lobby(row);
  lobbies_.push_back(std::move(lobby));
  // Refers to the Lobby on the heap, so it stays valid when lobbies_ grows.
  return *lobbies_.back();
}

// Keeps two open lobbies listed: the current one and the next. Bots start joining the
// current one once it is current.
void Game::promote(std::int64_t now) {
  std::vector<Lobby*> open;
  for (auto& l : lobbies_)
    if (l->state == Lobby::State::Open) open.push_back(l.get());
  const auto& t = settings_.timings;
  // Planned length without FREEZE or SHOW time: a delay of 5000, a lead of 1000 and 10 rounds of
  // 14000 make 146000 ms. The next lobby starts that long after the current one, plus the gap.
  const std::int64_t game_length = t.first_question_delay_ms + t.question_lead_ms +
                                   t.questions_per_game * (t.answer_ms + t.grace_ms + t.intermission_ms);
  while (open.size() < 2) {
    const std::int64_t start = open.empty() ? now + t.lobby_countdown_ms : open.back()->start_ms + game_length + t.lobby_gap_ms;
    open.push_back(&open_lobby(start));
  }
  Lobby& current = *open.front();
  // promote runs on every tick, and the flag keeps the bots from being drawn again.
  if (!current.bots_scheduled) schedule_bots(current, now);
}

bool Game::add_player(Lobby& lobby, const Member& m, int topic, bool bot, std::int64_t now,
                      const std::string& display_name, bool on_disk) {
  const Topic* t = content_.topic(topic);
  // Returns before anything is stored or changed, so a repeated join has no effect.
  if (!t || lobby.player(m.id)) return false;
  Player p;
  p.m = m;
  p.display_name = display_name.empty() ? m.name : display_name;
  p.bot = bot;
  p.topic = t->id;
  p.sub_category = t->sub_category;
  p.category = t->category;
  p.joined_at = now;
  // The join is on disk before anyone hears of it, so a confirmed join outlives a crash.
  if (lobby.state == Lobby::State::Open && !on_disk)
    store_.add_lobby_member(lobby.id, LobbyMemberRow{p.m.id, p.topic, p.display_name, bot, now});
  lobby.add(std::move(p));
  // Everyone watching or waiting in the lobby hears of the newcomers in one push per
  // interval: a message per join to every member would cost the square of the crowd.
  if (lobby.recent_due == kNever) lobby.recent_due = clock_.now_ms() + std::max<std::int64_t>(0, settings_.timings.recent_joined_ms);
  return true;
}

void Game::push_recent(Lobby& lobby) {
  // Cleared so that the next join sets a new push time.
  lobby.recent_due = kNever;
  ojson joined;
  joined["player"]["recentJoined"] = recent_joined(lobby, media_base());
  joined["player"]["type"] = "RECENT_JOINED";
  joined["lobbyData"] = lobby_list();
  std::vector<std::uint64_t> to;
  to.reserve(lobby.players.size() + lobby.watchers.size());
  for (const auto& p : lobby.players)
    if (!p.bot) to.push_back(p.m.id);
  // A watcher who also plays is already in the list and gets one copy.
  for (auto id : lobby.watchers)
    if (!lobby.player(id)) to.push_back(id);
  send_to(to, socket_message("RECENT_JOINED", joined));
}

void Game::tick() {
  std::lock_guard lock(mu_);
  const auto now = clock_.now_ms();
  // A lobby may start and thereby open the next one; go round until nothing is due.
  for (int guard = 0; guard < 8; ++guard) {
    // Growth in the list shows that a new lobby was opened and may itself be due. The guard ends
    // the loop after 8 passes.
    const std::size_t before = lobbies_.size();
    for (std::size_t i = 0; i < lobbies_.size(); ++i) advance(*lobbies_[i], now);
    promote(now);
    if (lobbies_.size() == before) break;
  }
  // Removed after the loop, since advance works on references into these lobbies. A game that
  // ended stays for 60 seconds; one cancelled in this tick goes now.
  lobbies_.erase(std::remove_if(lobbies_.begin(), lobbies_.end(),
                                [&](const auto& l) { return l->state == Lobby::State::Done && l->drop_at <= now; }),
                 lobbies_.end());
  // Keeps quiet connections known to be alive; the client drops it unseen.
  if (settings_.ws_ping_ms > 0 && now >= next_ping_ms_) {
    send(kEveryone, "PING", ojson::object());
    // Counted from now, so a late tick sends one ping and not a burst.
    next_ping_ms_ = now + settings_.ws_ping_ms;
  }
}

// The times here mirror the conditions in advance and tick. A timed step added there needs its
// time here too, or it may wait for some other event.
std::int64_t Game::next_due_ms() {
  std::lock_guard lock(mu_);
  std::int64_t due = settings_.ws_ping_ms > 0 ? next_ping_ms_ : kNever;
  for (const auto& l : lobbies_) {
    switch (l->state) {
      case Lobby::State::Open:
        due = std::min({due, l->start_ms, l->recent_due});
        for (const auto& [at, idx] : l->bot_schedule) due = std::min(due, at);
        break;
      case Lobby::State::Running:
        if (!l->round_open) {
          due = std::min(due, l->next_round_time - settings_.timings.question_lead_ms);
        } else {
          // close_at starts as the common deadline; advance moves it to the latest extended one
          // once the common one has passed.
          due = std::min(due, l->close_at);
          for (auto i : l->bots) {
            const Player& p = l->players[i];
            if (p.alive && !p.settled) due = std::min(due, std::max(p.bot_at, l->round_time));
          }
        }
        break;
      case Lobby::State::Done:
        due = std::min(due, l->drop_at);
        break;
    }
  }
  return due;
}

}  // namespace varnelo::server
