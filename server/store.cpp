/*
 * Keeps members, sign-in tokens, tool slots, open lobbies, finished games and monitoring records
 * in one SQLite file. open must succeed before any query method is called, as they use the
 * connection without checking it; it also tests the file and brings its schema up to date. Query
 * methods hold the store's mutex while they use the connection, and writes that belong together
 * share a Transaction, so an exception undoes all of them. open reports trouble as text, while the
 * other methods let SQL errors through as exceptions. Names are matched through a stored key and
 * tokens through their hash, so both must be computed the same way on writing and on looking up.
 */
#include "server/store.hpp"

#include "server/names.hpp"
#include "server/private_files.hpp"
#include "server/ranking_query.hpp"
#include "server/sql_stmt.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace varnelo::server {

using sql::Stmt;
using sql::Transaction;

namespace {

// The newest schema open accepts. A further version needs this raised, its own SQL and its own
// step at the end of the chain in open.
constexpr int kSchemaVersion = 3;

// Some rules live in the keys: a lobby can be recorded as a game only once, and a member has one
// result per game. Members are flagged as deleted rather than removed. Files that already passed
// this version do not run it again, so a change belongs in a new version.
const char* kSchemaV1 = R"sql(
CREATE TABLE IF NOT EXISTS members(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, tier TEXT NOT NULL DEFAULT 'FREE',
  flag_code TEXT NOT NULL DEFAULT '', guest INTEGER NOT NULL DEFAULT 0,
  is_new INTEGER NOT NULL DEFAULT 0, bot INTEGER NOT NULL DEFAULT 0,
  credits INTEGER NOT NULL DEFAULT 0, balance REAL NOT NULL DEFAULT 0,
  free_balance REAL NOT NULL DEFAULT 0, locked_balance REAL NOT NULL DEFAULT 0,
  deleted INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS members_name ON members(name);
CREATE TABLE IF NOT EXISTS tokens(hash TEXT PRIMARY KEY, member_id INTEGER NOT NULL, created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tool_slots(member_id INTEGER NOT NULL, tool INTEGER NOT NULL,
  slot INTEGER NOT NULL, available_at INTEGER NOT NULL, PRIMARY KEY(member_id, tool, slot));
CREATE TABLE IF NOT EXISTS games(game_no INTEGER PRIMARY KEY AUTOINCREMENT, lobby_id TEXT UNIQUE NOT NULL,
  start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS results(game_no INTEGER NOT NULL, member_id INTEGER NOT NULL,
  name TEXT NOT NULL, rank INTEGER NOT NULL, score INTEGER NOT NULL, rounds INTEGER NOT NULL,
  streak INTEGER NOT NULL, prize REAL NOT NULL, duration_ms INTEGER NOT NULL,
  parent_tag INTEGER NOT NULL, sub_category INTEGER NOT NULL, category INTEGER NOT NULL,
  played_at INTEGER NOT NULL, PRIMARY KEY(game_no, member_id));
CREATE INDEX IF NOT EXISTS results_member ON results(member_id);
CREATE TABLE IF NOT EXISTS monitoring(id INTEGER PRIMARY KEY AUTOINCREMENT, member_id INTEGER NOT NULL,
  received_at INTEGER NOT NULL, record TEXT NOT NULL);
)sql";

// Version 2: open lobbies and their members survive a restart.
const char* kSchemaV2 = R"sql(
CREATE TABLE IF NOT EXISTS open_lobbies(lobby_id TEXT PRIMARY KEY, seq INTEGER NOT NULL,
  start_ms INTEGER NOT NULL, min_players INTEGER NOT NULL, question_count INTEGER NOT NULL,
  seed INTEGER NOT NULL, first_question INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS lobby_members(lobby_id TEXT NOT NULL, member_id INTEGER NOT NULL,
  topic INTEGER NOT NULL, display_name TEXT NOT NULL, bot INTEGER NOT NULL, joined_at INTEGER NOT NULL,
  PRIMARY KEY(lobby_id, member_id));
CREATE INDEX IF NOT EXISTS lobby_members_member ON lobby_members(member_id);
)sql";

// Version 3: names compared without regard to case; monitoring records' sizes, for their budget.
const char* kSchemaV3 = R"sql(
ALTER TABLE members ADD COLUMN name_key TEXT NOT NULL DEFAULT '';
CREATE INDEX IF NOT EXISTS members_name_key ON members(name_key);
ALTER TABLE monitoring ADD COLUMN size INTEGER NOT NULL DEFAULT 0;
UPDATE monitoring SET size = length(CAST(record AS BLOB));
CREATE INDEX IF NOT EXISTS monitoring_received ON monitoring(received_at);
)sql";

// Wall-clock time, used for the created_at columns; the other times in the store are given by the
// caller.
std::int64_t wall_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Gives 64 lowercase hex digits for the 32 bytes of the digest. The tokens table is keyed by this
// text, so another format would leave every stored token unmatched.
std::string sha256_hex(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    // High four bits first, then the low four: the byte 167 is written as "a7".
    out += hex[md[i] >> 4];
    out += hex[md[i] & 15];
  }
  return out;
}

Store::Store() = default;
// The pointer is null when open was never called or could not open the file. Statements are locals
// of the methods, so none is left to keep the connection from closing.
Store::~Store() {
  if (db_) sqlite3_close(db_);
}

// Takes no lock, because open calls it with the mutex already held.
void Store::exec(const char* text) { sql::exec(db_, text); }

// Gives a separate Store on the same folder, with its own connection and mutex. Null means that
// this store has no folder yet, because open was not called or stopped early; a failed second open
// throws, carrying open's text.
std::unique_ptr<Store> Store::second_connection() {
  if (dir_.empty()) return nullptr;
  auto own = std::make_unique<Store>();
  if (auto err = own->open(dir_); !err.empty()) throw std::runtime_error(err);
  return own;
}

// Returns an empty string on success. The order matters: folder and file permissions first, then
// the connection, the damage check, the journal mode and last the schema steps, so nothing is
// migrated in a file that failed an earlier test.
std::string Store::open(const std::string& dir) {
  std::lock_guard lock(mu_);
  const std::string path = dir + "/varnelo-server.db";
  if (auto err = prepare_private_files(dir, path); !err.empty()) return err;
  // The journal files are made beside the store: a folder the server may not write to is
  // not a damaged store, and saying so could make an operator throw a good one away.
  if (::access(dir.c_str(), W_OK | X_OK) != 0)
    return "data folder " + dir + " is read-only (" + std::strerror(errno) +
           "); the server needs to write its store and journal there";
  dir_ = dir;
  // FULLMUTEX has SQLite serialise calls on this connection itself, in addition to the store's
  // mutex.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and it holds the message. The
    // text is copied before the handle is closed, and the pointer is cleared so that the
    // destructor does not close it again.
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    return "cannot open " + path + ": " + msg;
  }
  // Waits up to five seconds for a lock held by another connection before a statement fails as
  // busy. It is set before the first query so that the check below benefits too.
  sqlite3_busy_timeout(db_, 5000);
  // SQLite may open a file read-only although writing was asked for, and still report success, so
  // this has to be asked separately.
  if (sqlite3_db_readonly(db_, "main") == 1) return path + " is read-only; the server needs to write its store";
  try {
    // A damaged file is found here, with a clear message, rather than by the first query
    // of a running game.
    std::string first;
    // Stays SQLITE_OK when the check ran to its end; the text in first is then the check's own
    // verdict and not an exception's message.
    int failure = SQLITE_OK;
    try {
      Stmt check(db_, "PRAGMA quick_check");
      // A healthy file gives the single row "ok", a damaged one a row per problem. The first is
      // enough for the message.
      while (check.step())
        if (first.empty()) first = check.text(0);
    } catch (const std::exception& e) {
      first = e.what();
      // Read at once, before another call on the connection replaces the code.
      failure = sqlite3_errcode(db_);
    }
    // Only what SQLite finds malformed is damage; a file or journal it cannot open, lock or
    // read is a matter of permissions, space or another program, and the store may be fine.
    const bool damaged = failure == SQLITE_OK || failure == SQLITE_CORRUPT || failure == SQLITE_NOTADB;
    // A completed check with any text but "ok" is damage, and so is a failure with the corrupt or
    // not-a-database code. A busy or unreadable file falls to the next message, which does not
    // tell the operator to move it away.
    if (first != "ok" && damaged) return path + " is damaged (" + first + "); restore it from a backup or move it away";
    if (first != "ok")
      return "cannot use " + path + " (" + first + "); check that the server may read and write the data folder " + dir +
             " and the store's files in it";
    // WAL lets readers go on while another connection writes, and FULL syncs the log at each
    // commit. The journal mode cannot change inside a transaction, so this stands before the
    // schema steps.
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    // A new file reports version 0 and goes through all three steps below; a file at version 2
    // runs only the last. The number is read once, so each step compares with the version found at
    // the start.
    Stmt v(db_, "PRAGMA user_version");
    v.step();
    const auto version = v.i64(0);
    // Refused rather than used, as this code cannot know what a later schema changed.
    if (version > kSchemaVersion) return path + " was written by a newer server (schema " + std::to_string(version) + ")";
    if (version < 1) {
      // The tables and the version number are committed together, so an interrupted step is
      // repeated in full at the next start. The third step relies on this: adding a column that
      // already exists would fail.
      Transaction tx(db_, "BEGIN");
      exec(kSchemaV1);
      exec("PRAGMA user_version=1");
      tx.commit();
    }
    if (version < 2) {
      Transaction tx(db_, "BEGIN");
      exec(kSchemaV2);
      exec("PRAGMA user_version=2");
      tx.commit();
    }
    if (version < 3) {
      Transaction tx(db_, "BEGIN");
      exec(kSchemaV3);
      // The names are collected first and the reading statement is closed before the updates
      // begin, so the table is not changed under an open query. The keys come from name_key in
      // C++, which is why plain SQL does not fill them.
      std::vector<std::pair<std::int64_t, std::string>> names;
      {
        Stmt all(db_, "SELECT id, name FROM members");
        while (all.step()) names.emplace_back(all.i64(0), all.text(1));
      }
      Stmt key(db_, "UPDATE members SET name_key=? WHERE id=?");
      for (const auto& [id, name] : names) {
        key.bind(1, name_key(name)).bind(2, id);
        key.step();
        // A statement that has run refuses new values until it is reset. bind ignores that
        // refusal, so without this line the first member's values would be used again.
        key.reset();
      }
      exec("PRAGMA user_version=3");
      tx.commit();
    }
  } catch (const std::exception& e) {
    // An unfinished Transaction has already rolled back by the time this is reached.
    return path + ": " + e.what();
  }
  return {};
}

