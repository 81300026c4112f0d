#pragma once
// The client's one door to the game's REST services: one operation per endpoint. Each
// operation builds its address from a base address of the session identity, writes its body,
// awaits the REST client and reports through its callback, whose first argument is the success
// flag. On failure it shows the server's message (when the answer says to) or a fixed message
// with a numbered code, as a dialog or a toast. Callbacks may be empty unless noted.
//
// Operations run as tasks of this component, so they start and finish on the main thread; the
// returned handle may be ignored. It also keeps the category pictures and parent-tag icons.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/component.hpp"
#include "engine/singleton.hpp"
#include "engine/task.hpp"
#include "engine/ui/texture.hpp"
#include "network/api/api_client.hpp"
#include "core/json/my_serializer.hpp"
#include "network/api/serialization_option.hpp"
#include "core/records/rest_records.hpp"
#include "core/records/socket_records.hpp"

namespace Varnelo::Network {

using Utils::AlltypebalancePOJO;
using Utils::CategoryFallBackImagesPOJO;
using Utils::CategoryPOJO;
using Utils::CountdownImages;
using Utils::CreditAndToolCooldown;
using Utils::DeleteUserAccount;
using Utils::GameplayImagesBufferPOJO;
using Utils::LobbyDataPOJO;
using Utils::LogOutUser;
using Utils::OfficialRulesPOJO;

// The translation table of one language: key -> text.
using LanguageTable = OrderedMap<std::string, std::string>;

// The component a REST reply belongs to. Taken from `this` (any component), or None for a reply
// that reaches no component.
class ReplyOwner {
 public:
  ReplyOwner(const engine::Component* owner)  // NOLINT: implicit, so callers pass `this`
      : owner_(owner ? owner->weak_from_this() : std::weak_ptr<const engine::Component>()), owned_(owner != nullptr) {}
  static ReplyOwner None() { return ReplyOwner(nullptr); }

  // Destroyed (or being destroyed at the end of this frame): its replies are dropped.
  bool Gone() const {
    if (!owned_) return false;
    auto owner = owner_.lock();
    return !owner || owner->is_destroyed();
  }
  // The callback, made to do nothing once the owner is gone.
  template <class... A>
  std::function<void(A...)> Tie(std::function<void(A...)> callback) const {
    if (!callback || !owned_) return callback;
    return [owner = *this, callback = std::move(callback)](A... args) {
      if (!owner.Gone()) callback(std::forward<A>(args)...);
    };
  }
  // The same for any callable, for replies that come through another layer's seam.
  template <class F>
  auto Tie(F callback) const {
    return [owner = *this, callback = std::move(callback)](auto&&... args) {
      if (!owner.Gone()) callback(std::forward<decltype(args)>(args)...);
    };
  }

 private:
  std::weak_ptr<const engine::Component> owner_;
  bool owned_ = false;
};

class APIHandler : public engine::SceneSingleton<APIHandler> {
 public:
  template <class... A>
  using Callback = std::function<void(A...)>;

  // Awaitable; waits (200 ms apart) until the session identity is there.
  engine::Task Init();
  bool IsInitialized() const { return _isInitialized; }

