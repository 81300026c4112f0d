/*
 * Plain value types for the payloads of several REST calls, from lobby and categories to balances
 * and tools. Each one lists its wire names and member pointers in fields(), which the JSON
 * serializer uses, and compares by value. Larger answers are built by nesting: CategoryPOJO holds
 * categories, these hold subcategories, and those hold parent tags. The wire name often differs
 * from the member's, so the string in fields() is the one that has to match the server.
 */
#pragma once
// Records carried in the data member of REST answers, under their wire names.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/json/my_serializer.hpp"

namespace Varnelo::Utils {

using Network::field;
using Network::OrderedMap;

// Defined per header and undefined at its end, so another records header can define the same name
// for itself. The caller supplies the semicolon.
#define VARNELO_EQ(T) friend bool operator==(const T&, const T&) = default

// Lobby

struct LobbyDataPOJO {
  // Kept as the server's text; nothing here parses it or checks its form.
  std::string startTime;
  std::int32_t activeUserCount = 0;
  std::string lobbyId;
  static constexpr auto fields() {
    return std::tuple{field("startTime", &LobbyDataPOJO::startTime),
                      field("activeUserCount", &LobbyDataPOJO::activeUserCount),
                      field("lobbyId", &LobbyDataPOJO::lobbyId)};
  }
  VARNELO_EQ(LobbyDataPOJO);
};

struct CountdownImages {
  // Still encoded at this stage: the record stores the text and leaves decoding to whoever shows
  // the picture.
  std::vector<std::string> images;  // base64 WebP pictures
  static constexpr auto fields() { return std::tuple{field("images", &CountdownImages::images)}; }
  VARNELO_EQ(CountdownImages);
};

// Categories

struct ParentTag {
  std::int32_t id = 0;
  std::string name;
  std::string image;
  std::string icon;
  // Starts false, so a tag built by default is not marked for the leaderboard.
  bool isLeaderBoardDisplayable = false;
  static constexpr auto fields() {
    return std::tuple{field("id", &ParentTag::id), field("name", &ParentTag::name), field("image", &ParentTag::image),
                      field("icon", &ParentTag::icon),
                      field("isLeaderBoardDisplayable", &ParentTag::isLeaderBoardDisplayable)};
  }
  VARNELO_EQ(ParentTag);
};

struct SubCategory {
  std::string subCategory;
  std::int32_t subCategoryId = 0;
  std::string image;
  std::vector<ParentTag> parentTags;
  static constexpr auto fields() {
    // The members repeat the type's name, but on the wire they are plain "name" and "id", as in
    // ParentTag.
    return std::tuple{field("name", &SubCategory::subCategory), field("id", &SubCategory::subCategoryId),
                      field("image", &SubCategory::image), field("parentTags", &SubCategory::parentTags)};
  }
  VARNELO_EQ(SubCategory);
};

struct Category {
  std::string category;
  std::int32_t categoryId = 0;
  std::vector<SubCategory> subCategories;
  static constexpr auto fields() {
    // Same renaming as in SubCategory: "name" and "id" at this level mean the category's own.
    return std::tuple{field("name", &Category::category), field("id", &Category::categoryId),
                      field("subCategories", &Category::subCategories)};
  }
  VARNELO_EQ(Category);
};

struct CategoryPOJO {
  std::vector<Category> categories;
  static constexpr auto fields() { return std::tuple{field("categories", &CategoryPOJO::categories)}; }
  VARNELO_EQ(CategoryPOJO);
};

// Rules

struct OfficialRulesPOJO {
  // Two separate texts, each empty by default, so an empty string cannot be told from a text that
  // was never set.
  std::string top;
  std::string bottom;
  static constexpr auto fields() {
    return std::tuple{field("top", &OfficialRulesPOJO::top), field("bottom", &OfficialRulesPOJO::bottom)};
  }
  VARNELO_EQ(OfficialRulesPOJO);
};

// Question pictures

struct GameplayImagesBufferPOJO {
  // Keyed by question, so a picture is looked up by id and not by its place in the answer.
  OrderedMap<std::int32_t, std::string> images;  // question id -> base64 WebP picture
  static constexpr auto fields() { return std::tuple{field("images", &GameplayImagesBufferPOJO::images)}; }
  VARNELO_EQ(GameplayImagesBufferPOJO);
};

struct CategoryFallBackImagesPOJO {
  // One tag can have several addresses, hence a list for each key; the other picture map holds a
  // single string for each.
  OrderedMap<std::int32_t, std::vector<std::string>> fallbackImages;  // parent tag id -> addresses
  static constexpr auto fields() {
    return std::tuple{field("fallbackImages", &CategoryFallBackImagesPOJO::fallbackImages)};
  }
  VARNELO_EQ(CategoryFallBackImagesPOJO);
};

// Balances

struct AffiliateWallet {
  // Equality on these floats is exact, with no tolerance, so two balances that differ in the last
  // bit count as different.
  float freeBalanceInDollar = 0;
  float lockedBalanceInDollar = 0;
  static constexpr auto fields() {
    return std::tuple{field("freeBalanceInDollar", &AffiliateWallet::freeBalanceInDollar),
                      field("lockedBalanceInDollar", &AffiliateWallet::lockedBalanceInDollar)};
  }
  VARNELO_EQ(AffiliateWallet);
};

struct GameWallet {
  float balance = 0;
  static constexpr auto fields() { return std::tuple{field("balance", &GameWallet::balance)}; }
  VARNELO_EQ(GameWallet);
};

struct AlltypebalancePOJO {
  // Both wallets are held by value, so they exist with zero balances even before an answer fills
  // them.
  AffiliateWallet affiliateWallet;
  GameWallet gameWallet;
  static constexpr auto fields() {
    return std::tuple{field("affiliateWallet", &AlltypebalancePOJO::affiliateWallet),
                      field("gameWallet", &AlltypebalancePOJO::gameWallet)};
  }
  VARNELO_EQ(AlltypebalancePOJO);
};

// Tools and credits. The slot lists stay absent when the server leaves them out: the tools
// display redraws its rows only when all three are there.

struct Tools {
  // An absent list and an empty one are different states and compare unequal: absent means nothing
  // was sent for this tool, empty means a list without slots. Test for presence before reading a
  // slot, and keep -1 apart from real times, as it is not a moment to count down to.
  std::optional<std::vector<std::int64_t>> pass;  // -1 = available, else Unix ms when it is
  std::optional<std::vector<std::int64_t>> passRemainSeconds;
  std::optional<std::vector<std::int64_t>> freeze;
  std::optional<std::vector<std::int64_t>> freezeRemainSeconds;
  std::optional<std::vector<std::int64_t>> show;
  std::optional<std::vector<std::int64_t>> showRemainSeconds;
  static constexpr auto fields() {
    // "1", "2", "3" are the tool numbers of PASS, FREEZE and SHOW.
    return std::tuple{field("1", &Tools::pass),   field("passRemainSeconds", &Tools::passRemainSeconds),
                      field("2", &Tools::freeze), field("freezeRemainSeconds", &Tools::freezeRemainSeconds),
                      field("3", &Tools::show),   field("showRemainSeconds", &Tools::showRemainSeconds)};
  }
  VARNELO_EQ(Tools);
};

struct CreditAndToolCooldown {
  // Absence has two levels: the whole object may be missing, or it may be there with some lists
  // missing. Check this one first, then the list inside.
  std::optional<Tools> tools;
  std::int64_t credits = 0;
  std::int64_t cooldownTimeDuration = 0;
  static constexpr auto fields() {
    return std::tuple{field("tools", &CreditAndToolCooldown::tools), field("credits", &CreditAndToolCooldown::credits),
                      field("cooldownTimeDuration", &CreditAndToolCooldown::cooldownTimeDuration)};
  }
  VARNELO_EQ(CreditAndToolCooldown);
};

// Account answers: only the envelope's success, message and display are read.

struct LogOutUser {
  // An empty tuple gives the type the same fields() as the other records, so it can stand as the
  // data type of APIResponse without carrying a member.
  static constexpr auto fields() { return std::tuple{}; }
  VARNELO_EQ(LogOutUser);
};

struct DeleteUserAccount {
  static constexpr auto fields() { return std::tuple{}; }
  // With no members to compare, two of these are always equal, and comparing whole envelopes comes
  // down to message, success and display.
  VARNELO_EQ(DeleteUserAccount);
};

#undef VARNELO_EQ

}  // namespace Varnelo::Utils