namespace {
// Reads by position, so the indexes must follow kMemberCols exactly. The avatar is worked out from
// the id and is not stored.
Member read_member(const Stmt& s) {
  Member m;
  m.id = static_cast<std::uint64_t>(s.i64(0));
  m.name = s.text(1);
  m.tier = s.text(2);
  m.flag_code = s.text(3);
  m.guest = s.i64(4) != 0;
  m.is_new = s.i64(5) != 0;
  m.bot = s.i64(6) != 0;
  m.credits = s.i64(7);
  m.balance = s.dbl(8);
  m.free_balance = s.dbl(9);
  m.locked_balance = s.dbl(10);
  m.avatar = avatar_path(m.id);
  return m;
}
// Adding a column here means adding its index in read_member; put it at the end so that the
// existing ones stay right.
constexpr const char* kMemberCols =
    "id,name,tier,flag_code,guest,is_new,bot,credits,balance,free_balance,locked_balance";
}  // namespace

// A deleted member is reported as not found, unlike in known_member.
std::optional<Member> Store::member(std::uint64_t id) {
  std::lock_guard lock(mu_);
  Stmt s(db_, (std::string("SELECT ") + kMemberCols + " FROM members WHERE id=? AND deleted=0").c_str());
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return read_member(s);
}

// True for deleted members too, since their row remains.
bool Store::known_member(std::uint64_t id) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "SELECT 1 FROM members WHERE id=?");
  s.bind(1, id);
  return s.step();
}