  // Every operation takes its owner first: the component its reply belongs to (usually
  // `this`). A reply whose owner has been destroyed meanwhile is dropped, never called; what
  // the operation shows the player on a failure is shown either way. The forms without an
  // owner are for replies that reach no component (static state, tests).
  engine::TaskHandle JoinLobby(ReplyOwner owner, std::int32_t parentTagItemId, std::int32_t subCategoryId,
                               std::uint64_t playerId, std::string uName, std::string lobbyId, std::string lang,
                               Callback<bool, std::optional<LobbyDataPOJO>, bool> actionOnResponse);
  engine::TaskHandle LoadCountdownImage(ReplyOwner owner, std::int32_t parentTagId, std::int32_t subCategoryId,
                                        Callback<bool, std::optional<CountdownImages>> actionOnResponse);
  engine::TaskHandle ChangeCategory(ReplyOwner owner, std::int32_t categoryId, std::string lobbyId,
                                    std::uint64_t playerId, Callback<bool> actionOnResponse);
  // remainingTimeInGame: whole seconds the exit may take (the lobby's remaining seconds - 3);
  // below 1 nothing is sent and the exit fails.
  engine::TaskHandle ExitLobby(ReplyOwner owner, std::string lobbyId, std::uint64_t playerId,
                               Callback<bool> actionOnResponse, int remainingTimeInGame);
  // The code is 200 on success, 404 for a failure the server asked to show, else 400.
  engine::TaskHandle GetCategories(ReplyOwner owner, std::string currentLanguage,
                                   Callback<bool, std::optional<CategoryPOJO>, int> actionOnResponse);
  engine::TaskHandle GetPlayerState(ReplyOwner owner, std::string lobbyId,
                                    Callback<bool, std::optional<std::string>> actionOnResponse);
  engine::TaskHandle UpdateUsername(ReplyOwner owner, std::string userName, Callback<bool> actionOnResponse);
  engine::TaskHandle GetRules(ReplyOwner owner, std::string currentLanguage, bool isOnclickGameRuleBTN,
                              Callback<bool, std::optional<OfficialRulesPOJO>> actinOnResponse);
  engine::TaskHandle GetGameplayImages(ReplyOwner owner,
                                       Callback<bool, std::optional<GameplayImagesBufferPOJO>> actionOnResponse);
  engine::TaskHandle GetAlltypebalance(ReplyOwner owner,
                                       Callback<bool, std::optional<AlltypebalancePOJO>> actionOnResponse);
  engine::TaskHandle GetFallBackImage(ReplyOwner owner,
                                      Callback<bool, std::optional<CategoryFallBackImagesPOJO>> actionResponse);
  // The table's download as a step for the caller's own task to await: the answer goes with that task.
  engine::Task GetFallBackImageTask(Callback<bool, std::optional<CategoryFallBackImagesPOJO>> cb);
  // Posts {"data": [record text, ...]}. No callback at all when no answer came.
  engine::TaskHandle PushMonitoringData(ReplyOwner owner, std::vector<std::string> data,
                                        Callback<bool> actionOnResponse);
  engine::TaskHandle GetLanguageData(ReplyOwner owner, std::string langCode,
                                     Callback<bool, std::optional<LanguageTable>> actionResponse);
  // The language list as the server sends it (any JSON value).
  engine::TaskHandle GetLanguageList(ReplyOwner owner, Callback<bool, std::optional<JsonValue>> actionResponse);
  // The callbacks of the four below are required.
  engine::TaskHandle GetToolsInfo(ReplyOwner owner,
                                  Callback<bool, std::optional<CreditAndToolCooldown>, bool> actionOnResponse);
  engine::TaskHandle RefreshAllTools(ReplyOwner owner,
                                     Callback<bool, std::optional<CreditAndToolCooldown>, bool> actionOnResponse);
  engine::TaskHandle LogoutUser(ReplyOwner owner, Callback<bool, std::optional<LogOutUser>> actionOnResponse);
  engine::TaskHandle DeleteUserAccount(ReplyOwner owner,
                                       Callback<bool, std::optional<Utils::DeleteUserAccount>> actionOnResponse);

