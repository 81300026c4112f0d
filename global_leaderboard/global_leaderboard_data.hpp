#pragma once
// The global leaderboard's vocabulary: the metrics, the filter the screen keeps between
// requests, the row models built from an answer, and the number formatting the rows use.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/global_leaderboard_records.hpp"

namespace Varnelo::GlobalLeaderboard {

enum class MetricsType { streak = 0, rounds = 1, score = 2, amount = 3 };

// The wire name of a metric, and back; none for a name that is not a metric.
std::string_view MetricsName(MetricsType metric);
std::optional<MetricsType> ParseMetrics(std::string_view name);

// Expanded (TOP) or collapsed (BOTTOM); the panel's position decides whether failures toast.
enum class UiPos { TOP = 0, BOTTOM = 1 };
struct PanelPosition {
  static inline UiPos currentUiPos = UiPos::BOTTOM;
};

struct GlobalLeaderboardFilterData {
  MetricsType metrics = MetricsType::amount;
  std::int32_t parentTagId = -1;
  std::int32_t subCategoryId = -1;
  std::int32_t CategoryId = -1;  // the client never changes it
  std::int32_t fetchedParentTagId = -1;
  std::int32_t fetchedsSubCategoryId = -1;
  std::int32_t fetchedCategoryId = -1;
  std::int32_t month = -1;
  std::int32_t year = -1;
  std::int32_t global = -1;   // 1: the board across all categories
  std::int32_t allTime = -1;  // 1: all time

  // The localization system's current language, or "en" without one.
  std::string lang() const;
  // Takes what the server says it applied; the client's own category choice stays.
  void UpdateData(const Filter& filter);
};

struct PlayerItem {
  std::uint64_t playerId = 0;
  std::string name, image, value;
  std::int32_t mostPlayedclubId = 0;
  std::string countryCode;

  PlayerItem() = default;
  explicit PlayerItem(const LeaderboardHistory& row)
      : playerId(row.playerId), name(row.name), image(row.image), value(row.value),
        mostPlayedclubId(row.mostPlayedclubId), countryCode(row.flagCode) {}
  PlayerItem(std::uint64_t id, std::optional<std::string> playerName, std::optional<std::string> img,
             std::optional<std::string> val, std::int32_t club, std::optional<std::string> code)
      : playerId(id), name(playerName.value_or("")), image(img.value_or("")), value(val.value_or("")),
        mostPlayedclubId(club), countryCode(code.value_or("")) {}
};

struct SelfData {
  std::uint64_t playerId = 0;
  std::string name, image;
  std::int32_t rank = 0;
  std::string value;
  std::int32_t rankChange = 0;
  std::int32_t mostPlayedclubId = 0;
  std::string flagCode;

  // The row model of the player's own entry; its player id stays 0.
  static PlayerItem GetPlayerItem(const SelfData& self) {
    return PlayerItem(0, self.name, self.image, self.value, self.mostPlayedclubId, self.flagCode);
  }
};

// Thousands separators, no decimals, invariant culture ("N0"); texts pass unchanged.
std::string ToFormattedNumber(long long value);
std::string ToFormattedNumber(double value);
std::string ToFormattedNumber(const std::optional<std::string>& value);
std::string ToFormattedCurrency(long long value);
std::string ToFormattedCurrency(double value);
std::string ToFormattedCurrency(const std::optional<std::string>& value);

// The query text of a request for one page ("?pid=...&allTime=...").
std::string LeaderboardQuery(const GlobalLeaderboardFilterData& filter, std::int32_t page);

}  // namespace Varnelo::GlobalLeaderboard