// Compares name keys, so the case of the name does not matter. Guests and bots are looked up apart
// from named members, and the lowest id wins when several share a name, as guests do.
std::optional<Member> Store::find_member(const std::string& name, bool guest, bool bot) {
  std::lock_guard lock(mu_);
  Stmt s(db_, (std::string("SELECT ") + kMemberCols +
               " FROM members WHERE name_key=? AND guest=? AND bot=? AND deleted=0 ORDER BY id LIMIT 1").c_str());
  s.bind(1, name_key(name)).bind(2, guest ? 1 : 0).bind(3, bot ? 1 : 0);
  if (!s.step()) return std::nullopt;
  return read_member(s);
}

// Inserts the member and all tool slots in one transaction, so no member is left with only part of
// its slots. It does not look for a taken name; sign_in asks find_member before it comes here.
Member Store::create_member(const std::string& name, const std::string& tier, bool guest, bool is_new,
                            bool bot, const std::string& flag_code, std::int64_t credits, int slots) {
  std::lock_guard lock(mu_);
  // The write lock is taken before the highest id is read, so another connection cannot choose the
  // same id in between.
  Transaction tx(db_);
  // Ids start high so that they never look like the client's built-in default player.
  Stmt next(db_, "SELECT COALESCE(MAX(id), 200000) + 1 FROM members");
  next.step();
  // The first member gets 200001. Deleted rows still count in the maximum, so the id of a deleted
  // member is not given out again.
  const auto id = static_cast<std::uint64_t>(next.i64(0));
  Stmt s(db_, "INSERT INTO members(id,name,tier,flag_code,guest,is_new,bot,credits,created_at,name_key) "
              "VALUES(?,?,?,?,?,?,?,?,?,?)");
  s.bind(1, id).bind(2, name).bind(3, tier).bind(4, flag_code).bind(5, guest ? 1 : 0)
      .bind(6, is_new ? 1 : 0).bind(7, bot ? 1 : 0).bind(8, credits).bind(9, wall_ms()).bind(10, name_key(name));
  s.step();
  // Tools are numbered from 1 and slots from 0: with three slots this writes nine rows. They start
  // with available_at at -1.
  for (int tool = 1; tool <= 3; ++tool)
    for (int slot = 0; slot < slots; ++slot) {
      Stmt t(db_, "INSERT INTO tool_slots(member_id,tool,slot,available_at) VALUES(?,?,?,-1)");
      t.bind(1, id).bind(2, tool).bind(3, slot);
      t.step();
    }
  tx.commit();
  return new_member(id, name, tier, guest, is_new, bot, flag_code, credits);
}

