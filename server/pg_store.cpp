/*
 * Keeps members, tokens, tool slots, lobbies, games, results, leases and monitoring records in
 * PostgreSQL through libpq. A call borrows a connection from a shared pool, runs its statements on
 * it and hands it back on return; changes that belong together sit in one transaction, which rolls
 * back unless it was committed. open_pg comes first: it fills the pool and creates the tables. A
 * lobby is saved as open, gathers members, is marked running, and leaves the tables when its game
 * is recorded, dropped or closed. SQL failures surface as std::runtime_error, while open_pg
 * returns its error as text. Several processes may share the database, so races are mostly settled
 * inside the SQL itself.
 */
#include "server/pg_store.hpp"

#include <libpq-fe.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include "server/names.hpp"
#include "server/ranking_query.hpp"

namespace varnelo::server {

namespace {

// Type ids sent along with the parameters, so the server takes their types from here and does not
// infer them from the context. Numbers still travel as text.
constexpr Oid kInt8 = 20, kText = 25, kFloat8 = 701;

// This process's own clock, used for creation times. Leases go by the database clock instead, see
// kDbNowMs.
std::int64_t wall_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The store's statements are written with SQLite's placeholders (?, ?N); PostgreSQL numbers
// them ($N). Quoted text holds no placeholder in any statement here.
std::string numbered(const std::string& sql) {
  // Plain ? marks are counted from 1 in order, while ?N keeps its own number: "a=? AND b=?"
  // becomes "a=$1 AND b=$2", and "?12" becomes "$12". An explicit number does not advance the
  // counter, so a statement should keep to one style.
  std::string out;
  out.reserve(sql.size() + 16);
  int next = 1;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] != '?') {
      out += sql[i];
      continue;
    }
    std::size_t j = i + 1;
    while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') ++j;
    out += '$';
    out += j > i + 1 ? sql.substr(i + 1, j - i - 1) : std::to_string(next++);
    // Steps back by one because the loop adds one: the next character read is the first after the
    // digits.
    i = j - 1;
  }
  return out;
}

// A statement with bound values, run on its first step; its rows are read from the result.
class Stmt {
public:
  Stmt(pg_conn* c, const std::string& sql) : c_(c), sql_(numbered(sql)) {}
  ~Stmt() {
    if (res_) PQclear(res_);
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& bind(int i, std::int64_t v) { return put(i, std::to_string(v), kInt8); }
  // Values above the signed 64-bit maximum are stored as negative numbers; casting back on
  // reading, as read_member does for ids, restores them.
  Stmt& bind(int i, std::uint64_t v) { return bind(i, static_cast<std::int64_t>(v)); }
  Stmt& bind(int i, int v) { return bind(i, static_cast<std::int64_t>(v)); }
  Stmt& bind(int i, double v) {
    // 17 significant digits are enough for a double to come back from text unchanged. The longest
    // such text, with sign, point and exponent, fits the buffer.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return put(i, buf, kFloat8);
  }
  Stmt& bind(int i, const std::string& v) { return put(i, v, kText); }

  // Runs the statement on the first call, then moves one row on. False means no row is left, which
  // for an INSERT, UPDATE or DELETE without RETURNING is the case at once.
  bool step() {
    if (!res_) run();
    return ++row_ < PQntuples(res_);
  }
  // Rows the statement changed.
  int changes() {
    // Can stand in for step() when the count is what matters; after a step() it reads the result
    // already held and does not run the statement again. libpq gives the count as text, empty for
    // commands that have none, which reads as 0.
    if (!res_) run();
    const char* n = PQcmdTuples(res_);
    return n && *n ? std::atoi(n) : 0;
  }
  // The getters turn SQL NULL into 0 or empty text, so a caller cannot tell NULL from those.
  // Columns are counted from 0, unlike bind positions, which start at 1.
  std::int64_t i64(int c) const { return PQgetisnull(res_, row_, c) ? 0 : std::strtoll(PQgetvalue(res_, row_, c), nullptr, 10); }
  double dbl(int c) const { return PQgetisnull(res_, row_, c) ? 0 : std::strtod(PQgetvalue(res_, row_, c), nullptr); }
  std::string text(int c) const { return PQgetisnull(res_, row_, c) ? std::string() : std::string(PQgetvalue(res_, row_, c)); }

private:
  // Positions may be bound in any order; the lists grow as needed. A position skipped over stays
  // unset and is sent as NULL: binding 1 and 3 sends three parameters, the second one NULL.
  Stmt& put(int i, std::string v, Oid type) {
    const auto at = static_cast<std::size_t>(i - 1);
    if (values_.size() <= at) {
      values_.resize(at + 1);
      types_.resize(at + 1, kText);
      set_.resize(at + 1, false);
    }
    values_[at] = std::move(v);
    types_[at] = type;
    set_[at] = true;
    return *this;
  }
  void run() {
    std::vector<const char*> ptrs(values_.size());
    // The pointers lead into values_, which must stay unchanged until PQexecParams returns.
    for (std::size_t i = 0; i < values_.size(); ++i) ptrs[i] = set_[i] ? values_[i].c_str() : nullptr;
    // The null lengths and formats mean that parameters are zero-terminated text, and the final 0
    // asks for text results, which the getters parse. The result is stored before its status is
    // checked, so the destructor frees it when this throws.
    res_ = PQexecParams(c_, sql_.c_str(), static_cast<int>(values_.size()), types_.data(), ptrs.data(), nullptr,
                        nullptr, 0);
    const auto st = PQresultStatus(res_);
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK)
      throw std::runtime_error(std::string("postgres: ") + PQresultErrorMessage(res_));
  }
  pg_conn* c_;
  std::string sql_;
  std::vector<std::string> values_;
  std::vector<Oid> types_;
  std::vector<bool> set_;
  PGresult* res_ = nullptr;
  int row_ = -1;
};

