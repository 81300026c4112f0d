#pragma once
// The store in PostgreSQL, for a cluster: the same tables as the SQLite store, shared by every
// gateway and coordinator, over a small pool of libpq connections. Joins keep their group
// commits (one multi-row insert per batch) and a game's results go in as one multi-row insert.
// It also keeps the cluster's leases: a coordinator owns the game schedule, and every lobby
// it opens, while it renews its lease on the database's clock.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/store.hpp"

struct pg_conn;

namespace varnelo::server {

class PgStore : public Store {
public:
  PgStore() = default;
  ~PgStore() override;

  // Connects (connections of them) and creates the tables when missing. An error text when the
  // database cannot be reached or refuses.
  std::string open_pg(const std::string& conninfo, int connections = 2);
  // The owner named on lobbies this store opens (the coordinator's node name).
  void set_owner(std::string owner) { owner_ = std::move(owner); }

  // True when owner holds the named lease for ttl_ms more (taken when free or expired, else
  // renewed when already owner's), on the database's own clock.
  bool hold_lease(const std::string& name, const std::string& owner, std::int64_t ttl_ms);
  // Gives the lease up at once, so that another may take it without waiting for it to expire.
  void release_lease(const std::string& name, const std::string& owner);
  // Who holds the lease now, if anyone does.
  std::string lease_owner(const std::string& name);
  // Games that began and have no recorded result: a dead coordinator's, with their players.
  std::vector<OpenLobbyRow> unfinished_games();
  // Drops such a game for good; true when this call dropped it (nobody else did first).
  bool drop_unfinished_game(const std::string& lobby_id);

  std::unique_ptr<Store> second_connection() override;

  std::optional<Member> member(std::uint64_t id) override;
  bool known_member(std::uint64_t id) override;
  std::optional<Member> find_member(const std::string& name, bool guest, bool bot) override;
  Member create_member(const std::string& name, const std::string& tier, bool guest, bool is_new, bool bot,
                       const std::string& flag_code, std::int64_t credits, int slots) override;
  void set_tier(std::uint64_t id, const std::string& tier) override;
  bool rename(std::uint64_t id, const std::string& name) override;
  void delete_member(std::uint64_t id) override;
  std::string issue_token(std::uint64_t id) override;
  std::optional<std::uint64_t> member_for_token(const std::string& token) override;
  void revoke_tokens(std::uint64_t id) override;
  ToolSlots slots(std::uint64_t id) override;
  std::map<std::uint64_t, ToolSlots> slots_of(const std::vector<std::uint64_t>& members) override;
  void set_slots(std::uint64_t id, const ToolSlots& slots) override;
  bool spend_credits(std::uint64_t id, std::int64_t amount) override;
  std::int64_t record_game(GameRecord& game) override;
  std::vector<GameRecord> recent_games(int limit) override;
  std::optional<ResultRow> result_of(const std::string& lobby_id, std::uint64_t member) override;
  int most_played_club(std::uint64_t member) override;
  std::map<std::uint64_t, int> most_played_clubs(const std::vector<std::uint64_t>& members) override;
  BoardPage board(const BoardQuery& q, std::uint64_t self) override;
  void save_lobby(const OpenLobbyRow& lobby) override;
  void add_lobby_member(const std::string& lobby_id, const LobbyMemberRow& member) override;
  std::vector<bool> add_lobby_members(const std::vector<std::pair<std::string, LobbyMemberRow>>& joins) override;
  void remove_lobby_member(const std::string& lobby_id, std::uint64_t member) override;
  void set_lobby_member_topic(const std::string& lobby_id, std::uint64_t member, int topic) override;
  void close_lobby(const std::string& lobby_id) override;
  void start_lobby(const std::string& lobby_id) override;
  std::vector<OpenLobbyRow> open_lobbies() override;
  void add_monitoring(std::uint64_t member, const std::vector<std::string>& records, std::int64_t at_ms,
                      std::int64_t max_bytes = 0, std::int64_t max_age_ms = 0) override;
  std::int64_t monitoring_count() override;
  std::int64_t monitoring_bytes() override;

  // One pooled connection, given back when the lease ends.
  class Conn;

private:
  std::vector<OpenLobbyRow> lobbies_in(const char* state);
  std::string conninfo_;
  std::string owner_;
  std::mutex mu_;
  std::condition_variable free_cv_;
  std::vector<pg_conn*> all_, free_;
  friend class Conn;
};

}  // namespace varnelo::server