void Store::set_tier(std::uint64_t id, const std::string& tier) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "UPDATE members SET tier=? WHERE id=?");
  s.bind(1, tier).bind(2, id);
  s.step();
}

// Returns false when the name is taken or when the id has no live member. A success also clears
// is_new, as the member has now chosen a name.
bool Store::rename(std::uint64_t id, const std::string& name) {
  std::lock_guard lock(mu_);
  // Names find members (the session command signs in by name), so one may not take another's.
  const std::string key = name_key(name);
  // Any live member blocks the name, guests and bots included. Leaving out the member's own row
  // lets someone change only the case of their name.
  Stmt taken(db_, "SELECT 1 FROM members WHERE name_key=? AND id<>? AND deleted=0");
  taken.bind(1, key).bind(2, id);
  if (taken.step()) return false;
  Stmt s(db_, "UPDATE members SET name=?, name_key=?, is_new=0 WHERE id=? AND deleted=0");
  s.bind(1, name).bind(2, key).bind(3, id);
  s.step();
  // No changed row means the id is unknown or deleted.
  return sqlite3_changes(db_) == 1;
}

// The row is only flagged, which keeps the id in use, while the tokens really go, which ends every
// sign-in. Both happen together or not at all.
void Store::delete_member(std::uint64_t id) {
  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Stmt t(db_, "DELETE FROM tokens WHERE member_id=?");
  t.bind(1, id);
  t.step();
  Stmt s(db_, "UPDATE members SET deleted=1 WHERE id=?");
  s.bind(1, id);
  s.step();
  tx.commit();
}