// For fixed SQL without parameters. PQexec accepts several statements in one string, which
// PQexecParams does not, and the schema relies on that.
void run_sql(pg_conn* c, const char* sql) {
  PGresult* r = PQexec(c, sql);
  const auto st = PQresultStatus(r);
  // The message belongs to the result, so it is copied before PQclear frees it.
  std::string err = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK ? std::string() : PQresultErrorMessage(r);
  PQclear(r);
  if (!err.empty()) throw std::runtime_error("postgres: " + err);
}

// Leaving the scope without commit(), by an early return or an exception, rolls everything back.
// Declare it after the Conn it uses: destruction runs in reverse, so the rollback is sent before
// the connection returns to the pool.
class Transaction {
public:
  explicit Transaction(pg_conn* c) : c_(c) { run_sql(c_, "BEGIN"); }
  ~Transaction() {
    if (!done_) {
      PGresult* r = PQexec(c_, "ROLLBACK");
      PQclear(r);
    }
  }
  void commit() {
    run_sql(c_, "COMMIT");
    // Set after COMMIT has succeeded; if it throws, the destructor still sends ROLLBACK, so the
    // connection does not go back with a transaction open.
    done_ = true;
  }

private:
  pg_conn* c_;
  bool done_ = false;
};

// Run as a whole at each open, inside one transaction. The advisory lock lasts until that
// transaction ends, so processes starting together create the tables one after another. IF NOT
// EXISTS leaves a table that is already there as it is: editing a column here does not change
// existing databases.
const char* kSchema = R"sql(
SELECT pg_advisory_xact_lock(731001);
CREATE TABLE IF NOT EXISTS members(
  id BIGINT PRIMARY KEY, name TEXT NOT NULL, tier TEXT NOT NULL DEFAULT 'FREE',
  flag_code TEXT NOT NULL DEFAULT '', guest INTEGER NOT NULL DEFAULT 0,
  is_new INTEGER NOT NULL DEFAULT 0, bot INTEGER NOT NULL DEFAULT 0,
  credits BIGINT NOT NULL DEFAULT 0, balance DOUBLE PRECISION NOT NULL DEFAULT 0,
  free_balance DOUBLE PRECISION NOT NULL DEFAULT 0, locked_balance DOUBLE PRECISION NOT NULL DEFAULT 0,
  deleted INTEGER NOT NULL DEFAULT 0, created_at BIGINT NOT NULL, name_key TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS members_name_key ON members(name_key);
CREATE SEQUENCE IF NOT EXISTS member_ids START 200001;
CREATE TABLE IF NOT EXISTS tokens(hash TEXT PRIMARY KEY, member_id BIGINT NOT NULL, created_at BIGINT NOT NULL);
CREATE INDEX IF NOT EXISTS tokens_member ON tokens(member_id);
CREATE TABLE IF NOT EXISTS tool_slots(member_id BIGINT NOT NULL, tool INTEGER NOT NULL,
  slot INTEGER NOT NULL, available_at BIGINT NOT NULL, PRIMARY KEY(member_id, tool, slot));
CREATE TABLE IF NOT EXISTS games(game_no BIGSERIAL PRIMARY KEY, lobby_id TEXT UNIQUE NOT NULL,
  start_ms BIGINT NOT NULL, end_ms BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS results(game_no BIGINT NOT NULL, member_id BIGINT NOT NULL,
  name TEXT NOT NULL, rank INTEGER NOT NULL, score INTEGER NOT NULL, rounds INTEGER NOT NULL,
  streak INTEGER NOT NULL, prize DOUBLE PRECISION NOT NULL, duration_ms BIGINT NOT NULL,
  parent_tag INTEGER NOT NULL, sub_category INTEGER NOT NULL, category INTEGER NOT NULL,
  played_at BIGINT NOT NULL, PRIMARY KEY(game_no, member_id));
CREATE INDEX IF NOT EXISTS results_member ON results(member_id);
CREATE TABLE IF NOT EXISTS monitoring(id BIGSERIAL PRIMARY KEY, member_id BIGINT NOT NULL,
  received_at BIGINT NOT NULL, record TEXT NOT NULL, size BIGINT NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS monitoring_received ON monitoring(received_at);
CREATE TABLE IF NOT EXISTS lobbies(lobby_id TEXT PRIMARY KEY, seq BIGINT NOT NULL,
  start_ms BIGINT NOT NULL, min_players INTEGER NOT NULL, question_count INTEGER NOT NULL,
  seed BIGINT NOT NULL, first_question INTEGER NOT NULL, state TEXT NOT NULL DEFAULT 'open',
  owner TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS lobby_members(lobby_id TEXT NOT NULL, member_id BIGINT NOT NULL,
  topic INTEGER NOT NULL, display_name TEXT NOT NULL, bot INTEGER NOT NULL, joined_at BIGINT NOT NULL,
  ord BIGSERIAL, PRIMARY KEY(lobby_id, member_id));
CREATE INDEX IF NOT EXISTS lobby_members_member ON lobby_members(member_id);
CREATE TABLE IF NOT EXISTS leases(name TEXT PRIMARY KEY, owner TEXT NOT NULL, expires_ms BIGINT NOT NULL);
)sql";

// The order is a contract with read_member, which reads these columns by position, 0 to 10. Change
// both together.
constexpr const char* kMemberCols = "id,name,tier,flag_code,guest,is_new,bot,credits,balance,free_balance,locked_balance";
// The database's clock, so that processes on different machines judge lease expiry by the same
// time. clock_timestamp gives the actual moment, not the start of the transaction.
constexpr const char* kDbNowMs = "(extract(epoch from clock_timestamp())*1000)::bigint";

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
  // Derived from the id, not stored in the table.
  m.avatar = avatar_path(m.id);
  return m;
}

// "(?,?,?),(?,?,?)..." for rows of width values, numbered from first.
std::string value_rows(std::size_t rows, int width, int first = 1) {
  std::string out;
  int n = first;
  for (std::size_t r = 0; r < rows; ++r) {
    out += r ? ",(" : "(";
    for (int c = 0; c < width; ++c) out += (c ? ",?" : "?") + std::to_string(n++);
    out += ')';
  }
  return out;
}

}  // namespace

// Borrows one pooled connection for its lifetime and waits while none is free. A method holding
// one must not call another that takes one: with a pool of one it would wait for itself forever.
// Declare it before the statements and transaction that use it, so they end before the connection
// goes back.
class PgStore::Conn {
public:
  explicit Conn(PgStore& s) : s_(s) {
    std::unique_lock lock(s_.mu_);
    s_.free_cv_.wait(lock, [&] { return !s_.free_.empty(); });
    c_ = s_.free_.back();
    s_.free_.pop_back();
    // Unlocked before the possible reconnect, which can block for a while; other threads can go on
    // taking and returning connections meanwhile.
    lock.unlock();
    // A connection the database dropped (restarted, idle cut) is made again before use.
    if (PQstatus(c_) != CONNECTION_OK) PQreset(c_);
  }
  ~Conn() {
    std::lock_guard lock(s_.mu_);
    s_.free_.push_back(c_);
    s_.free_cv_.notify_one();
  }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;
  pg_conn* get() const { return c_; }

private:
  PgStore& s_;
  pg_conn* c_ = nullptr;
};

// all_ owns the connections, free_ merely lists the idle ones. No Conn may be alive at this point,
// or it would hold a closed connection.
PgStore::~PgStore() {
  for (auto* c : all_) PQfinish(c);
}

// Returns empty text on success, otherwise a message. Zero or a negative count still opens one
// connection. When a later connection fails, those opened before it stay in all_ and are closed by
// the destructor.
std::string PgStore::open_pg(const std::string& conninfo, int connections) {
  conninfo_ = conninfo;
  for (int i = 0; i < std::max(1, connections); ++i) {
    pg_conn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
      // The message names the host and the user, never the password.
      std::string err = std::string("cannot reach PostgreSQL: ") + PQerrorMessage(c);
      // libpq returns an object even for a failed attempt, and it has to be freed. Its error text
      // was copied just before, since it goes with the object.
      PQfinish(c);
      while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
      return err;
    }
    all_.push_back(c);
    free_.push_back(c);
  }
  try {
    Conn c(*this);
    Transaction tx(c.get());
    // Silences the notices that IF NOT EXISTS gives for tables already there. SET LOCAL ends with
    // the transaction, so the pooled connection keeps its usual setting.
    run_sql(c.get(), "SET LOCAL client_min_messages=warning");
    run_sql(c.get(), kSchema);
    tx.commit();
  } catch (const std::exception& e) {
    return std::string("cannot prepare the PostgreSQL tables: ") + e.what();
  }
  return {};
}