  engine::TaskHandle JoinLobby(std::int32_t parentTagItemId, std::int32_t subCategoryId, std::uint64_t playerId,
                               std::string uName, std::string lobbyId, std::string lang,
                               Callback<bool, std::optional<LobbyDataPOJO>, bool> actionOnResponse) {
    return JoinLobby(ReplyOwner::None(), std::move(parentTagItemId), std::move(subCategoryId), std::move(playerId),
                     std::move(uName), std::move(lobbyId), std::move(lang), std::move(actionOnResponse));
  }
  engine::TaskHandle LoadCountdownImage(std::int32_t parentTagId, std::int32_t subCategoryId,
                                        Callback<bool, std::optional<CountdownImages>> actionOnResponse) {
    return LoadCountdownImage(ReplyOwner::None(), std::move(parentTagId), std::move(subCategoryId),
                              std::move(actionOnResponse));
  }
  engine::TaskHandle ChangeCategory(std::int32_t categoryId, std::string lobbyId, std::uint64_t playerId,
                                    Callback<bool> actionOnResponse) {
    return ChangeCategory(ReplyOwner::None(), std::move(categoryId), std::move(lobbyId), std::move(playerId),
                          std::move(actionOnResponse));
  }
  engine::TaskHandle ExitLobby(std::string lobbyId, std::uint64_t playerId, Callback<bool> actionOnResponse,
                               int remainingTimeInGame) {
    return ExitLobby(ReplyOwner::None(), std::move(lobbyId), std::move(playerId), std::move(actionOnResponse),
                     std::move(remainingTimeInGame));
  }
  engine::TaskHandle GetCategories(std::string currentLanguage,
                                   Callback<bool, std::optional<CategoryPOJO>, int> actionOnResponse) {
    return GetCategories(ReplyOwner::None(), std::move(currentLanguage), std::move(actionOnResponse));
  }
  engine::TaskHandle GetPlayerState(std::string lobbyId, Callback<bool, std::optional<std::string>> actionOnResponse) {
    return GetPlayerState(ReplyOwner::None(), std::move(lobbyId), std::move(actionOnResponse));
  }
  engine::TaskHandle UpdateUsername(std::string userName, Callback<bool> actionOnResponse) {
    return UpdateUsername(ReplyOwner::None(), std::move(userName), std::move(actionOnResponse));
  }
  engine::TaskHandle GetRules(std::string currentLanguage, bool isOnclickGameRuleBTN,
                              Callback<bool, std::optional<OfficialRulesPOJO>> actinOnResponse) {
    return GetRules(ReplyOwner::None(), std::move(currentLanguage), std::move(isOnclickGameRuleBTN),
                    std::move(actinOnResponse));
  }
  engine::TaskHandle GetGameplayImages(Callback<bool, std::optional<GameplayImagesBufferPOJO>> actionOnResponse) {
    return GetGameplayImages(ReplyOwner::None(), std::move(actionOnResponse));
  }
  engine::TaskHandle GetAlltypebalance(Callback<bool, std::optional<AlltypebalancePOJO>> actionOnResponse) {
    return GetAlltypebalance(ReplyOwner::None(), std::move(actionOnResponse));
  }
  engine::TaskHandle GetFallBackImage(Callback<bool, std::optional<CategoryFallBackImagesPOJO>> actionResponse) {
    return GetFallBackImage(ReplyOwner::None(), std::move(actionResponse));
  }
  engine::TaskHandle PushMonitoringData(std::vector<std::string> data, Callback<bool> actionOnResponse) {
    return PushMonitoringData(ReplyOwner::None(), std::move(data), std::move(actionOnResponse));
  }
  engine::TaskHandle GetLanguageData(std::string langCode,
                                     Callback<bool, std::optional<LanguageTable>> actionResponse) {
    return GetLanguageData(ReplyOwner::None(), std::move(langCode), std::move(actionResponse));
  }
  engine::TaskHandle GetLanguageList(Callback<bool, std::optional<JsonValue>> actionResponse) {
    return GetLanguageList(ReplyOwner::None(), std::move(actionResponse));
  }
  engine::TaskHandle GetToolsInfo(Callback<bool, std::optional<CreditAndToolCooldown>, bool> actionOnResponse) {
    return GetToolsInfo(ReplyOwner::None(), std::move(actionOnResponse));
  }
  engine::TaskHandle RefreshAllTools(Callback<bool, std::optional<CreditAndToolCooldown>, bool> actionOnResponse) {
    return RefreshAllTools(ReplyOwner::None(), std::move(actionOnResponse));
  }
  engine::TaskHandle LogoutUser(Callback<bool, std::optional<LogOutUser>> actionOnResponse) {
    return LogoutUser(ReplyOwner::None(), std::move(actionOnResponse));
  }
  engine::TaskHandle DeleteUserAccount(Callback<bool, std::optional<Utils::DeleteUserAccount>> actionOnResponse) {
    return DeleteUserAccount(ReplyOwner::None(), std::move(actionOnResponse));
  }

  // Pictures looked up by id by the lobby and the leaderboards. The first picture stored for
  // an id stays.
  engine::TaskHandle LoadCategoryImages(std::int32_t id, std::string url);
  engine::TaskHandle LoadSubCatIcons(std::int32_t id, std::string url);
  void ClearImages();
  // True once the icon's download has started; *picture stays empty until it arrived.
  bool TryGetClubIcons(std::int32_t id, engine::TexturePtr* picture) const;
  // The picture, or none (also for one larger than its kind allows).
  engine::TaskHandle GetTextureFromUrl(ReplyOwner owner, std::string url, Callback<engine::TexturePtr> textureCallback,
                                       PictureKind kind = PictureKind::Topic);
  engine::TaskHandle GetTextureFromUrl(std::string url, Callback<engine::TexturePtr> textureCallback) {
    return GetTextureFromUrl(ReplyOwner::None(), std::move(url), std::move(textureCallback));
  }
  // A player's picture: held to the smaller limits of an avatar.
  engine::TaskHandle GetAvatarFromUrl(ReplyOwner owner, std::string url, Callback<engine::TexturePtr> textureCallback) {
    return GetTextureFromUrl(std::move(owner), std::move(url), std::move(textureCallback), PictureKind::Avatar);
  }