// Turns 24 random bytes into 48 hex digits. Only the hash is stored, so the returned text is the
// one chance to pass the token on; it cannot be read back later. Earlier tokens of the member stay
// valid.
std::string Store::issue_token(std::uint64_t id) {
  unsigned char raw[24];
  // Anything but 1 means the buffer was not filled with random bytes, so no token may be made from
  // it.
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random source for tokens");
  static const char* hex = "0123456789abcdef";
  std::string token;
  for (unsigned char c : raw) {
    token += hex[c >> 4];
    token += hex[c & 15];
  }
  std::lock_guard lock(mu_);
  Stmt s(db_, "INSERT INTO tokens(hash,member_id,created_at) VALUES(?,?,?)");
  s.bind(1, sha256_hex(token)).bind(2, id).bind(3, wall_ms());
  s.step();
  return token;
}

std::optional<std::uint64_t> Store::member_for_token(const std::string& token) {
  // Turns away impossible input before any hashing or query; issued tokens have 48 characters.
  if (token.empty() || token.size() > 256) return std::nullopt;
  std::lock_guard lock(mu_);
  Stmt s(db_, "SELECT t.member_id FROM tokens t JOIN members m ON m.id=t.member_id WHERE t.hash=? AND m.deleted=0");
  s.bind(1, sha256_hex(token));
  if (!s.step()) return std::nullopt;
  return static_cast<std::uint64_t>(s.i64(0));
}

// Signs the member out everywhere, as all tokens go and not just the current one.
void Store::revoke_tokens(std::uint64_t id) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "DELETE FROM tokens WHERE member_id=?");
  s.bind(1, id);
  s.step();
}

// The first index is the tool number less one. Rows are sorted by slot, so with slots numbered
// from 0 without gaps, the position in the list is the slot number.
ToolSlots Store::slots(std::uint64_t id) {
  std::lock_guard lock(mu_);
  ToolSlots out;
  Stmt s(db_, "SELECT tool, available_at FROM tool_slots WHERE member_id=? ORDER BY tool, slot");
  s.bind(1, id);
  while (s.step()) {
    const auto tool = s.i64(0);
    // A row with a tool number outside 1 to 3 is skipped, which keeps the index within the three
    // lists.
    if (tool >= 1 && tool <= 3) out[static_cast<std::size_t>(tool - 1)].push_back(s.i64(1));
  }
  return out;
}

// Members without any slot are left out of the map. The lock is taken anew for each member inside
// slots, so this method must not hold it, and the answer is not a single snapshot.
std::map<std::uint64_t, ToolSlots> Store::slots_of(const std::vector<std::uint64_t>& members) {
  std::map<std::uint64_t, ToolSlots> all;
  for (auto id : members) {
    ToolSlots s = slots(id);
    if (!s[0].empty() || !s[1].empty() || !s[2].empty()) all[id] = std::move(s);
  }
  return all;
}

// Replaces the whole set, so a caller passes every slot and not just the changed ones. If an
// insert fails, the rollback brings the old rows back.
void Store::set_slots(std::uint64_t id, const ToolSlots& slots) {
  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Stmt d(db_, "DELETE FROM tool_slots WHERE member_id=?");
  d.bind(1, id);
  d.step();
  for (int tool = 0; tool < 3; ++tool)
    for (std::size_t slot = 0; slot < slots[static_cast<std::size_t>(tool)].size(); ++slot) {
      Stmt t(db_, "INSERT INTO tool_slots(member_id,tool,slot,available_at) VALUES(?,?,?,?)");
      t.bind(1, id).bind(2, tool + 1).bind(3, static_cast<int>(slot)).bind(4, slots[static_cast<std::size_t>(tool)][slot]);
      t.step();
    }
  tx.commit();
}

// The balance test and the subtraction are one statement, so two spenders cannot both pass the
// test on the same credits. With 3 credits and an amount of 5 no row matches, nothing changes and
// the answer is false.
bool Store::spend_credits(std::uint64_t id, std::int64_t amount) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "UPDATE members SET credits=credits-? WHERE id=? AND credits>=?");
  s.bind(1, amount).bind(2, id).bind(3, amount);
  s.step();
  return sqlite3_changes(db_) == 1;
}