// A separate store with a pool of its own, so its calls do not wait for connections held by this
// one. It takes over the owner name, which save_lobby writes into the rows. A failure to open
// throws here, as there is no store to return.
std::unique_ptr<Store> PgStore::second_connection() {
  auto own = std::make_unique<PgStore>();
  if (auto err = own->open_pg(conninfo_, 1); !err.empty()) throw std::runtime_error(err);
  own->set_owner(owner_);
  return own;
}

// Takes, renews or takes over a lease in one statement, so two processes cannot both win. The
// update applies if the caller already owns the lease or it has expired; otherwise no row comes
// back and the answer is false. With a lease of a running to 10000, b is refused at 9000 and also
// at 10000, and gets it at 10001; a renewing at 9000 for 5000 ms holds it to 14000.
bool PgStore::hold_lease(const std::string& name, const std::string& owner, std::int64_t ttl_ms) {
  Conn c(*this);
  Stmt s(c.get(), std::string("INSERT INTO leases(name,owner,expires_ms) VALUES(?1,?2,") + kDbNowMs +
                      "+?3) ON CONFLICT (name) DO UPDATE SET owner=EXCLUDED.owner, expires_ms=EXCLUDED.expires_ms "
                      "WHERE leases.owner=EXCLUDED.owner OR leases.expires_ms<" + kDbNowMs + " RETURNING owner");
  s.bind(1, name).bind(2, owner).bind(3, ttl_ms);
  return s.step() && s.text(0) == owner;
}

void PgStore::release_lease(const std::string& name, const std::string& owner) {
  Conn c(*this);
  // The owner is part of the condition, so a former holder whose lease was taken over cannot
  // delete the new holder's.
  Stmt s(c.get(), "DELETE FROM leases WHERE name=? AND owner=?");
  s.bind(1, name).bind(2, owner);
  s.step();
}

// Empty when nobody holds the lease or it has run out. The >= matches the strict < in hold_lease:
// a lease counts as held up to and including its last millisecond.
std::string PgStore::lease_owner(const std::string& name) {
  Conn c(*this);
  Stmt s(c.get(), std::string("SELECT owner FROM leases WHERE name=? AND expires_ms>=") + kDbNowMs);
  s.bind(1, name);
  return s.step() ? s.text(0) : std::string();
}

std::vector<OpenLobbyRow> PgStore::unfinished_games() { return lobbies_in("running"); }

bool PgStore::drop_unfinished_game(const std::string& lobby_id) {
  Conn c(*this);
  Transaction tx(c.get());
  Stmt l(c.get(), "DELETE FROM lobbies WHERE lobby_id=? AND state='running'");
  l.bind(1, lobby_id);
  // Tells whether this call removed the running lobby. When two callers try at once, the second
  // finds no row left and gets false.
  const bool dropped = l.changes() == 1;
  Stmt m(c.get(), "DELETE FROM lobby_members WHERE lobby_id=?");
  m.bind(1, lobby_id);
  m.step();
  tx.commit();
  return dropped;
}