  const std::map<std::int32_t, engine::TexturePtr>& CategoryImages() const { return _categoryImages; }
  const std::map<std::int32_t, engine::TexturePtr>& SubCatIcons() const { return _subCatIcon; }
  // A category picture asked for that did not come (an error status, broken bytes): its screen
  // draws the placeholder instead of waiting for it.
  bool CategoryImageFailed(std::int32_t id) const { return _failedCategoryImages.count(id) != 0; }
  // None until Init has run with an identity that has a token.
  std::shared_ptr<ApiClient> Client() const { return _apiClient; }

  // The last in-game leaderboard received (written by the round engine).
  std::optional<LeaderBoardEndEvent> LeaderBoardEndEventData;

 protected:
  void singleton_awake() override;

 private:
  engine::TaskHandle Start(const char* name, engine::Task task);
  engine::Task EnsureInit();
  // Clears the reused body map, fills it in order and writes it to text.
  std::string Body(std::initializer_list<std::pair<const char*, JsonValue>> members);
  static std::string Base(const std::optional<std::string>& address);

  engine::Task JoinLobbyTask(std::string body, Callback<bool, std::optional<LobbyDataPOJO>, bool> cb);
  engine::Task LoadCountdownImageTask(std::int32_t parentTagId, std::int32_t subCategoryId,
                                      Callback<bool, std::optional<CountdownImages>> cb);
  engine::Task ChangeCategoryTask(std::string body, Callback<bool> cb);
  engine::Task ExitLobbyTask(std::string body, Callback<bool> cb, int remainingTimeInGame);
  engine::Task GetCategoriesTask(std::string currentLanguage, Callback<bool, std::optional<CategoryPOJO>, int> cb);
  engine::Task GetPlayerStateTask(std::string lobbyId, Callback<bool, std::optional<std::string>> cb);
  engine::Task UpdateUsernameTask(std::string body, Callback<bool> cb);
  engine::Task GetRulesTask(std::string currentLanguage, bool isOnclickGameRuleBTN,
                            Callback<bool, std::optional<OfficialRulesPOJO>> cb);
  engine::Task GetGameplayImagesTask(Callback<bool, std::optional<GameplayImagesBufferPOJO>> cb);
  engine::Task GetAlltypebalanceTask(Callback<bool, std::optional<AlltypebalancePOJO>> cb);
  engine::Task PushMonitoringDataTask(std::string body, Callback<bool> cb);
  engine::Task GetLanguageDataTask(std::string langCode, Callback<bool, std::optional<LanguageTable>> cb);
  engine::Task GetLanguageListTask(Callback<bool, std::optional<JsonValue>> cb);
  engine::Task ToolsTask(bool refresh, std::string body, Callback<bool, std::optional<CreditAndToolCooldown>, bool> cb);
  engine::Task LogoutUserTask(std::string body, Callback<bool, std::optional<LogOutUser>> cb);
  engine::Task DeleteUserAccountTask(std::string body, Callback<bool, std::optional<Utils::DeleteUserAccount>> cb);
  engine::Task TextureTask(std::string url, std::function<void(engine::TexturePtr)> done,
                           PictureKind kind = PictureKind::Topic);

  std::shared_ptr<ApiClient> _apiClient;
  std::shared_ptr<const JsonSerializationOption> _options;
  bool _isInitialized = false;
  JsonValue _postDict = JsonValue::object();
  std::map<std::int32_t, engine::TexturePtr> _categoryImages;
  std::map<std::int32_t, engine::TexturePtr> _subCatIcon;
  std::set<std::int32_t> _failedCategoryImages;
  std::vector<std::int32_t> _parentTagsWhichHaveIcons;
  std::int32_t _countdownImageLoadAttempt = 0;
};

}  // namespace Varnelo::Network