// The game, its results and the prize money are committed as one. Recording the same lobby again
// breaks the unique lobby_id and throws before any prize is added, so nobody is paid twice. The
// new number is also written into the caller's record.
std::int64_t Store::record_game(GameRecord& game) {
  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Stmt g(db_, "INSERT INTO games(lobby_id,start_ms,end_ms) VALUES(?,?,?)");
  g.bind(1, game.lobby_id).bind(2, game.start_ms).bind(3, game.end_ms);
  g.step();
  // Must be read before the results go in, because each insert replaces the last row id.
  game.game_no = sqlite3_last_insert_rowid(db_);
  for (const auto& r : game.results) {
    Stmt s(db_, "INSERT INTO results(game_no,member_id,name,rank,score,rounds,streak,prize,duration_ms,"
                "parent_tag,sub_category,category,played_at) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");
    s.bind(1, game.game_no).bind(2, r.member_id).bind(3, r.name).bind(4, r.rank).bind(5, r.score)
        .bind(6, r.rounds).bind(7, r.streak).bind(8, r.prize).bind(9, r.duration_ms)
        .bind(10, r.parent_tag).bind(11, r.sub_category).bind(12, r.category).bind(13, game.end_ms);
    s.step();
    if (r.prize > 0) {
      Stmt b(db_, "UPDATE members SET balance=balance+? WHERE id=?");
      b.bind(1, r.prize).bind(2, r.member_id);
      b.step();
    }
  }
  tx.commit();
  return game.game_no;
}

// Newest game first. The list of games is read to its end before the results are fetched for each.
std::vector<GameRecord> Store::recent_games(int limit) {
  std::lock_guard lock(mu_);
  std::vector<GameRecord> games;
  Stmt g(db_, "SELECT game_no, lobby_id, start_ms, end_ms FROM games ORDER BY game_no DESC LIMIT ?");
  g.bind(1, limit);
  while (g.step()) {
    GameRecord rec;
    rec.game_no = g.i64(0);
    rec.lobby_id = g.text(1);
    rec.start_ms = g.i64(2);
    rec.end_ms = g.i64(3);
    games.push_back(std::move(rec));
  }
  for (auto& rec : games) {
    Stmt r(db_, ranking::kGameResultsSql);
    rec.results = ranking::game_results(r, rec.game_no);
  }
  return games;
}

// Fills only the member id, rank, score, rounds, streak and prize; the other fields of the row
// keep their initial values. The table keys allow at most one match.
std::optional<ResultRow> Store::result_of(const std::string& lobby_id, std::uint64_t member) {
  std::lock_guard lock(mu_);
  Stmt r(db_, "SELECT r.rank, r.score, r.rounds, r.streak, r.prize FROM results r JOIN games g ON g.game_no=r.game_no "
              "WHERE g.lobby_id=? AND r.member_id=?");
  r.bind(1, lobby_id).bind(2, member);
  if (!r.step()) return std::nullopt;
  ResultRow row;
  row.member_id = member;
  row.rank = static_cast<int>(r.i64(0));
  row.score = static_cast<int>(r.i64(1));
  row.rounds = static_cast<int>(r.i64(2));
  row.streak = static_cast<int>(r.i64(3));
  row.prize = r.dbl(4);
  return row;
}

// Returns the parent_tag with the most results. When two tags have been played equally often, the
// one played last wins; a member without results gets 0.
int Store::most_played_club(std::uint64_t member) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "SELECT parent_tag FROM results WHERE member_id=? GROUP BY parent_tag ORDER BY COUNT(*) DESC, MAX(played_at) DESC LIMIT 1");
  s.bind(1, member);
  return s.step() ? static_cast<int>(s.i64(0)) : 0;
}

// Members whose answer is 0 are left out, so a missing entry means no club.
std::map<std::uint64_t, int> Store::most_played_clubs(const std::vector<std::uint64_t>& members) {
  std::map<std::uint64_t, int> clubs;
  for (auto id : members)
    if (const int club = most_played_club(id); club != 0) clubs[id] = club;
  return clubs;
}