std::optional<Member> PgStore::member(std::uint64_t id) {
  Conn c(*this);
  Stmt s(c.get(), std::string("SELECT ") + kMemberCols + " FROM members WHERE id=? AND deleted=0");
  s.bind(1, id);
  if (!s.step()) return std::nullopt;
  return read_member(s);
}

// Unlike member(), this also finds deleted members, whose rows stay in the table.
bool PgStore::known_member(std::uint64_t id) {
  Conn c(*this);
  Stmt s(c.get(), "SELECT 1 FROM members WHERE id=?");
  s.bind(1, id);
  return s.step();
}

// Matches on name_key, not on the name as written, and guest and bot must match too. If several
// rows qualify, the lowest id wins, so repeated calls agree.
std::optional<Member> PgStore::find_member(const std::string& name, bool guest, bool bot) {
  Conn c(*this);
  Stmt s(c.get(), std::string("SELECT ") + kMemberCols +
                      " FROM members WHERE name_key=? AND guest=? AND bot=? AND deleted=0 ORDER BY id LIMIT 1");
  s.bind(1, name_key(name)).bind(2, guest ? 1 : 0).bind(3, bot ? 1 : 0);
  if (!s.step()) return std::nullopt;
  return read_member(s);
}

// The member and the tool slots are written together or not at all. The returned Member is built
// from the arguments, not read back.
Member PgStore::create_member(const std::string& name, const std::string& tier, bool guest, bool is_new, bool bot,
                              const std::string& flag_code, std::int64_t credits, int slots) {
  Conn c(*this);
  Transaction tx(c.get());
  // A sequence, not the highest id plus one: several processes create members at once.
  Stmt next(c.get(), "SELECT nextval('member_ids')");
  // Sequence values are not given back on rollback, so a failed creation leaves a gap in the ids.
  next.step();
  const auto id = static_cast<std::uint64_t>(next.i64(0));
  Stmt s(c.get(), "INSERT INTO members(id,name,tier,flag_code,guest,is_new,bot,credits,created_at,name_key) "
                  "VALUES(?,?,?,?,?,?,?,?,?,?)");
  s.bind(1, id).bind(2, name).bind(3, tier).bind(4, flag_code).bind(5, guest ? 1 : 0).bind(6, is_new ? 1 : 0)
      .bind(7, bot ? 1 : 0).bind(8, credits).bind(9, wall_ms()).bind(10, name_key(name));
  s.step();
  if (slots > 0) {
    Stmt t(c.get(), "INSERT INTO tool_slots(member_id,tool,slot,available_at) VALUES" +
                        value_rows(static_cast<std::size_t>(3 * slots), 4));
    // Four values a row: with slots = 2 there are 3 * 2 = 6 rows and 24 parameters, tools numbered
    // 1 to 3 and slots from 0, as slots() and set_slots expect.
    int n = 1;
    for (int tool = 1; tool <= 3; ++tool)
      for (int slot = 0; slot < slots; ++slot) {
        t.bind(n, id).bind(n + 1, tool).bind(n + 2, slot).bind(n + 3, std::int64_t{-1});
        n += 4;
      }
    t.step();
  }
  tx.commit();
  return new_member(id, name, tier, guest, is_new, bot, flag_code, credits);
}

// An id that does not exist changes nothing and raises no error.
void PgStore::set_tier(std::uint64_t id, const std::string& tier) {
  Conn c(*this);
  Stmt s(c.get(), "UPDATE members SET tier=? WHERE id=?");
  s.bind(1, tier).bind(2, id);
  s.step();
}

bool PgStore::rename(std::uint64_t id, const std::string& name) {
  Conn c(*this);
  const std::string key = name_key(name);
  // The member's own row is left out, so a new spelling with the same key is allowed. Names of
  // deleted members are free again.
  Stmt taken(c.get(), "SELECT 1 FROM members WHERE name_key=? AND id<>? AND deleted=0");
  taken.bind(1, key).bind(2, id);
  if (taken.step()) return false;
  Stmt s(c.get(), "UPDATE members SET name=?, name_key=?, is_new=0 WHERE id=? AND deleted=0");
  s.bind(1, name).bind(2, key).bind(3, id);
  // False as well when the id is unknown or deleted, not just when the name is taken.
  return s.changes() == 1;
}

// The row is kept and marked, so its id stays known and results still refer to it. The tokens go
// in the same transaction, which ends the member's logins along with the account.
void PgStore::delete_member(std::uint64_t id) {
  Conn c(*this);
  Transaction tx(c.get());
  Stmt t(c.get(), "DELETE FROM tokens WHERE member_id=?");
  t.bind(1, id);
  t.step();
  Stmt s(c.get(), "UPDATE members SET deleted=1 WHERE id=?");
  s.bind(1, id);
  s.step();
  tx.commit();
}

// The plain token exists in the return value alone; the table gets its SHA-256 hash, so a lost
// token cannot be read back and a new one must be issued. 24 random bytes make 48 hex characters.
std::string PgStore::issue_token(std::uint64_t id) {
  unsigned char raw[24];
  if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no random source for tokens");
  static const char* hex = "0123456789abcdef";
  std::string token;
  for (unsigned char ch : raw) {
    // High half of the byte first: 0xa7 gives 'a' (10), then '7'.
    token += hex[ch >> 4];
    token += hex[ch & 15];
  }
  Conn c(*this);
  Stmt s(c.get(), "INSERT INTO tokens(hash,member_id,created_at) VALUES(?,?,?)");
  s.bind(1, sha256_hex(token)).bind(2, id).bind(3, wall_ms());
  s.step();
  return token;
}

