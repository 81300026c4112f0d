#pragma once
// The global leaderboard's queries, shared by the SQLite and the PostgreSQL store: one row per
// member for the chosen metric, narrowed to a topic and a period, in a fixed order (value,
// then who got there first, then id) so that a member's rank is exactly their place in the
// pages. Written once over any statement type with bind, step, i64, dbl and text.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "server/store.hpp"

namespace varnelo::server::ranking {

// The metric picks an aggregate from this fixed table, never from the query text itself.
inline const char* aggregate(const std::string& metric) {
  if (metric == "streak") return "MAX(r.streak)";
  if (metric == "rounds") return "SUM(r.rounds)";
  if (metric == "score") return "SUM(r.score)";
  return "SUM(r.prize)";
}

// Parameters: ?1 parent tag, ?2 sub-category, ?3 category, ?4 and ?5 the period, ?8 and ?9 a
// member's result left out (for the rank before their last game).
// The conditions of a query's topic and period on the results (alias r).
inline std::string filter_conditions(const BoardQuery& q) {
  std::string where;
  if (q.parent_tag != -1) where += " AND r.parent_tag=?1";
  else if (q.sub_category != -1) where += " AND r.sub_category=?2";
  if (q.category != -1) where += " AND r.category=?3";
  if (q.from_ms >= 0) where += " AND r.played_at>=?4";
  if (q.to_ms >= 0) where += " AND r.played_at<?5";
  return where;
}

inline std::string ranked_sql(const BoardQuery& q, bool leave_one_out) {
  std::string where = " WHERE m.deleted=0" + filter_conditions(q);
  if (leave_one_out) where += " AND NOT (r.member_id=?8 AND r.game_no=?9)";
  return std::string("WITH g AS (SELECT r.member_id AS id, ") + aggregate(q.metric) +
         " AS v, MAX(r.played_at) AS last FROM results r JOIN members m ON m.id=r.member_id" + where +
         " GROUP BY r.member_id), "
         "ranked AS (SELECT id, v, ROW_NUMBER() OVER (ORDER BY v DESC, last ASC, id ASC) AS rk FROM g) "
         "SELECT ranked.id, ranked.v, m.name, m.flag_code, ranked.rk FROM ranked JOIN members m ON m.id=ranked.id";
}

template <class S>
void bind_filters(S& s, const BoardQuery& q) {
  if (q.parent_tag != -1) s.bind(1, q.parent_tag);
  else if (q.sub_category != -1) s.bind(2, q.sub_category);
  if (q.category != -1) s.bind(3, q.category);
  if (q.from_ms >= 0) s.bind(4, q.from_ms);
  if (q.to_ms >= 0) s.bind(5, q.to_ms);
}

template <class S>
BoardRow read_row(const S& s) {
  BoardRow row;
  row.member_id = static_cast<std::uint64_t>(s.i64(0));
  row.value = s.dbl(1);
  row.name = s.text(2);
  row.flag_code = s.text(3);
  row.rank = static_cast<int>(s.i64(4));
  row.avatar = avatar_path(row.member_id);
  return row;
}

// prepare(sql) gives a std::unique_ptr to a fresh statement.
template <class Prepare>
BoardPage board(Prepare&& prepare, const BoardQuery& q, std::uint64_t self) {
  BoardPage page;
  const std::string ranked = ranked_sql(q, false);
  {
    auto c = prepare("SELECT COUNT(*) FROM (" + ranked + ") AS counted");
    bind_filters(*c, q);
    c->step();
    page.total_rows = static_cast<int>(c->i64(0));
  }
  {
    auto s = prepare(ranked + " ORDER BY ranked.rk LIMIT ?6 OFFSET ?7");
    bind_filters(*s, q);
    s->bind(6, q.page_size).bind(7, static_cast<std::int64_t>(std::max(q.page, 1) - 1) * q.page_size);
    while (s->step()) page.rows.push_back(read_row(*s));
  }
  {
    auto s = prepare(ranked + " WHERE ranked.id=?6");
    bind_filters(*s, q);
    s->bind(6, self);
    if (s->step()) page.self = read_row(*s);
  }
  if (!page.self) return page;

  // The rank change: the member's place now against their place without their latest game
  // on this board. A first game on the board counts as no change.
  std::int64_t last_game = -1;
  {
    const std::string where = " WHERE r.member_id=?6" + filter_conditions(q);
    auto s = prepare("SELECT r.game_no FROM results r" + where + " ORDER BY r.played_at DESC, r.game_no DESC LIMIT 1");
    bind_filters(*s, q);
    s->bind(6, self);
    if (s->step()) last_game = s->i64(0);
  }
  if (last_game >= 0) {
    auto s = prepare(ranked_sql(q, true) + " WHERE ranked.id=?6");
    bind_filters(*s, q);
    s->bind(6, self).bind(8, self).bind(9, last_game);
    if (s->step()) page.self->rank_change = static_cast<int>(s->i64(4)) - page.self->rank;
  }
  return page;
}

// A game's result rows, best rank first, the same in both stores: parameter ?1 is the game.
inline constexpr const char* kGameResultsSql =
    "SELECT member_id,name,rank,score,rounds,streak,prize,duration_ms,parent_tag,sub_category,category "
    "FROM results WHERE game_no=? ORDER BY rank";

template <class Statement>
std::vector<ResultRow> game_results(Statement& r, std::int64_t game_no) {
  std::vector<ResultRow> rows;
  r.bind(1, game_no);
  while (r.step()) {
    ResultRow row;
    row.member_id = static_cast<std::uint64_t>(r.i64(0));
    row.name = r.text(1);
    row.rank = static_cast<int>(r.i64(2));
    row.score = static_cast<int>(r.i64(3));
    row.rounds = static_cast<int>(r.i64(4));
    row.streak = static_cast<int>(r.i64(5));
    row.prize = r.dbl(6);
    row.duration_ms = r.i64(7);
    row.parent_tag = static_cast<int>(r.i64(8));
    row.sub_category = static_cast<int>(r.i64(9));
    row.category = static_cast<int>(r.i64(10));
    row.avatar = avatar_path(row.member_id);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace varnelo::server::ranking