// Saving the same lobby_id again overwrites its row. Members are kept in their own table and are
// not written here, even when the row passed in carries some.
void Store::save_lobby(const OpenLobbyRow& lobby) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "INSERT OR REPLACE INTO open_lobbies(lobby_id,seq,start_ms,min_players,question_count,seed,first_question) "
              "VALUES(?,?,?,?,?,?,?)");
  s.bind(1, lobby.lobby_id).bind(2, lobby.seq).bind(3, lobby.start_ms).bind(4, lobby.min_players)
      .bind(5, lobby.question_count).bind(6, static_cast<std::int64_t>(lobby.seed)).bind(7, lobby.first_question);
  s.step();
}

// A member can wait in one lobby at a time: any earlier place is removed in the same transaction,
// so a failed insert does not lose it. Whether the lobby is open is not asked, unlike in
// add_lobby_members.
void Store::add_lobby_member(const std::string& lobby_id, const LobbyMemberRow& member) {
  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Stmt d(db_, "DELETE FROM lobby_members WHERE member_id=?");
  d.bind(1, member.member_id);
  d.step();
  Stmt s(db_, "INSERT INTO lobby_members(lobby_id,member_id,topic,display_name,bot,joined_at) VALUES(?,?,?,?,?,?)");
  s.bind(1, lobby_id).bind(2, member.member_id).bind(3, member.topic).bind(4, member.display_name)
      .bind(5, member.bot ? 1 : 0).bind(6, member.joined_at);
  s.step();
  tx.commit();
}

// Does the same for many joins with a single commit. The answer at each position belongs to the
// join at that position: false means the lobby is not open, and the member then keeps the place
// they had. If one member appears twice with open lobbies, both answers are true and the later
// place remains. An exception undoes the whole batch.
std::vector<bool> Store::add_lobby_members(const std::vector<std::pair<std::string, LobbyMemberRow>>& joins) {
  std::lock_guard lock(mu_);
  std::vector<bool> saved;
  Transaction tx(db_);
  Stmt open(db_, "SELECT 1 FROM open_lobbies WHERE lobby_id=?");
  Stmt d(db_, "DELETE FROM lobby_members WHERE member_id=?");
  Stmt s(db_, "INSERT INTO lobby_members(lobby_id,member_id,topic,display_name,bot,joined_at) VALUES(?,?,?,?,?,?)");
  for (const auto& [lobby_id, member] : joins) {
    // The reset stands at the top of the loop because the continue below would skip one at the
    // end.
    open.reset();
    open.bind(1, lobby_id);
    if (!open.step()) {
      saved.push_back(false);
      continue;
    }
    d.reset();
    d.bind(1, member.member_id);
    d.step();
    s.reset();
    s.bind(1, lobby_id).bind(2, member.member_id).bind(3, member.topic).bind(4, member.display_name)
        .bind(5, member.bot ? 1 : 0).bind(6, member.joined_at);
    s.step();
    saved.push_back(true);
  }
  tx.commit();
  return saved;
}

void Store::remove_lobby_member(const std::string& lobby_id, std::uint64_t member) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "DELETE FROM lobby_members WHERE lobby_id=? AND member_id=?");
  s.bind(1, lobby_id).bind(2, member);
  s.step();
}

// Nothing happens when the member is not in that lobby.
void Store::set_lobby_member_topic(const std::string& lobby_id, std::uint64_t member, int topic) {
  std::lock_guard lock(mu_);
  Stmt s(db_, "UPDATE lobby_members SET topic=? WHERE lobby_id=? AND member_id=?");
  s.bind(1, topic).bind(2, lobby_id).bind(3, member);
  s.step();
}

// Members and lobby go together, so no member row is left pointing at a closed lobby. Later joins
// for it in add_lobby_members then get false.
void Store::close_lobby(const std::string& lobby_id) {
  std::lock_guard lock(mu_);
  Transaction tx(db_);
  Stmt m(db_, "DELETE FROM lobby_members WHERE lobby_id=?");
  m.bind(1, lobby_id);
  m.step();
  Stmt l(db_, "DELETE FROM open_lobbies WHERE lobby_id=?");
  l.bind(1, lobby_id);
  l.step();
  tx.commit();
}