std::optional<std::uint64_t> PgStore::member_for_token(const std::string& token) {
  // Refused before any hashing or database work. Tokens from issue_token have 48 characters, well
  // within the limit.
  if (token.empty() || token.size() > 256) return std::nullopt;
  Conn c(*this);
  Stmt s(c.get(), "SELECT t.member_id FROM tokens t JOIN members m ON m.id=t.member_id WHERE t.hash=? AND m.deleted=0");
  s.bind(1, sha256_hex(token));
  if (!s.step()) return std::nullopt;
  return static_cast<std::uint64_t>(s.i64(0));
}

void PgStore::revoke_tokens(std::uint64_t id) {
  Conn c(*this);
  Stmt s(c.get(), "DELETE FROM tokens WHERE member_id=?");
  s.bind(1, id);
  s.step();
}

// Index 0 of the result holds tool 1. Sorting by slot makes the position in each list equal the
// slot number, as both writers number slots from 0 without gaps. Rows with a tool outside 1 to 3
// are skipped, since they would index past the array.
ToolSlots PgStore::slots(std::uint64_t id) {
  Conn c(*this);
  ToolSlots out;
  Stmt s(c.get(), "SELECT tool, available_at FROM tool_slots WHERE member_id=? ORDER BY tool, slot");
  s.bind(1, id);
  while (s.step()) {
    const auto tool = s.i64(0);
    if (tool >= 1 && tool <= 3) out[static_cast<std::size_t>(tool - 1)].push_back(s.i64(1));
  }
  return out;
}

namespace {

// Members' ids as one PostgreSQL array literal, a chunk at a time: one statement for thousands
// of members where one each would be a round trip each. The array is joined as a table, which
// can be hashed; "member_id = ANY(array)" searches the whole array for every row.
constexpr std::size_t kIdChunk = 5'000;
// Holds one placeholder, bound to the text from id_array. DISTINCT matters: an id repeated in the
// array would otherwise join twice and double the rows or counts.
constexpr const char* kIdTable = "(SELECT DISTINCT unnest(CAST(? AS BIGINT[])) AS id) AS ids";
// Takes at most kIdChunk ids starting at from: {7,8,9} from 0 gives "{7,8,9}". Callers advance by
// the same step, so 12,000 ids go out as 5,000, 5,000 and 2,000.
std::string id_array(const std::vector<std::uint64_t>& ids, std::size_t from) {
  std::string out = "{";
  for (std::size_t i = from; i < std::min(ids.size(), from + kIdChunk); ++i) {
    if (i > from) out += ',';
    out += std::to_string(ids[i]);
  }
  out += '}';
  return out;
}

}  // namespace

// The bulk form of slots(). Members without slot rows are absent from the map, not present with
// empty lists.
std::map<std::uint64_t, ToolSlots> PgStore::slots_of(const std::vector<std::uint64_t>& members) {
  std::map<std::uint64_t, ToolSlots> all;
  Conn c(*this);
  for (std::size_t from = 0; from < members.size(); from += kIdChunk) {
    Stmt s(c.get(), "SELECT t.member_id, t.tool, t.available_at FROM tool_slots t JOIN " + std::string(kIdTable) +
                    " ON t.member_id = ids.id ORDER BY t.member_id, t.tool, t.slot");
    s.bind(1, id_array(members, from));
    while (s.step()) {
      const auto tool = s.i64(1);
      if (tool >= 1 && tool <= 3) all[static_cast<std::uint64_t>(s.i64(0))][static_cast<std::size_t>(tool - 1)].push_back(s.i64(2));
    }
  }
  return all;
}

// Replaces the member's whole set: the old rows go and the new ones are numbered by position, in
// one transaction, so readers do not see the gap between. Empty lists leave the member with no
// slots.
void PgStore::set_slots(std::uint64_t id, const ToolSlots& slots) {
  Conn c(*this);
  Transaction tx(c.get());
  Stmt d(c.get(), "DELETE FROM tool_slots WHERE member_id=?");
  d.bind(1, id);
  d.step();
  std::size_t count = 0;
  for (const auto& tool : slots) count += tool.size();
  // An INSERT with an empty VALUES list is a syntax error, so it is left out when there is nothing
  // to write.
  if (count > 0) {
    Stmt t(c.get(), "INSERT INTO tool_slots(member_id,tool,slot,available_at) VALUES" + value_rows(count, 4));
    int n = 1;
    for (int tool = 0; tool < 3; ++tool)
      for (std::size_t slot = 0; slot < slots[static_cast<std::size_t>(tool)].size(); ++slot) {
        t.bind(n, id).bind(n + 1, tool + 1).bind(n + 2, static_cast<int>(slot))
            .bind(n + 3, slots[static_cast<std::size_t>(tool)][slot]);
        n += 4;
      }
    t.step();
  }
  tx.commit();
}

// The balance check and the subtraction are one statement, so concurrent spends cannot go below
// zero together. With 10 credits and two spends of 6, the first leaves 4, the second sees 4 < 6,
// changes no row and returns false. An unknown id gives false too.
bool PgStore::spend_credits(std::uint64_t id, std::int64_t amount) {
  Conn c(*this);
  Stmt s(c.get(), "UPDATE members SET credits=credits-? WHERE id=? AND credits>=?");
  s.bind(1, amount).bind(2, id).bind(3, amount);
  return s.changes() == 1;
}

