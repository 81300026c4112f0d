// The global leaderboard ranked from the stored results (server/ranking_query.hpp).
#include <sqlite3.h>

#include "server/ranking_query.hpp"
#include "server/sql_stmt.hpp"
#include "server/store.hpp"

namespace varnelo::server {

BoardPage Store::board(const BoardQuery& q, std::uint64_t self) {
  std::lock_guard lock(mu_);
  return ranking::board([this](const std::string& text) { return std::make_unique<sql::Stmt>(db_, text.c_str()); }, q,
                        self);
}

}  // namespace varnelo::server