// Lobbies come in order of their start, and seq settles equal times. Within a lobby, members who
// joined in the same millisecond are ordered by rowid.
std::vector<OpenLobbyRow> Store::open_lobbies() {
  std::lock_guard lock(mu_);
  std::vector<OpenLobbyRow> out;
  const std::string lobbies = std::string("SELECT ") + kOpenLobbyColumns + " FROM open_lobbies ORDER BY start_ms, seq";
  const std::string members =
      std::string("SELECT ") + kLobbyMemberColumns + " FROM lobby_members WHERE lobby_id=? ORDER BY joined_at, rowid";
  Stmt l(db_, lobbies.c_str());
  while (l.step()) out.push_back(read_open_lobby(l));
  for (auto& row : out) {
    Stmt m(db_, members.c_str());
    m.bind(1, row.lobby_id);
    while (m.step()) row.members.push_back(read_lobby_member(m));
  }
  return out;
}

// Adds the records, then drops what is too old, then the oldest until the rest fits the budget. A
// limit of zero or less turns that part off. The new records count too, so one that is larger than
// the budget by itself is removed again.
void Store::add_monitoring(std::uint64_t member, const std::vector<std::string>& records, std::int64_t at_ms,
                           std::int64_t max_bytes, std::int64_t max_age_ms) {
  std::lock_guard lock(mu_);
  // The table is summed on the first upload only; afterwards the running total is carried along,
  // which spares a full scan each time.
  if (!monitoring_bytes_) {
    Stmt sum(db_, "SELECT COALESCE(SUM(size), 0) FROM monitoring");
    sum.step();
    monitoring_bytes_ = sum.i64(0);
  }
  // Works on a copy, so a rollback leaves the remembered total matching the table.
  std::int64_t total = *monitoring_bytes_;
  Transaction tx(db_);
  Stmt s(db_, "INSERT INTO monitoring(member_id,received_at,record,size) VALUES(?,?,?,?)");
  for (const auto& rec : records) {
    s.bind(1, member).bind(2, at_ms).bind(3, rec).bind(4, static_cast<std::int64_t>(rec.size()));
    s.step();
    s.reset();
    total += static_cast<std::int64_t>(rec.size());
  }
  // Retention: the store holds what is recent and within its budget, whoever uploads.
  if (max_age_ms > 0) {
    // With an upload at 10000 and a maximum age of 3000 the bound is 7000: a record from 6999
    // goes, one from 7000 stays.
    const std::int64_t before = at_ms - max_age_ms;
    // The sizes have to be summed before the rows are deleted.
    Stmt old(db_, "SELECT COALESCE(SUM(size), 0) FROM monitoring WHERE received_at < ?");
    old.bind(1, before);
    old.step();
    total -= old.i64(0);
    Stmt drop(db_, "DELETE FROM monitoring WHERE received_at < ?");
    drop.bind(1, before);
    drop.step();
  }
  if (max_bytes > 0 && total > max_bytes) {
    // Ids grow with each insert, so the lowest are the oldest. With a budget of 100, a total of
    // 130 and oldest sizes of 20 and 15, the loop stops after the second: 35 are freed, 95 remain,
    // and last holds the second id.
    std::int64_t freed = 0, last = -1;
    {
      Stmt oldest(db_, "SELECT id, size FROM monitoring ORDER BY id");
      // The budget is tested before the next row is fetched, so no more is dropped than needed.
      // The inner block closes this query before the delete runs.
      while (total - freed > max_bytes && oldest.step()) {
        last = oldest.i64(0);
        freed += oldest.i64(1);
      }
    }
    Stmt drop(db_, "DELETE FROM monitoring WHERE id <= ?");
    drop.bind(1, last);
    drop.step();
    total -= freed;
  }
  tx.commit();
  // Updated only once the commit has succeeded.
  monitoring_bytes_ = total;
}

// Sums the table itself instead of using the remembered total, so it also works before the first
// upload.
std::int64_t Store::monitoring_bytes() {
  std::lock_guard lock(mu_);
  Stmt sum(db_, "SELECT COALESCE(SUM(size), 0) FROM monitoring");
  sum.step();
  return sum.i64(0);
}

std::int64_t Store::monitoring_count() {
  std::lock_guard lock(mu_);
  Stmt s(db_, "SELECT COUNT(*) FROM monitoring");
  s.step();
  return s.i64(0);
}

}  // namespace varnelo::server
