#pragma once
// The server's durable store: members and their tokens, balances and tool slots, games with
// their results, and monitoring records. Store is both the interface the rules and the REST
// side use and its SQLite implementation, in WAL mode with full syncs, so a write that
// returned has survived a killed process; the cluster's PostgreSQL store (pg_store.hpp)
// overrides every member.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace varnelo::server {

struct Member {
  std::uint64_t id = 0;
  std::string name;
  std::string tier = "FREE";
  std::string avatar;  // path under the media prefix, made absolute by the caller
  std::string flag_code;
  bool guest = false;
  bool is_new = false;
  bool bot = false;
  std::int64_t credits = 0;
  double balance = 0;
  double free_balance = 0;
  double locked_balance = 0;
};

// Where a member's avatar is served, under the media prefix.
inline std::string avatar_path(std::uint64_t id) { return "avatars/" + std::to_string(id) + ".webp"; }

// A member as it stands right after it is created, whichever store made it.
inline Member new_member(std::uint64_t id, const std::string& name, const std::string& tier, bool guest, bool is_new,
                         bool bot, const std::string& flag_code, std::int64_t credits) {
  Member m;
  m.id = id;
  m.name = name;
  m.tier = tier;
  m.flag_code = flag_code;
  m.guest = guest;
  m.is_new = is_new;
  m.bot = bot;
  m.credits = credits;
  m.avatar = avatar_path(id);
  return m;
}

// One entry per slot: -1 available, else the Unix ms at which it is available again.
using ToolSlots = std::array<std::vector<std::int64_t>, 3>;  // PASS, FREEZE, SHOW

struct ResultRow {
  std::uint64_t member_id = 0;
  std::string name;
  std::string avatar;
  int rank = 0;
  int score = 0;
  int rounds = 0;
  int streak = 0;
  double prize = 0;
  std::int64_t duration_ms = 0;
  int parent_tag = -1;
  int sub_category = -1;
  int category = -1;
};

struct GameRecord {
  std::int64_t game_no = 0;
  std::string lobby_id;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  std::vector<ResultRow> results;  // by rank
};

struct BoardQuery {
  std::string metric = "amount";  // streak, rounds, score, amount
  int parent_tag = -1;
  int sub_category = -1;
  int category = -1;
  std::int64_t from_ms = -1;  // -1: no bound
  std::int64_t to_ms = -1;
  int page = 1;
  int page_size = 20;
};

struct BoardRow {
  std::uint64_t member_id = 0;
  std::string name, avatar, flag_code;
  double value = 0;
  int club = 0;
  int rank = 0;
  int rank_change = 0;  // places gained (positive) or lost since the member's last game here
};

struct BoardPage {
  std::vector<BoardRow> rows;
  std::optional<BoardRow> self;
  int total_rows = 0;
};

// A lobby that has not started yet, kept so that a restart finds its members where they
// joined. Its questions are remade from the seed and the first question id.
struct LobbyMemberRow {
  std::uint64_t member_id = 0;
  int topic = 0;
  std::string display_name;
  bool bot = false;
  std::int64_t joined_at = 0;
};

struct OpenLobbyRow {
  std::string lobby_id;
  std::int64_t seq = 0;
  std::int64_t start_ms = 0;
  int min_players = 2;
  int question_count = 1;
  std::uint32_t seed = 0;
  int first_question = 1;
  std::vector<LobbyMemberRow> members;  // join order
};

// Both stores select these columns, in this order, and read a row with the readers below.
inline constexpr const char* kOpenLobbyColumns = "lobby_id,seq,start_ms,min_players,question_count,seed,first_question";
inline constexpr const char* kLobbyMemberColumns = "member_id,topic,display_name,bot,joined_at";

template <class Statement>
OpenLobbyRow read_open_lobby(Statement& l) {
  OpenLobbyRow row;
  row.lobby_id = l.text(0);
  row.seq = l.i64(1);
  row.start_ms = l.i64(2);
  row.min_players = static_cast<int>(l.i64(3));
  row.question_count = static_cast<int>(l.i64(4));
  row.seed = static_cast<std::uint32_t>(l.i64(5));
  row.first_question = static_cast<int>(l.i64(6));
  return row;
}

template <class Statement>
LobbyMemberRow read_lobby_member(Statement& m) {
  LobbyMemberRow mem;
  mem.member_id = static_cast<std::uint64_t>(m.i64(0));
  mem.topic = static_cast<int>(m.i64(1));
  mem.display_name = m.text(2);
  mem.bot = m.i64(3) != 0;
  mem.joined_at = m.i64(4);
  return mem;
}

