/*
 * Turns the leaderboard filter into a query text and formats numbers for display. UpdateData
 * stores the ids the server applied beside the client's own, but overwrites month and year and any
 * metric it recognises; LeaderboardQuery then sends the client's ids together with those shared
 * fields. The number overloads group digits in threes, and the currency ones put a dollar sign in
 * front of their result.
 */
#include "global_leaderboard/global_leaderboard_data.hpp"

#include <cmath>
#include <cstdio>

#include "localization/localization_system.hpp"

namespace Varnelo::GlobalLeaderboard {

std::string_view MetricsName(MetricsType metric) {
  switch (metric) {
    case MetricsType::streak: return "streak";
    case MetricsType::rounds: return "rounds";
    case MetricsType::score: return "score";
    case MetricsType::amount: return "amount";
  }
  return "amount";
}

std::optional<MetricsType> ParseMetrics(std::string_view name) {
  // Compares against MetricsName, so the names live in one place; the match is exact, case
  // included.
  for (auto m : {MetricsType::streak, MetricsType::rounds, MetricsType::score, MetricsType::amount})
    if (MetricsName(m) == name) return m;
  return std::nullopt;
}

std::string GlobalLeaderboardFilterData::lang() const {
  if (auto* loc = Localization::LocalizationSystem::Instance()) return loc->CurrentLanguage();
  return "en";
}

void GlobalLeaderboardFilterData::UpdateData(const Filter& filter) {
  // A name that is not a metric leaves the current one in place.
  if (auto m = ParseMetrics(filter.metrics)) metrics = *m;
  fetchedParentTagId = filter.parentTagId;
  fetchedsSubCategoryId = filter.subCategoryId;
  fetchedCategoryId = filter.CategoryId;
  month = filter.month;
  year = filter.year;
  // A month or a year rules out all time; with both at -1 the flag keeps its value.
  if (filter.month != -1 || filter.year != -1) allTime = -1;
}

std::string ToFormattedNumber(long long value) {
  // Built by hand: the invariant culture's grouping, whatever the process locale says.
  const bool negative = value < 0;
  // Negating the lowest long long would overflow, so 1 is added before the sign changes and again
  // after the cast: -5 becomes -4, 4, then 5.
  unsigned long long magnitude =
      negative ? static_cast<unsigned long long>(-(value + 1)) + 1 : static_cast<unsigned long long>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  const std::size_t n = digits.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes in where the number of digits left is a multiple of three: 1234567 gets one
    // with 6 left and one with 3 left, giving 1,234,567.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string ToFormattedNumber(double value) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
  // Half away from zero, as "N0" rounds; beyond the range of a long long the digits are kept whole.
  const double rounded = std::round(value);
  if (std::fabs(rounded) < 9.2e18) return ToFormattedNumber(static_cast<long long>(rounded));
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.0f", std::fabs(rounded));
  std::string digits = buf, out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return rounded < 0 ? "-" + out : out;
}

std::string ToFormattedNumber(const std::optional<std::string>& value) { return value.value_or(""); }
std::string ToFormattedCurrency(long long value) { return "$" + ToFormattedNumber(value); }
std::string ToFormattedCurrency(double value) { return "$" + ToFormattedNumber(value); }
std::string ToFormattedCurrency(const std::optional<std::string>& value) { return "$" + ToFormattedNumber(value); }

namespace {
// The language code goes into the address as it is when it is plain letters, digits, '-' and
// '_' (every code the server lists); anything else is percent-encoded.
std::string QueryValue(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that a byte above 127 still shifts to an index from 0 to 15; the UTF-8 bytes C3
  // A9 become %C3%A9.
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}
}  // namespace

// Unset fields are sent as -1, not left out. Only lang is encoded, since the other values are
// numbers and fixed metric names.
std::string LeaderboardQuery(const GlobalLeaderboardFilterData& f, std::int32_t page) {
  auto n = [](std::int32_t v) { return std::to_string(v); };
  return "?pid=" + n(f.parentTagId) + "&scid=" + n(f.subCategoryId) + "&cid=" + n(f.CategoryId) +
         "&type=" + std::string(MetricsName(f.metrics)) + "&page=" + n(page) + "&month=" + n(f.month) +
         "&year=" + n(f.year) + "&lang=" + QueryValue(f.lang()) + "&global=" + n(f.global) + "&allTime=" + n(f.allTime);
}

}  // namespace Varnelo::GlobalLeaderboard
