/*
 * Finds the name for an id: a supplied nameFromId decides alone, otherwise the tree is searched,
 * and no tree or no match gives nullopt.
 */
#include "global_leaderboard/category_source.hpp"

namespace Varnelo::GlobalLeaderboard {

std::optional<std::string> LeaderboardCategorySource::GetNameFromId(std::int32_t id) const {
  if (nameFromId) return nameFromId(id);
  const auto* list = Categories();
  if (!list) return std::nullopt;
  for (const auto& c : *list)
    for (const auto& sub : c.subCategories)
      if (sub.subCategoryId == id) return sub.subCategory;
  // A separate pass, so a parent tag in an early category cannot hide a sub-category in a later
  // one.
  for (const auto& c : *list)
    for (const auto& sub : c.subCategories)
      for (const auto& tag : sub.parentTags)
        if (tag.id == id) return tag.name;
  return std::nullopt;
}

LeaderboardCategorySource LeaderboardCategorySource::FromRecords(std::vector<Utils::Category> records) {
  auto kept = std::make_shared<std::vector<Utils::Category>>(std::move(records));
  LeaderboardCategorySource source;
  // The lambda shares ownership, so copies of the source keep the records alive.
  source.categories = [kept]() -> const std::vector<Utils::Category>* { return kept.get(); };
  return source;
}

}  // namespace Varnelo::GlobalLeaderboard