class Store {
public:
  Store();
  virtual ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Opens or creates the database in dir (created if missing) and migrates the schema.
  std::string open(const std::string& dir);
  // The folder open() was given, so that another connection can open the same database.
  const std::string& dir() const { return dir_; }
  // Another connection to the same database, for the join writer; null when there is none.
  virtual std::unique_ptr<Store> second_connection();

  virtual std::optional<Member> member(std::uint64_t id);
  // Any member ever created, deleted ones too (their results stay on others' boards).
  virtual bool known_member(std::uint64_t id);
  // Names are found and compared without regard to case or width (server/names.hpp).
  virtual std::optional<Member> find_member(const std::string& name, bool guest, bool bot);
  virtual Member create_member(const std::string& name, const std::string& tier, bool guest, bool is_new,
                       bool bot, const std::string& flag_code, std::int64_t credits, int slots);
  virtual void set_tier(std::uint64_t id, const std::string& tier);
  // False when another member has the name, in any case.
  virtual bool rename(std::uint64_t id, const std::string& name);
  // Removes the member's sign-in and marks the account deleted; results stay for others' boards.
  virtual void delete_member(std::uint64_t id);

  // A fresh random token for the member; only its SHA-256 is kept.
  virtual std::string issue_token(std::uint64_t id);
  virtual std::optional<std::uint64_t> member_for_token(const std::string& token);
  virtual void revoke_tokens(std::uint64_t id);

  virtual ToolSlots slots(std::uint64_t id);
  // Every member's slots in one lookup, for a game that starts; a member without any is left out.
  virtual std::map<std::uint64_t, ToolSlots> slots_of(const std::vector<std::uint64_t>& members);
  virtual void set_slots(std::uint64_t id, const ToolSlots& slots);
  // Takes amount credits if the member has them; false leaves everything unchanged.
  virtual bool spend_credits(std::uint64_t id, std::int64_t amount);

  // Writes a finished game, its results and the prizes into balances in one transaction.
  virtual std::int64_t record_game(GameRecord& game);
  virtual std::vector<GameRecord> recent_games(int limit);
  virtual std::optional<ResultRow> result_of(const std::string& lobby_id, std::uint64_t member);
  virtual int most_played_club(std::uint64_t member);
  // The same for many members at once (a game's end tells each of its players theirs); a
  // member without finished games is left out.
  virtual std::map<std::uint64_t, int> most_played_clubs(const std::vector<std::uint64_t>& members);
  // The global leaderboard's page and the asking member's own row (server/ranking.cpp).
  virtual BoardPage board(const BoardQuery& q, std::uint64_t self);

  // Open lobbies: written when one opens, changed on every join, leave or category change,
  // and dropped once the lobby starts or is called off.
  virtual void save_lobby(const OpenLobbyRow& lobby);
  // Puts the member into the lobby, out of any other open lobby, in one transaction.
  virtual void add_lobby_member(const std::string& lobby_id, const LobbyMemberRow& member);
  // A group commit of joins: each member into its lobby and out of any other, all in one
  // transaction. A lobby no longer open is skipped: false in that entry's place.
  virtual std::vector<bool> add_lobby_members(const std::vector<std::pair<std::string, LobbyMemberRow>>& joins);
  virtual void remove_lobby_member(const std::string& lobby_id, std::uint64_t member);
  virtual void set_lobby_member_topic(const std::string& lobby_id, std::uint64_t member, int topic);
  virtual void close_lobby(const std::string& lobby_id);
  // The lobby's game has begun. One process forgets it here (a game under way is not resumed);
  // a cluster's store keeps its members until the result is recorded, so that whoever takes
  // over a dead coordinator's games can tell them.
  virtual void start_lobby(const std::string& lobby_id) { close_lobby(lobby_id); }
  virtual std::vector<OpenLobbyRow> open_lobbies();

  // Stores the records, then drops those older than max_age_ms and, oldest first, what is
  // past max_bytes in all (0: no limit).
  virtual void add_monitoring(std::uint64_t member, const std::vector<std::string>& records, std::int64_t at_ms,
                      std::int64_t max_bytes = 0, std::int64_t max_age_ms = 0);
  virtual std::int64_t monitoring_count();
  virtual std::int64_t monitoring_bytes();

private:
  void exec(const char* sql);
  sqlite3* db_ = nullptr;
  std::string dir_;
  std::optional<std::int64_t> monitoring_bytes_;  // the records' total, once summed
  // Taken once by each public member; none of them calls another, nor anything outside.
  std::mutex mu_;
};

std::string sha256_hex(const std::string& text);

}  // namespace varnelo::server
