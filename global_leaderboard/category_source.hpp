#pragma once
// Where the leaderboard's category chooser reads the category tree and the names of ids. The
// lobby hands in its category store; tests and the screenshot program hand in plain records.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/rest_records.hpp"

namespace Varnelo::GlobalLeaderboard {

struct LeaderboardCategorySource {
  // The tree, or null while none has been loaded.
  std::function<const std::vector<Utils::Category>*()> categories;
  // A sub-category's or parent tag's name; by default looked up in the tree (sub-categories win).
  std::function<std::optional<std::string>(std::int32_t id)> nameFromId;

  const std::vector<Utils::Category>* Categories() const { return categories ? categories() : nullptr; }
  bool HasCategory() const {
    const auto* list = Categories();
    return list && !list->empty();
  }
  std::optional<std::string> GetNameFromId(std::int32_t id) const;

  // A source over records kept by the source itself.
  static LeaderboardCategorySource FromRecords(std::vector<Utils::Category> records);
};

}  // namespace Varnelo::GlobalLeaderboard
