/*
 * Compile-time text only, grouped by the base address each path belongs to. Some entries are whole
 * paths, others are pieces that need a value after or between them; nothing here ties a path to
 * its base, so the caller must pair them.
 */
#pragma once
// Paths of the REST endpoints, appended as they stand to a base address of the session
// identity (each base already ends with its separator).
#include <string_view>

namespace Varnelo::Utils {

// A named scope for static constants; no object is needed. They are string views, which
// std::string takes through append or +=.
struct RestPaths {
  // gameWriter
  static constexpr std::string_view JoinLobby = "api/lobby/join";
  static constexpr std::string_view ChangeCategory = "api/lobby/rejoin";
  static constexpr std::string_view ExitLobby = "api/lobby/exit";
  // Ends in "=", so the value follows directly, as in "api/lobby/status?lobbyId=17".
  static constexpr std::string_view PlayerState = "api/lobby/status?lobbyId=";
  static constexpr std::string_view PushMonitoringData = "api/game/api-logs";
  // The spelling is part of the request; changing a letter asks for another path.
  static constexpr std::string_view RefreshAllTools = "api/gametools/refershGameTools";
  // gameReader
  static constexpr std::string_view CountdownImage = "api/images/countdown-image-by-tag?tagId=";
  // Starts with "&", so it fits only after CountdownImage and its value:
  // "?tagId=5&subCategoryId=7".
  static constexpr std::string_view CountdownImageSubCategory = "&subCategoryId=";
  static constexpr std::string_view Categories = "api/parenttags/getpublishedparentTags?lang=";
  static constexpr std::string_view GameplayImages = "api/gameplay-images";
  static constexpr std::string_view FallbackImages = "api/fallback-images";
  static constexpr std::string_view ToolsInfo = "api/getGameTools";
  // affiliateReader
  static constexpr std::string_view Rules = "game-rule?lang=";
  static constexpr std::string_view Balances = "v2/members/alltypebalance";
  // The two halves bring their own slashes, so the value between them has none: "en" gives
  // "translate/en/applanguage?device=ORBIT".
  static constexpr std::string_view LanguageDataPrefix = "translate/";
  static constexpr std::string_view LanguageDataSuffix = "/applanguage?device=ORBIT";
  static constexpr std::string_view LanguageList = "translate/languages?device=ORBIT";
  // affiliateWriter
  static constexpr std::string_view UpdateUsername = "user/updateUserName";
  // Joined in the same way: 42 between the halves gives "v3/user/42/logout".
  static constexpr std::string_view LogoutPrefix = "v3/user/";
  static constexpr std::string_view LogoutSuffix = "/logout";
  static constexpr std::string_view DeleteAccount = "user/deleteaccount";
};

}  // namespace Varnelo::Utils
