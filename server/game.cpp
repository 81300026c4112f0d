#include "server/game.hpp"

#include <algorithm>
#include <future>
#include <limits>
#include <tuple>
#include <unordered_map>

#include "server/json_guard.hpp"
#include "server/numbers.hpp"

namespace varnelo::server {

namespace {

constexpr std::int64_t kFreezeMs = 5'000;  // the client stops its clock this long
constexpr std::int64_t kShowMs = 3'000;    // and grants this much more with SHOW
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr int kRecentShown = 20;

// Reads an integer member that a client may send as a number or as decimal text.
std::optional<std::int64_t> int_of(const json& obj, const char* key) {
  const auto f = int_field(obj, key);
  return f.ok() ? std::optional<std::int64_t>(f.value) : std::nullopt;
}

std::string str_of(const json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool names_member(const json& data, const char* key, std::uint64_t member) {
  auto v = int_of(data, key);
  return v && *v >= 0 && static_cast<std::uint64_t>(*v) == member;
}

// Ids and counts beyond their type's range are refused rather than cut down to another value:
// small ones to int, member ids (and answers) to 64 bits. The text names the first bad one.
std::string bad_numbers(const json& obj, std::initializer_list<const char*> small,
                        std::initializer_list<const char*> wide = {}) {
  std::string bad = out_of_range(obj, small, kIntMin, kIntMax);
  if (bad.empty()) bad = out_of_range(obj, wide);
  if (bad.empty()) bad = out_of_range(obj, {"memberId", "answer"});
  return bad.empty() ? bad : bad + " is out of range.";
}

const char* kBotNames[] = {"Ada", "Bruno", "Chiara", "Dmitri", "Elif", "Farid", "Greta", "Hiro", "Ines", "Jonas",
                           "Kemal", "Lena", "Mateo", "Nora", "Oskar", "Priya", "Quinn", "Rosa", "Sami", "Tove"};
const char* kBotFlags[] = {"GB", "BR", "IT", "UA", "TR", "EG", "DE", "JP", "ES", "SE",
                           "TR", "AT", "AR", "NO", "DK", "IN", "IE", "PT", "FI", "SE"};
const char* kBotTiers[] = {"FREE", "ENTRY", "BRONZE", "SILVER", "GOLD", "PLATINUM", "DIAMOND", "NOTIER"};

}  // namespace

struct Game::Player {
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

struct Game::Lobby {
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

Game::Game(const Settings& settings, Store& store, const Content& content, const Clock& clock, Sink sink,
           std::uint32_t seed)
    : settings_(settings), store_(store), content_(content), clock_(clock), sink_(std::move(sink)), rng_(seed),
      writer_(std::make_unique<LobbyWriter>(store)) {}

// The writer's last completions still reach into the game, so it stops first.
Game::~Game() { stop_writer(); }

void Game::stop_writer() { writer_->stop(); }

void Game::set_fanout(Fanout fanout) {
  std::lock_guard lock(mu_);
  fanout_ = std::move(fanout);
}

void Game::send_to(const std::vector<std::uint64_t>& members, std::string text) {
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

void Game::start() {
  std::lock_guard lock(mu_);
  // Bots are members like any other, created once and reused across restarts.
  const int pool = std::max(0, settings_.bots.count) * 2;
  for (int i = 0; i < pool; ++i) {
    const std::size_t k = static_cast<std::size_t>(i) % std::size(kBotNames);
    std::string name = std::string(kBotNames[k]) + (i >= static_cast<int>(std::size(kBotNames)) ? std::to_string(i) : "");
    auto m = store_.find_member(name, false, true);
    if (!m) m = store_.create_member(name, kBotTiers[k % std::size(kBotTiers)], false, false, true, kBotFlags[k], 0,
                                     settings_.tool_slots);
    bot_pool_.push_back(*m);
  }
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
    make_questions(*lobby);
    for (const auto& mem : row.members) {
      const Topic* t = content_.topic(mem.topic);
      auto m = store_.member(mem.member_id);
      if (!t || !m || lobby->player(m->id)) continue;
      Player p;
      p.m = *m;
      p.display_name = mem.display_name.empty() ? m->name : mem.display_name;
      p.bot = mem.bot;
      p.topic = t->id;
      p.sub_category = t->sub_category;
      p.category = t->category;
      p.joined_at = mem.joined_at;
      lobby->add(std::move(p));
    }
    lobby_seq_ = std::max(lobby_seq_, row.seq);
    const std::int64_t after = static_cast<std::int64_t>(row.first_question) +
                               static_cast<std::int64_t>(content_.topics().size()) * lobby->question_count;
    if (after < std::numeric_limits<int>::max()) question_seq_ = std::max<int>(question_seq_, static_cast<int>(after));
    lobbies_.push_back(std::move(lobby));
  }
  (void)now;
}

void Game::make_questions(Lobby& lobby) {
  std::mt19937 rng(lobby.seed);
  int id = lobby.first_question;
  lobby.questions.clear();
  for (const auto& topic : content_.topics()) {
    auto& list = lobby.questions[topic.id];
    for (int r = 0; r < lobby.question_count; ++r) list.push_back(content_.make_question(topic, rng, id++));
  }
}

Game::Lobby& Game::open_lobby(std::int64_t start_ms) {
  auto lobby = std::make_unique<Lobby>();
  lobby->seq = ++lobby_seq_;
  lobby->id = "L" + std::to_string(start_ms) + "-" + std::to_string(lobby->seq);
  lobby->start_ms = start_ms;
  lobby->min_players = settings_.timings.min_players;
  lobby->question_count = std::max(1, settings_.timings.questions_per_game);
  lobby->seed = static_cast<std::uint32_t>(rng_());
  const std::int64_t needed = static_cast<std::int64_t>(content_.topics().size()) * lobby->question_count;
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
  return *lobbies_.back();
}

// Keeps two open lobbies listed: the current one and the next. Bots start joining the
// current one once it is current.
void Game::promote(std::int64_t now) {
  std::vector<Lobby*> open;
  for (auto& l : lobbies_)
    if (l->state == Lobby::State::Open) open.push_back(l.get());
  const auto& t = settings_.timings;
  const std::int64_t game_length = t.first_question_delay_ms + t.question_lead_ms +
                                   t.questions_per_game * (t.answer_ms + t.grace_ms + t.intermission_ms);
  while (open.size() < 2) {
    const std::int64_t start = open.empty() ? now + t.lobby_countdown_ms : open.back()->start_ms + game_length + t.lobby_gap_ms;
    open.push_back(&open_lobby(start));
  }
  Lobby& current = *open.front();
  if (!current.bots_scheduled) {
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
}

Game::Lobby* Game::find_lobby(const std::string& id) {
  for (auto& l : lobbies_)
    if (l->id == id) return l.get();
  return nullptr;
}

Game::Lobby* Game::lobby_of(std::uint64_t member, bool running_only) {
  for (auto& l : lobbies_) {
    if (l->state == Lobby::State::Done) continue;
    if (running_only && l->state != Lobby::State::Running) continue;
    if (auto* p = l->player(member); p && (l->state == Lobby::State::Open || p->alive)) return l.get();
  }
  return nullptr;
}

ojson Game::lobby_datum(const Lobby& lobby) const {
  ojson d;
  d["lobbyId"] = lobby.id;
  d["gameStartTime"] = lobby.start_ms;
  d["playerCount"] = static_cast<int>(lobby.players.size());
  d["questionCount"] = lobby.question_count;
  ojson prize = ojson::object();
  for (const auto& [label, amount] : settings_.prizes) prize[label] = amount;
  d["prize"] = prize;
  d["minimumPlayerCount"] = lobby.min_players;
  return d;
}

ojson Game::lobby_list() const {
  ojson list = ojson::array();
  for (const auto& l : lobbies_)
    if (l->state == Lobby::State::Open) list.push_back(lobby_datum(*l));
  return list;
}

void Game::send_lobby_data(std::uint64_t member) {
  ojson data;
  data["lobbyData"] = lobby_list();
  data["currentServertime"] = clock_.now_ms();
  send(member, "LOBBY_DATA", data);
}

ojson Game::player_record(const Player& p) const {
  ojson r;
  r["playerId"] = p.m.id;
  r["avatarImage"] = media_base() + p.m.avatar;
  r["memberType"] = p.m.tier;
  r["uName"] = p.display_name;
  return r;
}

// The newest players of the lobby, newest first: the wait screen's avatar row shows this list
// as it stands, so every push carries the whole of it, not just the newcomer.
ojson Game::recent_joined(const Lobby& lobby) const {
  ojson recent = ojson::array();
  for (auto it = lobby.players.rbegin(); it != lobby.players.rend() && recent.size() < kRecentShown; ++it)
    recent.push_back(player_record(*it));
  return recent;
}

ojson Game::tools_json(const Player& p) const {
  ojson t;
  t["freeze"] = p.freeze;
  t["pass"] = p.pass;
  t["show"] = p.show;
  t["life"] = p.life;
  return t;
}

ojson Game::question_event(const Lobby& lobby, const Player& p) const {
  const Question* q = lobby.question(p);
  ojson e;
  ojson qd;
  qd["question"] = q ? q->text : "";
  qd["id"] = q ? q->id : 0;
  qd["image"] = q ? media_base() + "questions/" + std::to_string(q->id) + ".webp" : "";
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
  const int left_share = total > 0 ? (left * 100 + total / 2) / total : 0;
  ojson stats;
  stats["leftCount"] = left_share;
  stats["rightCount"] = total > 0 ? 100 - left_share : 0;
  e["questionStats"] = stats;
  return e;
}

ojson Game::eliminated_event(const Lobby& lobby, const Player& p) const {
  ojson e;
  e["playerId"] = p.m.id;
  e["tools"] = tools_json(p);
  e["score"] = static_cast<double>(p.score);
  e["rank"] = p.rank;
  e["prize"] = p.prize;
  e["roundsCompleted"] = p.rounds;
  e["maxStreak"] = p.max_streak;
  e["duration"] = std::max<std::int64_t>(0, p.out_at - lobby.first_question_ms);
  e["avatarImage"] = media_base() + p.m.avatar;
  e["flagCode"] = p.m.flag_code;
  // Over the member's finished games; a first game's club is the one just played.
  const int club = p.bot ? 0 : store_.most_played_club(p.m.id);
  e["mostPlayedClubId"] = std::to_string(club != 0 ? club : p.topic);
  e["playerCount"] = lobby.initial_players;
  return e;
}

bool Game::add_player(Lobby& lobby, const Member& m, int topic, bool bot, std::int64_t now,
                      const std::string& display_name, bool on_disk) {
  const Topic* t = content_.topic(topic);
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
  lobby.recent_due = kNever;
  ojson joined;
  joined["player"]["recentJoined"] = recent_joined(lobby);
  joined["player"]["type"] = "RECENT_JOINED";
  joined["lobbyData"] = lobby_list();
  std::vector<std::uint64_t> to;
  to.reserve(lobby.players.size() + lobby.watchers.size());
  for (const auto& p : lobby.players)
    if (!p.bot) to.push_back(p.m.id);
  for (auto id : lobby.watchers)
    if (!lobby.player(id)) to.push_back(id);
  send_to(to, socket_message("RECENT_JOINED", joined));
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

std::int64_t Game::deadline(const Lobby& lobby, const Player& p) const {
  return lobby.round_time + settings_.timings.answer_ms + settings_.timings.grace_ms + (p.froze ? kFreezeMs : 0) +
         (p.showed ? kShowMs : 0);
}

void Game::tick() {
  std::lock_guard lock(mu_);
  const auto now = clock_.now_ms();
  // A lobby may start and thereby open the next one; go round until nothing is due.
  for (int guard = 0; guard < 8; ++guard) {
    const std::size_t before = lobbies_.size();
    for (std::size_t i = 0; i < lobbies_.size(); ++i) advance(*lobbies_[i], now);
    promote(now);
    if (lobbies_.size() == before) break;
  }
  lobbies_.erase(std::remove_if(lobbies_.begin(), lobbies_.end(),
                                [&](const auto& l) { return l->state == Lobby::State::Done && l->drop_at <= now; }),
                 lobbies_.end());
  // Keeps quiet connections known to be alive; the client drops it unseen.
  if (settings_.ws_ping_ms > 0 && now >= next_ping_ms_) {
    send(kEveryone, "PING", ojson::object());
    next_ping_ms_ = now + settings_.ws_ping_ms;
  }
}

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
  const Settings& s = settings_;
  for (auto& p : lobby.players) {
    p.settled = !p.alive;
    lobby.unsettled += p.alive ? 1 : 0;
    p.froze = p.showed = false;
    p.freeze_at = 0;
    p.bot_at = kNever;
    if (p.bot && p.alive) {
      const std::int64_t hi = std::max(s.bots.min_delay_ms, std::min(s.bots.max_delay_ms, s.timings.answer_ms - 50));
      p.bot_at = lobby.round_time + std::uniform_int_distribution<std::int64_t>(s.bots.min_delay_ms, hi)(rng_);
      const Question* q = lobby.question(p);
      const bool right = std::bernoulli_distribution(std::clamp(s.bots.accuracy, 0.0, 1.0))(rng_);
      p.bot_answer = q && (q->truth == right) ? 1 : 0;
      auto& [left, right_count] = lobby.stats[p.topic];
      (p.bot_answer == 1 ? right_count : left) += 1;
    }
  }
  // Players on the same topic with the same counts get the same text: it is written once and
  // shared by all their sockets, so a large game's fan-out is not spent building or copying
  // identical messages.
  std::map<std::tuple<int, int, int, int, int>, std::pair<std::string, std::vector<std::uint64_t>>> groups;
  for (auto& p : lobby.players) {
    if (!p.alive || p.bot) continue;
    auto [it, fresh] = groups.try_emplace(std::make_tuple(p.topic, p.life, p.pass, p.freeze, p.show));
    if (fresh) it->second.first = socket_message("QUESTION", question_event(lobby, p));
    it->second.second.push_back(p.m.id);
  }
  for (auto& [key, group] : groups) send_to(group.second, std::move(group.first));
}

void Game::settle(Lobby& lobby, Player& p) {
  if (p.settled) return;
  p.settled = true;
  lobby.unsettled -= 1;
}

void Game::start_game(Lobby& lobby, std::int64_t now) {
  // A game under way is not resumed after a restart; only its finished result is kept.
  store_.close_lobby(lobby.id);
  lobby.state = Lobby::State::Running;
  lobby.bot_schedule.clear();
  lobby.first_question_ms = lobby.start_ms + settings_.timings.first_question_delay_ms;
  lobby.next_round_time = lobby.first_question_ms;
  lobby.initial_players = static_cast<int>(lobby.players.size());
  lobby.bots.clear();
  for (std::size_t i = 0; i < lobby.players.size(); ++i)
    if (lobby.players[i].bot) lobby.bots.push_back(i);
  for (auto& p : lobby.players) {
    p.life = settings_.timings.lives;
    if (p.bot) {
      p.pass = p.freeze = p.show = settings_.tool_slots;
    } else {
      // A player brings into the game the tool slots that are not cooling down.
      const ToolSlots slots = store_.slots(p.m.id);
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
    ojson s;
    s["tools"] = tools_json(p);
    s["lobbyId"] = lobby.id;
    s["nextQuesTime"] = std::to_string(lobby.first_question_ms);
    s["answerTime"] = static_cast<double>(settings_.timings.answer_ms);
    s["playerCount"] = lobby.initial_players;
    s["currentServertime"] = now;
    send(p.m.id, "START_GAME", s);
  }
  promote(now);
  // Those who only watched see the next lobby become current.
  for (auto id : lobby.watchers)
    if (!lobby.player(id)) send_lobby_data(id);
}

void Game::send_question(Lobby& lobby, Player& p, const char* event) { send(p.m.id, event, question_event(lobby, p)); }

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
    ojson v;
    v["qusId"] = q ? q->id : 0;
    v["isCorrect"] = verdict;
    v["playerId"] = std::to_string(p.m.id);
    v["tools"] = tools_json(p);
    v["score"] = static_cast<double>(p.score);
    v["scoreThisQuestion"] = static_cast<double>(points);
    v["questionData"] = nullptr;
    send(p.m.id, "ANSWER", v);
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
  if (finished) {
    end_game(lobby, now);
    for (auto* p : out)
      if (!p->bot) send(p->m.id, "ELIMINATED", eliminated_event(lobby, *p));
    return;
  }
  for (auto* p : out)
    if (!p->bot) send(p->m.id, "ELIMINATED", eliminated_event(lobby, *p));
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
  for (auto* p : alive)
    if (!p->bot) send(p->m.id, "GAME_END", eliminated_event(lobby, *p));
  ojson board = ojson::array();
  for (std::size_t i = 0; i < ranked.size() && i < 10; ++i) {
    const Player& p = *ranked[i];
    board.push_back({{"playerId", std::to_string(p.m.id)}, {"rank", p.rank}, {"uName", p.display_name},
                     {"score", p.score}, {"roundsCompleted", p.rounds}, {"prize", p.prize}});
  }
  for (const auto* p : ranked) {
    if (p->bot) continue;
    ojson e;
    e["leaderboard"] = board;
    e["self"] = {{"playerId", std::to_string(p->m.id)}, {"rank", p->rank}, {"uName", p->display_name},
                 {"score", p->score}, {"roundsCompleted", p->rounds}, {"prize", p->prize}};
    send(p->m.id, "LEADERBOARD", e);
  }
  // After the players' own ends, everyone connected hears that the boards changed.
  send(kEveryone, "LEADERBOARD_UPDATED", ojson{{"lobbyId", lobby.id}, {"gameNo", rec.game_no}});
}

ojson Game::leaderboard_history(std::uint64_t member) {
  ojson history = ojson::array();
  for (const auto& g : store_.recent_games(10)) {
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
      o["image"] = media_base() + r.avatar;
      return o;
    };
    ojson h;
    h["gameNo"] = g.game_no;
    h["lobbyId"] = g.lobby_id;
    h["time"] = g.end_ms;
    h["leaderboard"] = ojson::array();
    ojson self = nullptr;
    for (std::size_t i = 0; i < g.results.size(); ++i) {
      if (i < 10) h["leaderboard"].push_back(row(g.results[i]));
      if (g.results[i].member_id == member) self = row(g.results[i]);
    }
    h["selfData"] = self;
    history.push_back(h);
  }
  return history;
}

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
  const auto now = clock_.now_ms();
  if (name == "PLAYER_DETAILS") {
    send(member, "PLAYER_CONNECTED", ojson{{"data", ojson{{"playerId", member}}}, {"currentServertime", now}});
    send_lobby_data(member);
    // A player coming back mid-game gets the game and its current question again.
    if (Lobby* l = lobby_of(member, true)) {
      Player* p = l->player(member);
      ojson s;
      s["tools"] = tools_json(*p);
      s["lobbyId"] = l->id;
      s["nextQuesTime"] = std::to_string(l->round >= 0 ? l->round_time : l->first_question_ms);
      s["answerTime"] = static_cast<double>(settings_.timings.answer_ms);
      s["playerCount"] = l->alive_count();
      s["currentServertime"] = now;
      send(member, "START_GAME", s);
      if (l->round_open) send_question(*l, *p, "NEW_QUESTIONS");
    }
  } else if (name == "GET_ACTIVE_LOBBIES") {
    send_lobby_data(member);
  } else if (name == "WATCH_LOBBY") {
    Lobby* l = find_lobby(str_of(data, "lobbyId"));
    if (!l) return refuse(member, 404, "Unknown lobby.");
    for (auto& other : lobbies_) other->watchers.erase(member);
    l->watchers.insert(member);
  } else if (name == "GET_LEADERBOARD_HISTORY") {
    send(member, "LEADERBOARD_HISTORY", ojson{{"history", leaderboard_history(member)}, {"currentServertime", now}});
  } else if (name == "FIRST_QUESTION") {
    if (data.contains("token")) {
      auto owner = store_.member_for_token(str_of(data, "token"));
      if (!owner || *owner != member) return refuse(member, 403, "FIRST_QUESTION carries another member's token.");
    }
    Lobby* l = lobby_of(member, true);
    if (!l) return refuse(member, 404, "You are not playing a game.");
    // A question sent again on request goes as NEW_QUESTIONS; the scheduled one as QUESTION.
    if (l->round_open) send_question(*l, *l->player(member), "NEW_QUESTIONS");
    // Before the first round opens the question leaves on time by itself.
  } else if (name == "VERIFY_ANSWER") {
    handle_answer(member, data);
  } else if (name == "TOOL") {
    handle_tool(member, data);
  } else {
    refuse(member, 400, "Unknown event " + name + ".");
  }
  for (std::size_t i = 0; i < lobbies_.size(); ++i) advance(*lobbies_[i], now);
}

void Game::handle_answer(std::uint64_t member, const json& data) {
  const auto now = clock_.now_ms();
  Lobby* l = find_lobby(str_of(data, "lobbyId"));
  if (!l || l->state != Lobby::State::Running) l = lobby_of(member, true);
  Player* p = l ? l->player(member) : nullptr;
  const auto qus = int_of(data, "qusId");
  const auto answer = int_of(data, "answer");
  const auto round = int_of(data, "currentRound");
  if (!p || !qus || !answer) {
    ojson v{{"qusId", qus.value_or(0)}, {"isCorrect", 0}, {"playerId", std::to_string(member)},
            {"tools", p ? tools_json(*p) : ojson{{"freeze", 0}, {"pass", 0}, {"show", 0}, {"life", 0}}},
            {"score", p ? static_cast<double>(p->score) : 0.0}, {"scoreThisQuestion", 0.0}, {"questionData", nullptr}};
    return send(member, "ANSWER", v);
  }
  const Question* q = l->question(*p);
  // Counted only for the open round's own question, inside its window on the server's clock.
  const bool counted = p->alive && !p->settled && l->round_open && q && *qus == q->id &&
                       (!round || *round == l->round) && now >= l->round_time && now <= deadline(*l, *p) &&
                       *answer >= -1 && *answer <= 1;
  if (counted) return settle_answer(*l, *p, static_cast<int>(*answer), now, true);
  ojson v{{"qusId", *qus}, {"isCorrect", 0}, {"playerId", std::to_string(member)}, {"tools", tools_json(*p)},
          {"score", static_cast<double>(p->score)}, {"scoreThisQuestion", 0.0}, {"questionData", nullptr}};
  send(member, "ANSWER", v);
}

void Game::handle_tool(std::uint64_t member, const json& data) {
  const auto now = clock_.now_ms();
  Lobby* l = find_lobby(str_of(data, "lobbyId"));
  if (!l || l->state != Lobby::State::Running) l = lobby_of(member, true);
  Player* p = l ? l->player(member) : nullptr;
  const std::string tool = str_of(data, "tool");
  const auto qus = int_of(data, "qusId");
  const Question* q = p ? l->question(*p) : nullptr;
  int* count = nullptr;
  int slot_index = -1;
  if (p) {
    if (tool == "PASS") { count = &p->pass; slot_index = 0; }
    else if (tool == "FREEZE") { count = &p->freeze; slot_index = 1; }
    else if (tool == "SHOW") { count = &p->show; slot_index = 2; }
  }
  const bool usable = p && count && *count > 0 && p->alive && !p->settled && l->round_open && q && qus &&
                      *qus == q->id && now >= l->round_time && now <= deadline(*l, *p) &&
                      !(tool == "FREEZE" && p->froze) && !(tool == "SHOW" && p->showed);
  ojson v;
  v["qusId"] = qus.value_or(0);
  v["playerId"] = std::to_string(member);
  if (!usable) {
    v["isCorrect"] = 0;
    v["tools"] = p ? tools_json(*p) : ojson{{"freeze", 0}, {"pass", 0}, {"show", 0}, {"life", 0}};
    v["score"] = p ? static_cast<double>(p->score) : 0.0;
    v["scoreThisQuestion"] = 0.0;
    v["questionData"] = nullptr;
    return send(member, "VERIFY_TOOL", v);
  }
  *count -= 1;
  // The spent slot cools down from now.
  ToolSlots slots = store_.slots(member);
  auto& list = slots[static_cast<std::size_t>(slot_index)];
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
    p->freeze_at = now;
    verdict = q->truth ? 1 : 0;  // the client judges the frozen answer itself
  } else {
    p->showed = true;
  }
  v["isCorrect"] = verdict;
  v["tools"] = tools_json(*p);
  v["score"] = static_cast<double>(p->score);
  v["scoreThisQuestion"] = 0.0;
  v["questionData"] = nullptr;
  send(member, "VERIFY_TOOL", v);
}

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
      const Topic* t = content_.topic(static_cast<int>(*int_of(body, "objectId")));
      row = LobbyMemberRow{member, t->id, str_of(body, "uName").substr(0, 40), false, clock_.now_ms()};
      if (row.display_name.empty()) row.display_name = m->name;
      joining_.insert(member);
    }
  } catch (const std::exception& e) {
    refusal = {500, std::string("Internal error: ") + e.what(), nullptr, true};
  }
  if (!refusal.ok()) return done(std::move(refusal));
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
  if (sub && *sub != -1 && *sub != t->sub_category) return {400, "The category does not belong to that sub-category.", nullptr, true};
  Lobby* l = find_lobby(lobby_id);
  if (!l) return {404, "Lobby not found.", nullptr, true};
  // A join still on its way to the disk counts as made.
  if ((l->player(member) || joining_.count(member)) && l->state == Lobby::State::Open)
    return {400, "User already joined this lobby.", nullptr, true};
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
  joining_.erase(m.id);
  if (!error.empty()) return {500, "The join could not be saved: " + error, nullptr, true};
  // The lobby may have started or been called off while the row was being written; either
  // way its rows are gone from the store, this one included.
  Lobby* l = find_lobby(lobby_id);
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
  joined["player"]["recentJoined"] = recent_joined(*l);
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
    if (store_.result_of(lobby_id, member)) return {200, "", "FINISHED", false};
    return {404, "Lobby not found.", nullptr, false};
  }
  const Player* p = l->player(member);
  if (!p) return {200, "", "NONE", false};
  if (l->state == Lobby::State::Open) return {200, "", "INLOBBY", false};
  if (l->state == Lobby::State::Running) return {200, "", p->alive ? "INGAME" : "ELIMINATED", false};
  return {200, "", "FINISHED", false};
}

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
  if (!l) l = lobby_of(member, false);
  if (!l) return {404, "Lobby not found.", nullptr, false};
  Player* p = l->player(member);
  if (!p) return {403, "You are not in this lobby.", nullptr, false};
  const auto& list = l->questions[p->topic];
  // From the next question the player has not seen: the client rebuilds its buffer from each
  // batch, so a batch must cover every question still to come, not only the ones never sent.
  const int from = std::max(0, l->round + 1);
  const int to = std::min(static_cast<int>(list.size()), from + std::max(1, settings_.image_batch));
  for (int i = from; i < to; ++i) keys[list[static_cast<std::size_t>(i)].id] = list[static_cast<std::size_t>(i)].picture;
  p->image_cursor = to;
  return {200, "", nullptr, false};
}

}  // namespace varnelo::server