// Stores the game, its results, the prizes and the removal of its lobby as one unit, and sets
// game.game_no. After a crash midway the lobby is therefore still there and no prize has been
// paid. Calling again for the same lobby returns the first number and pays nothing twice.
std::int64_t PgStore::record_game(GameRecord& game) {
  Conn c(*this);
  Transaction tx(c.get());
  // The lobby id is unique: a game is recorded once, whoever tries again.
  Stmt g(c.get(), "INSERT INTO games(lobby_id,start_ms,end_ms) VALUES(?,?,?) ON CONFLICT (lobby_id) DO NOTHING "
                  "RETURNING game_no");
  g.bind(1, game.lobby_id).bind(2, game.start_ms).bind(3, game.end_ms);
  // No row back means the lobby id is already recorded. The existing number is looked up, and the
  // return without commit rolls back a transaction that has written nothing.
  if (!g.step()) {
    Stmt old(c.get(), "SELECT game_no FROM games WHERE lobby_id=?");
    old.bind(1, game.lobby_id);
    game.game_no = old.step() ? old.i64(0) : 0;
    return game.game_no;
  }
  game.game_no = g.i64(0);
  // Results and prizes in bulk: a few statements for a whole crowd, within the parameter limit.
  constexpr std::size_t kRows = 4'000;
  // 13 values a row make 4,000 * 13 = 52,000 parameters, under the 65,535 a statement may have.
  // 10,000 results go out as 4,000, 4,000 and 2,000 rows.
  for (std::size_t from = 0; from < game.results.size(); from += kRows) {
    const std::size_t n = std::min(kRows, game.results.size() - from);
    Stmt s(c.get(), "INSERT INTO results(game_no,member_id,name,rank,score,rounds,streak,prize,duration_ms,"
                    "parent_tag,sub_category,category,played_at) VALUES" + value_rows(n, 13));
    int k = 1;
    for (std::size_t i = from; i < from + n; ++i) {
      const auto& r = game.results[i];
      // The offsets follow the column list of the INSERT above; a new column has to be added
      // there, here, in the width 13 and in the step of k. played_at is the end of the game for
      // every row.
      s.bind(k, game.game_no).bind(k + 1, r.member_id).bind(k + 2, r.name).bind(k + 3, r.rank).bind(k + 4, r.score)
          .bind(k + 5, r.rounds).bind(k + 6, r.streak).bind(k + 7, r.prize).bind(k + 8, r.duration_ms)
          .bind(k + 9, r.parent_tag).bind(k + 10, r.sub_category).bind(k + 11, r.category).bind(k + 12, game.end_ms);
      k += 13;
    }
    s.step();
  }
  // Pointers into game.results, which must not be resized until the prizes are bound.
  std::vector<const ResultRow*> paid;
  for (const auto& r : game.results)
    if (r.prize > 0) paid.push_back(&r);
  if (!paid.empty()) {
    // UPDATE ... FROM changes a member's row once even if several values match it. That is enough
    // here: the primary key of results has already refused a member listed twice in one game.
    Stmt b(c.get(), "UPDATE members SET balance=balance+v.prize FROM (VALUES" + value_rows(paid.size(), 2) +
                        ") AS v(id, prize) WHERE members.id=v.id::bigint");
    int k = 1;
    for (const auto* r : paid) {
      b.bind(k, r->member_id).bind(k + 1, r->prize);
      k += 2;
    }
    b.step();
  }
  Stmt m(c.get(), "DELETE FROM lobby_members WHERE lobby_id=?");
  m.bind(1, game.lobby_id);
  m.step();
  Stmt l(c.get(), "DELETE FROM lobbies WHERE lobby_id=?");
  l.bind(1, game.lobby_id);
  l.step();
  tx.commit();
  return game.game_no;
}

// Newest first by game number. The games are collected first, then each one's results are fetched
// with a statement of its own, so the cost grows with limit.
std::vector<GameRecord> PgStore::recent_games(int limit) {
  Conn c(*this);
  std::vector<GameRecord> games;
  Stmt g(c.get(), "SELECT game_no, lobby_id, start_ms, end_ms FROM games ORDER BY game_no DESC LIMIT ?");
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
    Stmt r(c.get(), ranking::kGameResultsSql);
    rec.results = ranking::game_results(r, rec.game_no);
  }
  return games;
}

