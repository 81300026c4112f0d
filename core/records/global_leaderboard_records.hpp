/*
 * Plain data for one page of the leaderboard: the listed entries, the player's own entry and the
 * filter, gathered in GlobalLeaderboardPOJO. Each record's fields() pairs wire names with member
 * pointers for the JSON serializer, so a member can be renamed in C++ while its wire name stays.
 */
#pragma once
// The global leaderboard's answer records.
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/json/my_serializer.hpp"

namespace Varnelo::GlobalLeaderboard {

using Network::field;

// Compares member by member, so a new member joins the comparison by itself, while fields() has to
// be extended by hand.
#define VARNELO_EQ(T) friend bool operator==(const T&, const T&) = default

struct LeaderboardHistory {
  std::uint64_t playerId = 0;
  std::string name;
  std::string image;
  std::string value;  // the metric's value as the server formats it
  std::int32_t mostPlayedclubId = 0;
  std::string flagCode;
  static constexpr auto fields() {
    using E = LeaderboardHistory;
    // The player's id travels as "id" here but as "playerId" in Self, so the two lists cannot be
    // swapped.
    return std::tuple{field("id", &E::playerId), field("name", &E::name),   field("image", &E::image),
                      field("value", &E::value), field("mostPlayedclubId", &E::mostPlayedclubId),
                      field("flagCode", &E::flagCode)};
  }
  VARNELO_EQ(LeaderboardHistory);
};

struct Self {
  std::uint64_t playerId = 0;  // 0 when the player has no entry
  std::string name;
  std::string image;
  std::string rank;  // an integer as text; may be empty
  std::string value;
  std::int32_t rankChange = 0;
  std::int32_t mostPlayedclubId = 0;
  std::string flagCode;
  static constexpr auto fields() {
    return std::tuple{field("playerId", &Self::playerId),     field("name", &Self::name),
                      field("image", &Self::image),           field("rank", &Self::rank),
                      field("value", &Self::value),           field("rankChange", &Self::rankChange),
                      field("mostPlayedclubId", &Self::mostPlayedclubId), field("flagCode", &Self::flagCode)};
  }
  VARNELO_EQ(Self);
};

struct Filter {
  std::string metrics;
  // The numbers start at -1 rather than 0, so an untouched filter differs from one that names id
  // 0.
  std::int32_t parentTagId = -1;
  std::int32_t subCategoryId = -1;
  // The capital C is part of the wire name too, unlike "subCategoryId" beside it.
  std::int32_t CategoryId = -1;
  std::int32_t month = -1;
  std::int32_t year = -1;
  std::string lang;
  static constexpr auto fields() {
    return std::tuple{field("metrics", &Filter::metrics),         field("parentTagId", &Filter::parentTagId),
                      field("subCategoryId", &Filter::subCategoryId), field("CategoryId", &Filter::CategoryId),
                      field("month", &Filter::month),             field("year", &Filter::year),
                      field("lang", &Filter::lang)};
  }
  VARNELO_EQ(Filter);
};

struct GlobalLeaderboardPOJO {
  // The type is qualified because the member takes the same name: within this struct the bare name
  // means the vector.
  std::vector<GlobalLeaderboard::LeaderboardHistory> LeaderboardHistory;
  Self selfData;
  Filter filter;
  std::int32_t currentPage = 0;
  // Starts at 0, so a default record does not already say that there is nothing to show.
  std::int32_t pageCap = 0;  // -1: nothing (more) to show
  static constexpr auto fields() {
    using E = GlobalLeaderboardPOJO;
    return std::tuple{field("LeaderboardHistory", &E::LeaderboardHistory), field("selfData", &E::selfData),
                      field("filter", &E::filter), field("currentPage", &E::currentPage),
                      field("pageCap", &E::pageCap)};
  }
  VARNELO_EQ(GlobalLeaderboardPOJO);
};

#undef VARNELO_EQ

}  // namespace Varnelo::GlobalLeaderboard