// Fills in the member and the five selected columns; the other fields of ResultRow keep their
// defaults. Empty when the game is not recorded or the member did not play in it.
std::optional<ResultRow> PgStore::result_of(const std::string& lobby_id, std::uint64_t member) {
  Conn c(*this);
  Stmt r(c.get(), "SELECT r.rank, r.score, r.rounds, r.streak, r.prize FROM results r JOIN games g ON g.game_no=r.game_no "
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

// Counts results per parent_tag; on a tie the one played last wins. A member without results gives
// 0.
int PgStore::most_played_club(std::uint64_t member) {
  Conn c(*this);
  Stmt s(c.get(), "SELECT parent_tag FROM results WHERE member_id=? GROUP BY parent_tag "
                  "ORDER BY COUNT(*) DESC, MAX(played_at) DESC LIMIT 1");
  s.bind(1, member);
  return s.step() ? static_cast<int>(s.i64(0)) : 0;
}

// A game of 30,000 players would otherwise hold its rules for seconds at its end.
std::map<std::uint64_t, int> PgStore::most_played_clubs(const std::vector<std::uint64_t>& members) {
  std::map<std::uint64_t, int> clubs;
  Conn c(*this);
  for (std::size_t from = 0; from < members.size(); from += kIdChunk) {
    // The inner query counts per member and tag, and DISTINCT ON keeps the first row per member in
    // the sort order: most games, then latest. If tags 4 and 7 have three games each and 7 was
    // played later, 7 is kept. This must stay the same rule as in most_played_club.
    Stmt s(c.get(), "SELECT DISTINCT ON (member_id) member_id, parent_tag FROM (SELECT r.member_id, r.parent_tag, "
                    "COUNT(*) AS n, MAX(r.played_at) AS last FROM results r JOIN " + std::string(kIdTable) +
                    " ON r.member_id = ids.id GROUP BY r.member_id, r.parent_tag) AS played "
                    "ORDER BY member_id, n DESC, last DESC");
    s.bind(1, id_array(members, from));
    // A tag of 0 is left out, as are members without results, so a caller should read a missing
    // entry as the 0 that most_played_club returns.
    while (s.step())
      if (const int club = static_cast<int>(s.i64(1)); club != 0) clubs[static_cast<std::uint64_t>(s.i64(0))] = club;
  }
  return clubs;
}

BoardPage PgStore::board(const BoardQuery& q, std::uint64_t self) {
  Conn c(*this);
  // Hands over a way to create statements on the borrowed connection. The callable refers to the
  // local c, so it must not be kept beyond this call.
  return ranking::board([&c](const std::string& text) { return std::make_unique<Stmt>(c.get(), text); }, q, self);
}

// Inserts a lobby as open or updates one with the same id. The update leaves state alone, so
// saving a running lobby again does not reopen it, and it makes this store's owner_ the owner.
void PgStore::save_lobby(const OpenLobbyRow& lobby) {
  Conn c(*this);
  Stmt s(c.get(), "INSERT INTO lobbies(lobby_id,seq,start_ms,min_players,question_count,seed,first_question,state,owner) "
                  "VALUES(?,?,?,?,?,?,?,'open',?) ON CONFLICT (lobby_id) DO UPDATE SET seq=EXCLUDED.seq, "
                  "start_ms=EXCLUDED.start_ms, min_players=EXCLUDED.min_players, question_count=EXCLUDED.question_count, "
                  "seed=EXCLUDED.seed, first_question=EXCLUDED.first_question, owner=EXCLUDED.owner");
  s.bind(1, lobby.lobby_id).bind(2, lobby.seq).bind(3, lobby.start_ms).bind(4, lobby.min_players)
      .bind(5, lobby.question_count).bind(6, static_cast<std::int64_t>(lobby.seed)).bind(7, lobby.first_question)
      .bind(8, owner_);
  s.step();
}

void PgStore::add_lobby_member(const std::string& lobby_id, const LobbyMemberRow& member) {
  Conn c(*this);
  Transaction tx(c.get());
  // The member leaves whatever lobby they were in, this one included, so joining again replaces
  // the row and does not clash with the primary key.
  Stmt d(c.get(), "DELETE FROM lobby_members WHERE member_id=?");
  d.bind(1, member.member_id);
  d.step();
  Stmt s(c.get(), "INSERT INTO lobby_members(lobby_id,member_id,topic,display_name,bot,joined_at) VALUES(?,?,?,?,?,?)");
  s.bind(1, lobby_id).bind(2, member.member_id).bind(3, member.topic).bind(4, member.display_name)
      .bind(5, member.bot ? 1 : 0).bind(6, member.joined_at);
  s.step();
  tx.commit();
}

// The bulk form of add_lobby_member, with one flag per join in the order given. One transaction
// covers all chunks: an exception means none were saved. Joins to lobbies that are missing or no
// longer open are skipped and stay false.
std::vector<bool> PgStore::add_lobby_members(const std::vector<std::pair<std::string, LobbyMemberRow>>& joins) {
  std::vector<bool> saved(joins.size(), false);
  if (joins.empty()) return saved;
  Conn c(*this);
  Transaction tx(c.get());
  constexpr std::size_t kRows = 8'000;  // 7 values a row, within the 65,535 parameters of a statement
  for (std::size_t from = 0; from < joins.size(); from += kRows) {
    const std::size_t n = std::min(kRows, joins.size() - from);
    // Only into lobbies still open; each member out of any other lobby first. The batch's
    // place of each row comes back, so the caller learns which were saved.
    const std::string rows = value_rows(n, 7);
    // The same text goes into three statements, so they must bind the same seven values per row in
    // the same order. The last one, at, is the index in joins, not in the chunk: the second row of
    // the second chunk carries 8001.
    const std::string batch = "(VALUES" + rows + ") AS j(lobby_id, member_id, topic, display_name, bot, joined_at, at)";
    // The join with open lobbies means that a member whose target is closed keeps their present
    // place and is not thrown out for a join that will not happen.
    Stmt d(c.get(), "DELETE FROM lobby_members m USING " + batch +
                        " JOIN lobbies o ON o.lobby_id=j.lobby_id AND o.state='open' WHERE m.member_id=j.member_id::bigint");
    Stmt s(c.get(), "INSERT INTO lobby_members(lobby_id,member_id,topic,display_name,bot,joined_at) "
                    "SELECT j.lobby_id, j.member_id::bigint, j.topic::int, j.display_name, j.bot::int, j.joined_at::bigint "
                    "FROM " + batch + " JOIN lobbies o ON o.lobby_id=j.lobby_id AND o.state='open' "
                    "ON CONFLICT (lobby_id, member_id) DO NOTHING");
    for (Stmt* st : {&d, &s}) {
      int k = 1;
      for (std::size_t i = from; i < from + n; ++i) {
        const auto& [lobby_id, m] = joins[i];
        st->bind(k, lobby_id).bind(k + 1, m.member_id).bind(k + 2, m.topic).bind(k + 3, m.display_name)
            .bind(k + 4, m.bot ? 1 : 0).bind(k + 5, m.joined_at).bind(k + 6, static_cast<std::int64_t>(i));
        k += 7;
      }
    }
    // Has to come before the insert: the other way round it would delete the rows just added.
    d.step();
    // Which rows went in: read back by member, since RETURNING sees only the inserted columns.
    s.step();
    Stmt which(c.get(), "SELECT j.at::bigint FROM " + batch +
                            " JOIN lobby_members m ON m.lobby_id=j.lobby_id AND m.member_id=j.member_id::bigint");
    int k = 1;
    for (std::size_t i = from; i < from + n; ++i) {
      const auto& [lobby_id, m] = joins[i];
      which.bind(k, lobby_id).bind(k + 1, m.member_id).bind(k + 2, m.topic).bind(k + 3, m.display_name)
          .bind(k + 4, m.bot ? 1 : 0).bind(k + 5, m.joined_at).bind(k + 6, static_cast<std::int64_t>(i));
      k += 7;
    }
    // A join repeated within the batch matches the same stored row, so each of its places is
    // reported as saved.
    while (which.step()) {
      const auto at = static_cast<std::size_t>(which.i64(0));
      if (at < saved.size()) saved[at] = true;
    }
  }
  tx.commit();
  return saved;
}

void PgStore::remove_lobby_member(const std::string& lobby_id, std::uint64_t member) {
  Conn c(*this);
  Stmt s(c.get(), "DELETE FROM lobby_members WHERE lobby_id=? AND member_id=?");
  s.bind(1, lobby_id).bind(2, member);
  s.step();
}

// Changes nothing when the member is not in that lobby.
void PgStore::set_lobby_member_topic(const std::string& lobby_id, std::uint64_t member, int topic) {
  Conn c(*this);
  Stmt s(c.get(), "UPDATE lobby_members SET topic=? WHERE lobby_id=? AND member_id=?");
  s.bind(1, topic).bind(2, lobby_id).bind(3, member);
  s.step();
}

// Removes the lobby and its members without recording a game; one transaction, so no members are
// left behind without a lobby.
void PgStore::close_lobby(const std::string& lobby_id) {
  Conn c(*this);
  Transaction tx(c.get());
  Stmt m(c.get(), "DELETE FROM lobby_members WHERE lobby_id=?");
  m.bind(1, lobby_id);
  m.step();
  Stmt l(c.get(), "DELETE FROM lobbies WHERE lobby_id=?");
  l.bind(1, lobby_id);
  l.step();
  tx.commit();
}

// From here on the lobby shows up in unfinished_games() and no longer in open_lobbies(), and
// add_lobby_members refuses it. Its members stay stored, so a game that was cut off can still be
// found with its players.
void PgStore::start_lobby(const std::string& lobby_id) {
  Conn c(*this);
  Stmt s(c.get(), "UPDATE lobbies SET state='running' WHERE lobby_id=?");
  s.bind(1, lobby_id);
  s.step();
}

std::vector<OpenLobbyRow> PgStore::open_lobbies() { return lobbies_in("open"); }

// Lobbies come by start time, then seq. Within one, members are in order of joining, and ord,
// which grows with each insert, settles equal times. The members take one query per lobby.
std::vector<OpenLobbyRow> PgStore::lobbies_in(const char* state) {
  Conn c(*this);
  std::vector<OpenLobbyRow> out;
  Stmt l(c.get(), std::string("SELECT ") + kOpenLobbyColumns + " FROM lobbies WHERE state=? ORDER BY start_ms, seq");
  l.bind(1, std::string(state));
  while (l.step()) out.push_back(read_open_lobby(l));
  for (auto& row : out) {
    Stmt m(c.get(),
           std::string("SELECT ") + kLobbyMemberColumns + " FROM lobby_members WHERE lobby_id=? ORDER BY joined_at, ord");
    m.bind(1, row.lobby_id);
    while (m.step()) row.members.push_back(read_lobby_member(m));
  }
  return out;
}

// Adds the records and then trims the table, in one transaction. Trimming covers the records of
// all members and also runs when records is empty. A limit of 0 or less switches that rule off.
void PgStore::add_monitoring(std::uint64_t member, const std::vector<std::string>& records, std::int64_t at_ms,
                             std::int64_t max_bytes, std::int64_t max_age_ms) {
  Conn c(*this);
  Transaction tx(c.get());
  if (!records.empty()) {
    Stmt s(c.get(), "INSERT INTO monitoring(member_id,received_at,record,size) VALUES" + value_rows(records.size(), 4));
    int k = 1;
    for (const auto& rec : records) {
      s.bind(k, member).bind(k + 1, at_ms).bind(k + 2, rec).bind(k + 3, static_cast<std::int64_t>(rec.size()));
      k += 4;
    }
    s.step();
  }
  // With at_ms 100000 and an age of 60000, records from before 40000 go; one from exactly 40000
  // stays.
  if (max_age_ms > 0) {
    Stmt drop(c.get(), "DELETE FROM monitoring WHERE received_at < ?");
    drop.bind(1, at_ms - max_age_ms);
    drop.step();
  }
  // kept is the running size from the newest record back. The newest id at which it exceeds the
  // budget is deleted with everything older. Sizes 50, 40, 30, 20 for ids 1 to 4 and a budget of
  // 70 give 20, 50, 90 going back from id 4, so ids 1 and 2 go and 50 bytes stay. If nothing
  // exceeds the budget, the comparison is with NULL and deletes nothing.
  if (max_bytes > 0) {
    // Oldest first, until what is left fits the budget.
    Stmt drop(c.get(), "DELETE FROM monitoring WHERE id <= (SELECT id FROM (SELECT id, SUM(size) OVER (ORDER BY id DESC) "
                       "AS kept FROM monitoring) t WHERE kept > ? ORDER BY id DESC LIMIT 1)");
    drop.bind(1, max_bytes);
    drop.step();
  }
  tx.commit();
}

std::int64_t PgStore::monitoring_count() {
  Conn c(*this);
  Stmt s(c.get(), "SELECT COUNT(*) FROM monitoring");
  // An aggregate without GROUP BY returns exactly one row, even for an empty table, so the result
  // of step() needs no check.
  s.step();
  return s.i64(0);
}

std::int64_t PgStore::monitoring_bytes() {
  Conn c(*this);
  // SUM over no rows is NULL; COALESCE makes it 0. The sum covers the record sizes as saved by
  // add_monitoring, not the space the table takes on disk.
  Stmt s(c.get(), "SELECT COALESCE(SUM(size), 0) FROM monitoring");
  s.step();
  return s.i64(0);
}

}  // namespace varnelo::server
