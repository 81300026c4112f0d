/*
 * Carries out the game's REST calls and reports results through callbacks. A request method builds
 * the JSON body where its arguments suffice, wraps the callback with the owner's Tie and starts a
 * named task. The task waits for Init, sends through the shared ApiClient, then calls back with
 * the data or a failure, in some cases after a dialog or toast. Base addresses and device values
 * come from _options, which Init sets, so they are read only after EnsureInit. Pictures take a
 * similar route without a body, and those loaded by id are kept in maps that a successful Init and
 * ClearImages empty.
 */
#include "network/api/api_handler.hpp"

#include <algorithm>

#include "engine/console.hpp"
#include "core/records/api_response.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/rest_paths.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"
#include "core/ui/toast.hpp"

namespace Varnelo::Network {

using Utils::RestPaths;
using Utils::UniversalConstants;

namespace {

// Without a current GameEvents hub the message goes to the console, so a failure that arrives when
// nothing can show it still leaves a trace.
void Dialog(const std::string& message) {
  if (auto* hub = Utils::GameEvents::Current()) hub->ShowMessageDialog(message);
  else engine::Console::warning("No dialog to show: " + message);
}

void ShowToast(const std::string& message) {
  if (!Utils::Toast::Show(message)) engine::Console::warning("No toast to show: " + message);
}

// The loading reason an exit holds up while it runs.
constexpr int kExitReason = 3;

// Makes callbacks optional: one that tests false is skipped. It returns void, so "co_return
// Call(...)" in the tasks below runs the callback and ends the coroutine in one statement.
template <class F, class... A>
void Call(const F& callback, A&&... args) {
  if (callback) callback(std::forward<A>(args)...);
}

}  // namespace

void APIHandler::singleton_awake() { _postDict = JsonValue::object(); }

engine::TaskHandle APIHandler::Start(const char* name, engine::Task task) { return start_task(name, std::move(task)); }

// Polls until an identity exists, with no upper limit, so requests made before login wait here and
// are not refused. The wait counts real seconds, five checks a second at most.
engine::Task APIHandler::Init() {
  while (!UniversalConstants::UserIdentifier()) co_await engine::real_seconds(0.2);
  const auto& identity = *UniversalConstants::UserIdentifier();
  // Without a token no client is made and _isInitialized is not set. A first request then ends as
  // none through NoClient, and the next request runs Init again, so a token that arrives later is
  // still picked up.
  if (identity.token) {
    _options = std::make_shared<JsonSerializationOption>(identity);
    _apiClient = std::make_shared<ApiClient>(_options);
    _categoryImages.clear();
    _subCatIcon.clear();
    _parentTagsWhichHaveIcons.clear();
    _isInitialized = true;
  } else {
    engine::Console::log("isUserIdentifierNull: False");
  }
  _postDict = JsonValue::object();
}

// Comes first in each request task. _options and _apiClient are null until Init has succeeded, so
// a URL built before this call would lack its base address.
engine::Task APIHandler::EnsureInit() {
  if (!_isInitialized) co_await Init();
}

// _postDict is shared by all requests, but it is emptied, filled and serialized here without a
// suspension point, so tasks taking turns on one thread cannot mix their members. The returned
// text is independent of it. If a key is given twice, the last value stays.
std::string APIHandler::Body(std::initializer_list<std::pair<const char*, JsonValue>> members) {
  _postDict = JsonValue::object();
  for (const auto& [key, value] : members) _postDict[key] = value;
  return MySerializer::Serialize(_postDict);
}

// An address the identity does not hold becomes an empty prefix, so the URL is then the bare path;
// the request is not stopped here.
std::string APIHandler::Base(const std::optional<std::string>& address) { return address.value_or(""); }

namespace {

// A request through the handler's client; none at once when Init found no usable identity.
template <class T>
Pending<APIResponse<T>> NoClient() {
  // Completed before it is returned, so co_await goes on without suspending and the caller takes
  // its ordinary "no answer" branch. Task code therefore needs no null check of the client of its
  // own.
  Pending<APIResponse<T>> none;
  none.complete(std::nullopt, "the REST client is not initialized");
  return none;
}

// Plain calls, never a conditional expression under co_await: g++ 12 destroys the temporaries
// of such an expression twice.
template <class T>
Pending<APIResponse<T>> GetVia(const std::shared_ptr<ApiClient>& client, std::string url,
                               AnswerKind kind = AnswerKind::Json) {
  if (!client) return NoClient<T>();
  return client->Get<APIResponse<T>>(std::move(url), ApiClient::kDefaultTimeOut, kind);
}
template <class T>
Pending<APIResponse<T>> PostVia(const std::shared_ptr<ApiClient>& client, std::string url, std::string body) {
  if (!client) return NoClient<T>();
  return client->Post<APIResponse<T>>(std::move(url), std::move(body));
}
template <class T>
Pending<APIResponse<T>> PatchVia(const std::shared_ptr<ApiClient>& client, std::string url, std::string body, int timeOut) {
  if (!client) return NoClient<T>();
  return client->Patch<APIResponse<T>>(std::move(url), std::move(body), timeOut);
}

// A static, so that a reference held on to by a task, such as id in LogoutUserTask, stays valid
// after this returns.
const Utils::UserIdentifier& EmptyIdentity() {
  static const Utils::UserIdentifier empty;
  return empty;
}

}  // namespace

// Looks at _options at each use, so after EnsureInit it sees the identity Init has just installed.
// These macros name members of APIHandler, work only inside its methods and are undefined at the
// end.
#define VARNELO_ID() (_options ? _options->UserIdentifier() : EmptyIdentity())
// Always asks with the Json size limit; GetLanguageDataTask calls GetVia directly to choose
// another. A type with a comma outside parentheses would be split into two macro arguments, so
// give such a type an alias first.
#define VARNELO_GET(T, url) GetVia<T>(_apiClient, url)
#define VARNELO_POST(T, url, body) PostVia<T>(_apiClient, url, body)
#define VARNELO_PATCH(T, url, body, timeOut) PatchVia<T>(_apiClient, url, body, timeOut)

// ---- lobby

engine::TaskHandle APIHandler::JoinLobby(ReplyOwner owner, std::int32_t parentTagItemId, std::int32_t subCategoryId,
                                         std::uint64_t playerId, std::string uName, std::string lobbyId,
                                         std::string lang,
                                         Callback<bool, std::optional<LobbyDataPOJO>, bool> actionOnResponse) {
  // The body needs nothing but the arguments, so it is made here, before the task waits for Init.
  // LogoutUserTask and DeleteUserAccountTask need the identity and build theirs after the wait.
  std::string body = Body({{"objectId", parentTagItemId},
                           {"subCategoryId", subCategoryId},
                           {"memberId", playerId},
                           {"uName", std::move(uName)},
                           {"lobbyId", std::move(lobbyId)},
                           {"lang", std::move(lang)}});
  return Start("JoinLobby", JoinLobbyTask(std::move(body), owner.Tie(std::move(actionOnResponse))));
}

// The tasks take strings and callbacks by value because a coroutine outlives the call that starts
// it: a reference parameter could dangle after the first suspension.
engine::Task APIHandler::JoinLobbyTask(std::string body, Callback<bool, std::optional<LobbyDataPOJO>, bool> cb) {
  co_await EnsureInit();
  auto answer = co_await VARNELO_POST(LobbyDataPOJO, Base(VARNELO_ID().gameWriter) + std::string(RestPaths::JoinLobby), body);
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)), false);
  // Most tasks below tell the same cases apart. No answer means that nothing arrived or that it
  // could not be parsed, and the text is fixed here. An answer without success is a refusal by the
  // server, whose own message is shown only if it sets display.
  if (!answer) {
    Dialog("Unable to join lobby. Please try again!\n(KRT-001)");
  } else if (answer->message.find("User already joined this lobby.") != std::string::npos) {
    // Recognised by the server's exact wording anywhere in the message, so a change of that text
    // would turn this case into an ordinary refusal. The dialog appears whatever display says, and
    // only here is the callback's last argument true, which lets the caller tell "already in the
    // lobby" from a failed join.
    Dialog(answer->message);
    co_return Call(cb, false, std::optional<LobbyDataPOJO>(), true);
  } else if (answer->display) {
    Dialog(answer->message);
  }
  Call(cb, false, std::optional<LobbyDataPOJO>(), false);
}

engine::TaskHandle APIHandler::LoadCountdownImage(ReplyOwner owner, std::int32_t parentTagId,
                                                  std::int32_t subCategoryId,
                                                  Callback<bool, std::optional<CountdownImages>> actionOnResponse) {
  return Start("LoadCountdownImage",
               LoadCountdownImageTask(parentTagId, subCategoryId, owner.Tie(std::move(actionOnResponse))));
}

engine::Task APIHandler::LoadCountdownImageTask(std::int32_t parentTagId, std::int32_t subCategoryId,
                                                Callback<bool, std::optional<CountdownImages>> cb) {
  co_await EnsureInit();
  const std::string url = Base(VARNELO_ID().gameReader) + std::string(RestPaths::CountdownImage) +
                          std::to_string(parentTagId) + std::string(RestPaths::CountdownImageSubCategory) +
                          std::to_string(subCategoryId);
  for (;;) {
    // For a single load: the first request makes this 1, and without an answer 1 < 2 repeats it;
    // the second makes it 2, so the load gives up and calls back with false. Only a missing answer
    // is repeated; a refusal by the server ends the load at once.
    ++_countdownImageLoadAttempt;
    auto answer = co_await VARNELO_GET(CountdownImages, url);
    if (!answer) {
      // One repeat without an answer, then give up with a fresh count for the next caller.
      if (_countdownImageLoadAttempt < 2) continue;
      _countdownImageLoadAttempt = 0;
      co_return Call(cb, false, std::optional<CountdownImages>());
    }
    _countdownImageLoadAttempt = 0;
    if (answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)));
    // IsGameStart is read after the wait, so a refusal that arrives once the game has started
    // brings up no dialog over it. A missing answer is reported through the callback alone.
    if (answer->display && !UniversalConstants::IsGameStart) Dialog(answer->message);
    co_return Call(cb, false, std::optional<CountdownImages>());
  }
}

engine::TaskHandle APIHandler::ChangeCategory(ReplyOwner owner, std::int32_t categoryId, std::string lobbyId,
                                              std::uint64_t playerId, Callback<bool> actionOnResponse) {
  std::string body = Body({{"lobbyId", std::move(lobbyId)}, {"memeberId", playerId}, {"objectId", categoryId}});
  return Start("ChangeCategory", ChangeCategoryTask(std::move(body), owner.Tie(std::move(actionOnResponse))));
}

// JsonValue as the reply type avoids tying the call to a data layout: only success, display and
// message are used, and the callback gets just a bool.
engine::Task APIHandler::ChangeCategoryTask(std::string body, Callback<bool> cb) {
  co_await EnsureInit();
  auto answer = co_await VARNELO_PATCH(JsonValue, Base(VARNELO_ID().gameWriter) + std::string(RestPaths::ChangeCategory),
                                       body, ApiClient::kDefaultTimeOut);
  if (answer && answer->success) co_return Call(cb, true);
  if (!answer) Dialog("Unable to change category. Please try again!");
  else if (answer->display) Dialog(answer->message);
  Call(cb, false);
}

engine::TaskHandle APIHandler::ExitLobby(ReplyOwner owner, std::string lobbyId, std::uint64_t playerId,
                                         Callback<bool> actionOnResponse, int remainingTimeInGame) {
  std::string body = Body({{"lobbyId", std::move(lobbyId)}, {"memberId", playerId}});
  return Start("ExitLobby",
               ExitLobbyTask(std::move(body), owner.Tie(std::move(actionOnResponse)), remainingTimeInGame));
}

// remainingTimeInGame becomes the request's time-out by the rules of ApiClient::PatchTimeOut: 12
// stays 12 seconds, 45 is cut to 30, and -100 means 30. With 0 nothing is sent and the result is
// none, so the player sees the KRT-002 dialog and the callback gets false.
engine::Task APIHandler::ExitLobbyTask(std::string body, Callback<bool> cb, int remainingTimeInGame) {
  co_await EnsureInit();
  auto answer = co_await VARNELO_PATCH(JsonValue, Base(VARNELO_ID().gameWriter) + std::string(RestPaths::ExitLobby),
                                       body, remainingTimeInGame);
  if (answer && answer->success) co_return Call(cb, true);
  // Only a failed exit takes its loading reason down here, before any dialog appears. After a
  // success this task leaves the reason as it is, so hiding it is up to other code.
  Utils::LoadingIndicatorLogo::Hide(kExitReason);
  if (!answer) Dialog("Unable to Exit lobby. Please try again!\n(KRT-002)");
  else if (answer->display) Dialog(answer->message);
  Call(cb, false);
}

engine::TaskHandle APIHandler::GetCategories(ReplyOwner owner, std::string currentLanguage,
                                             Callback<bool, std::optional<CategoryPOJO>, int> actionOnResponse) {
  return Start("GetCategories", GetCategoriesTask(std::move(currentLanguage), owner.Tie(std::move(actionOnResponse))));
}

// The callback's last number is chosen here and is not the HTTP status: 200 for success, 404 for a
// refusal whose message was shown, 400 for no answer or a refusal without display. On 400 the
// player has seen nothing, so a caller that wants to tell them must do it itself.
engine::Task APIHandler::GetCategoriesTask(std::string currentLanguage,
                                           Callback<bool, std::optional<CategoryPOJO>, int> cb) {
  co_await EnsureInit();
  auto answer = co_await VARNELO_GET(CategoryPOJO, Base(VARNELO_ID().gameReader) + std::string(RestPaths::Categories) +
                                                       currentLanguage);
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)), 200);
  if (answer && answer->display) {
    Dialog(answer->message);
    co_return Call(cb, false, std::optional<CategoryPOJO>(), 404);
  }
  Call(cb, false, std::optional<CategoryPOJO>(), 400);
}

engine::TaskHandle APIHandler::GetPlayerState(ReplyOwner owner, std::string lobbyId,
                                              Callback<bool, std::optional<std::string>> actionOnResponse) {
  return Start("GetPlayerState", GetPlayerStateTask(std::move(lobbyId), owner.Tie(std::move(actionOnResponse))));
}

engine::Task APIHandler::GetPlayerStateTask(std::string lobbyId, Callback<bool, std::optional<std::string>> cb) {
  co_await EnsureInit();
  // The one GET in these tasks that goes to the gameWriter address; the others use a reader
  // address.
  auto answer = co_await VARNELO_GET(std::string, Base(VARNELO_ID().gameWriter) + std::string(RestPaths::PlayerState) +
                                                      lobbyId);
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)));
  if (!answer) Dialog("Something went wrong. Player state error.");
  else if (answer->display) Dialog(answer->message);
  Call(cb, false, std::optional<std::string>());
}

// ---- account and rules

engine::TaskHandle APIHandler::UpdateUsername(ReplyOwner owner, std::string userName, Callback<bool> actionOnResponse) {
  std::string body = Body({{"userName", std::move(userName)}});
  return Start("UpdateUsername", UpdateUsernameTask(std::move(body), owner.Tie(std::move(actionOnResponse))));
}

engine::Task APIHandler::UpdateUsernameTask(std::string body, Callback<bool> cb) {
  co_await EnsureInit();
  auto answer = co_await VARNELO_PATCH(JsonValue, Base(VARNELO_ID().affiliateWriter) + std::string(RestPaths::UpdateUsername),
                                       body, ApiClient::kDefaultTimeOut);
  if (answer && answer->success) co_return Call(cb, true);
  if (!answer) Dialog("Something went wrong. Please try again.\n(KRT-003)");
  else if (answer->display) Dialog(answer->message);
  Call(cb, false);
}

engine::TaskHandle APIHandler::GetRules(ReplyOwner owner, std::string currentLanguage, bool isOnclickGameRuleBTN,
                                        Callback<bool, std::optional<OfficialRulesPOJO>> actinOnResponse) {
  return Start("GetRules",
               GetRulesTask(std::move(currentLanguage), isOnclickGameRuleBTN, owner.Tie(std::move(actinOnResponse))));
}

engine::Task APIHandler::GetRulesTask(std::string currentLanguage, bool isOnclickGameRuleBTN,
                                      Callback<bool, std::optional<OfficialRulesPOJO>> cb) {
  co_await EnsureInit();
  auto answer = co_await VARNELO_GET(OfficialRulesPOJO, Base(VARNELO_ID().affiliateReader) +
                                                            std::string(RestPaths::Rules) + currentLanguage);
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)));
  // Failures are shown only when the player asked for the rules by pressing the button. A load in
  // the background fails silently, but the callback gets false in both cases.
  if (isOnclickGameRuleBTN) {
    if (!answer) ShowToast("Something went wrong. (KRT-005)");
    else if (answer->display) ShowToast(answer->message);
  }
  Call(cb, false, std::optional<OfficialRulesPOJO>());
}

engine::TaskHandle APIHandler::LogoutUser(ReplyOwner owner,
                                          Callback<bool, std::optional<LogOutUser>> actionOnResponse) {
  return Start("LogoutUser", LogoutUserTask({}, owner.Tie(std::move(actionOnResponse))));
}

engine::Task APIHandler::LogoutUserTask(std::string, Callback<bool, std::optional<LogOutUser>> cb) {
  co_await EnsureInit();
  // The device values come from the identity, so the body waits for Init.
  const auto& id = VARNELO_ID();
  // Device values the identity lacks are sent as JSON null, so the members are present in every
  // logout body.
  std::string body = Body({{"deviceToken", id.deviceToken ? JsonValue(*id.deviceToken) : JsonValue()},
                           {"deviceType", id.DeviceType ? JsonValue(*id.DeviceType) : JsonValue()},
                           {"lastLogout", "GAME"}});
  // The player id sits in the path, between prefix and suffix, and is not part of the body. It is
  // read after the wait for Init, like the device values.
  const std::string url = Base(id.affiliateWriter) + std::string(RestPaths::LogoutPrefix) +
                          std::to_string(UniversalConstants::PlayerId()) + std::string(RestPaths::LogoutSuffix);
  auto answer = co_await VARNELO_PATCH(LogOutUser, url, body, ApiClient::kDefaultTimeOut);
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)));
  if (!answer) ShowToast("Something went wrong. Please try again.\n(KRT-012)");
  else if (answer->display) ShowToast(answer->message);
  Call(cb, false, std::optional<LogOutUser>());
}

engine::TaskHandle APIHandler::DeleteUserAccount(
    ReplyOwner owner, Callback<bool, std::optional<Utils::DeleteUserAccount>> actionOnResponse) {
  return Start("DeleteUserAccount", DeleteUserAccountTask({}, owner.Tie(std::move(actionOnResponse))));
}

engine::Task APIHandler::DeleteUserAccountTask(std::string, Callback<bool, std::optional<Utils::DeleteUserAccount>> cb) {
  co_await EnsureInit();
  const auto& id = VARNELO_ID();
  // Built after the wait for the same reason as in LogoutUserTask, with null for a missing device
  // value. Unlike the logout, the path carries no player id.
  std::string body = Body({{"deviceType", id.DeviceType ? JsonValue(*id.DeviceType) : JsonValue()},
                           {"deviceToken", id.deviceToken ? JsonValue(*id.deviceToken) : JsonValue()}});
  auto answer = co_await VARNELO_PATCH(Utils::DeleteUserAccount,
                                       Base(id.affiliateWriter) + std::string(RestPaths::DeleteAccount), body,
                                       ApiClient::kDefaultTimeOut);
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)));
  if (!answer) ShowToast("Something went wrong. Please try again.\n(KRT-013)");
  else if (answer->display) ShowToast(answer->message);
  Call(cb, false, std::optional<Utils::DeleteUserAccount>());
}

// ---- game data

engine::TaskHandle APIHandler::GetGameplayImages(
    ReplyOwner owner, Callback<bool, std::optional<GameplayImagesBufferPOJO>> actionOnResponse) {
  return Start("GetGameplayImages", GetGameplayImagesTask(owner.Tie(std::move(actionOnResponse))));
}

engine::Task APIHandler::GetGameplayImagesTask(Callback<bool, std::optional<GameplayImagesBufferPOJO>> cb) {
  co_await EnsureInit();
  // Member and lobby ids are read when the request is sent, not when GetGameplayImages was called.
  // If the lobby changes while the task waits for Init, the pictures of the new lobby are asked
  // for.
  const std::string url = Base(VARNELO_ID().gameReader) + std::string(RestPaths::GameplayImages) +
                          "?memberId=" + std::to_string(UniversalConstants::PlayerId()) +
                          "&lobbyId=" + Utils::GameStatusSO::Shared().LobbyId.Get();
  auto answer = co_await VARNELO_GET(GameplayImagesBufferPOJO, url);
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)));
  // Once the game has started, a failure is reported through the callback alone, so no toast
  // covers the play.
  if (!UniversalConstants::IsGameStart) {
    if (!answer) ShowToast("Something went wrong. Unable to fetch gameplay images.\n(KRT-006)");
    else if (answer->display) ShowToast(answer->message);
  }
  Call(cb, false, std::optional<GameplayImagesBufferPOJO>());
}

engine::TaskHandle APIHandler::GetAlltypebalance(ReplyOwner owner,
                                                 Callback<bool, std::optional<AlltypebalancePOJO>> actionOnResponse) {
  return Start("GetAlltypebalance", GetAlltypebalanceTask(owner.Tie(std::move(actionOnResponse))));
}

engine::Task APIHandler::GetAlltypebalanceTask(Callback<bool, std::optional<AlltypebalancePOJO>> cb) {
  co_await EnsureInit();
  auto answer = co_await VARNELO_GET(AlltypebalancePOJO, Base(VARNELO_ID().affiliateReader) + std::string(RestPaths::Balances));
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)));
  if (!answer) ShowToast("Something went wrong. (KRT-007)");
  else if (answer->display) ShowToast(answer->message);
  Call(cb, false, std::optional<AlltypebalancePOJO>());
}

engine::TaskHandle APIHandler::GetFallBackImage(
    ReplyOwner owner, Callback<bool, std::optional<CategoryFallBackImagesPOJO>> actionResponse) {
  return Start("GetFallBackImage", GetFallBackImageTask(owner.Tie(std::move(actionResponse))));
}

engine::Task APIHandler::GetFallBackImageTask(Callback<bool, std::optional<CategoryFallBackImagesPOJO>> cb) {
  co_await EnsureInit();
  auto answer = co_await VARNELO_GET(CategoryFallBackImagesPOJO,
                                     Base(VARNELO_ID().gameReader) + std::string(RestPaths::FallbackImages));
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)));
  // The same rule as for gameplay images: the player hears of missing fallback pictures only
  // outside a game.
  if (!UniversalConstants::IsGameStart) {
    if (!answer) ShowToast("Something went wrong. (KRT-008)");
    else if (answer->display) ShowToast(answer->message);
  }
  Call(cb, false, std::optional<CategoryFallBackImagesPOJO>());
}

engine::TaskHandle APIHandler::PushMonitoringData(ReplyOwner owner, std::vector<std::string> data,
                                                  Callback<bool> actionOnResponse) {
  JsonValue records = JsonValue::array();
  // Each text becomes one JSON string and is not parsed, even if it holds JSON itself. Two records
  // "a" and "b" give a "data" array of two strings; an empty vector still sends a request, with an
  // empty array.
  for (auto& text : data) records.push_back(std::move(text));
  std::string body = Body({{"data", std::move(records)}});
  return Start("PushMonitoringData", PushMonitoringDataTask(std::move(body), owner.Tie(std::move(actionOnResponse))));
}

engine::Task APIHandler::PushMonitoringDataTask(std::string body, Callback<bool> cb) {
  co_await EnsureInit();
  // Kept in a named variable because the transport's message is needed after the wait: co_await
  // moves the value out of pending but leaves error() readable.
  auto pending = VARNELO_POST(JsonValue, Base(VARNELO_ID().gameWriter) + std::string(RestPaths::PushMonitoringData), body);
  auto answer = co_await pending;
  // Without an answer the callback is not run at all, unlike in the other request tasks; it runs
  // only for an answer, with the server's success flag. A caller must not hold a state that only
  // this callback would clear.
  if (!answer) {
    engine::Console::log("Data push exception : " + pending.error());
    co_return;
  }
  Call(cb, answer->success);
}

engine::TaskHandle APIHandler::GetLanguageData(ReplyOwner owner, std::string langCode,
                                               Callback<bool, std::optional<LanguageTable>> actionResponse) {
  return Start("GetLanguageData", GetLanguageDataTask(std::move(langCode), owner.Tie(std::move(actionResponse))));
}

// Uses GetVia directly to pass AnswerKind::Translations, whose default limit is 2 MiB against 16
// MiB for other JSON. A failure shows nothing to the player, and the callback's false is the only
// sign of it.
engine::Task APIHandler::GetLanguageDataTask(std::string langCode, Callback<bool, std::optional<LanguageTable>> cb) {
  co_await EnsureInit();
  auto answer =
      co_await GetVia<LanguageTable>(_apiClient,
                                     Base(VARNELO_ID().affiliateReader) + std::string(RestPaths::LanguageDataPrefix) +
                                         langCode + std::string(RestPaths::LanguageDataSuffix),
                                     AnswerKind::Translations);
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)));
  Call(cb, false, std::optional<LanguageTable>());
}

engine::TaskHandle APIHandler::GetLanguageList(ReplyOwner owner,
                                               Callback<bool, std::optional<JsonValue>> actionResponse) {
  return Start("GetLanguageList", GetLanguageListTask(owner.Tie(std::move(actionResponse))));
}

// The list is handed on as plain JSON, so its layout is for the caller to check. Failures are
// silent here too.
engine::Task APIHandler::GetLanguageListTask(Callback<bool, std::optional<JsonValue>> cb) {
  co_await EnsureInit();
  auto answer = co_await VARNELO_GET(JsonValue, Base(VARNELO_ID().affiliateReader) + std::string(RestPaths::LanguageList));
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)));
  Call(cb, false, std::optional<JsonValue>());
}

engine::TaskHandle APIHandler::GetToolsInfo(
    ReplyOwner owner, Callback<bool, std::optional<CreditAndToolCooldown>, bool> actionOnResponse) {
  return Start("GetToolsInfo", ToolsTask(false, {}, owner.Tie(std::move(actionOnResponse))));
}

engine::TaskHandle APIHandler::RefreshAllTools(
    ReplyOwner owner, Callback<bool, std::optional<CreditAndToolCooldown>, bool> actionOnResponse) {
  std::string body = Body({{"refreshTool", "all"}});
  return Start("RefreshAllTools", ToolsTask(true, std::move(body), owner.Tie(std::move(actionOnResponse))));
}

// Serves both tool calls, since they differ only in the request and the failure text. For a plain
// query body is empty and unused. The callback's last argument is false on each path, so it tells
// the caller nothing about the outcome.
engine::Task APIHandler::ToolsTask(bool refresh, std::string body,
                                   Callback<bool, std::optional<CreditAndToolCooldown>, bool> cb) {
  co_await EnsureInit();
  // Two plain awaits: g++ 12 mishandles a co_await inside a conditional expression.
  std::optional<APIResponse<CreditAndToolCooldown>> answer;
  if (refresh)
    answer = co_await VARNELO_POST(CreditAndToolCooldown,
                                   Base(VARNELO_ID().gameWriter) + std::string(RestPaths::RefreshAllTools), body);
  else
    answer = co_await VARNELO_GET(CreditAndToolCooldown, Base(VARNELO_ID().gameReader) + std::string(RestPaths::ToolsInfo));
  if (answer && answer->success) co_return Call(cb, true, std::optional(std::move(answer->data)), false);
  if (!answer) ShowToast(refresh ? "Unable to refresh tools! Please try again.\n(KRT-011)" : "Something went wrong. \n(KRT-009)");
  else if (answer->display) ShowToast(answer->message);
  Call(cb, false, std::optional<CreditAndToolCooldown>(), false);
}

// ---- pictures

engine::Task APIHandler::TextureTask(std::string url, std::function<void(engine::TexturePtr)> done, PictureKind kind) {
  co_await EnsureInit();
  std::optional<engine::TexturePtr> picture;
  // Skipped when Init has made no client; picture then stays empty and ends up as a null texture
  // below.
  if (_apiClient) picture = co_await _apiClient->GetTexture(std::move(url), kind);
  // Runs on success and failure alike, with null standing for every kind of failure. done is not
  // tested first, so whoever starts this task must pass a callable one.
  done(picture ? *picture : nullptr);
}

engine::TaskHandle APIHandler::LoadCategoryImages(std::int32_t id, std::string url) {
  // A new attempt removes the mark of an earlier failure, so while it runs the id does not count
  // as failed.
  _failedCategoryImages.erase(id);
  return Start("LoadCategoryImages", TextureTask(std::move(url), [this, id](engine::TexturePtr picture) {
                 // try_emplace keeps the first picture stored for an id. If id 7 is loaded twice
                 // and the second download fails, the cached picture stays and 7 is not marked as
                 // failed; the mark goes only to an id with no picture at all.
                 if (picture) _categoryImages.try_emplace(id, std::move(picture));
                 else if (!_categoryImages.count(id)) _failedCategoryImages.insert(id);
               }));
}

engine::TaskHandle APIHandler::LoadSubCatIcons(std::int32_t id, std::string url) {
  engine::Console::log("Loading: " + std::to_string(id) + "   " + url);
  // Noted before the download starts, so TryGetClubIcons already reports the id as known while the
  // icon is on its way, and also if it never arrives. Loading an id twice adds it twice, which the
  // search there does not mind.
  _parentTagsWhichHaveIcons.push_back(id);
  return Start("LoadSubCatIcons", TextureTask(std::move(url), [this, id](engine::TexturePtr picture) {
                 if (picture) _subCatIcon.try_emplace(id, std::move(picture));
               }));
}

// Downloads already running are not stopped: they still store their picture or failure mark when
// they finish, after this has emptied everything.
void APIHandler::ClearImages() {
  _categoryImages.clear();
  _failedCategoryImages.clear();
  _subCatIcon.clear();
  _parentTagsWhichHaveIcons.clear();
}

// The result says whether an icon was asked for, not whether it is there. With id 4 still
// downloading it is true and *picture is null; with id 9 never requested it is false and *picture
// is null as well. *picture is overwritten either way, and a null pointer is allowed for callers
// who want only the result.
bool APIHandler::TryGetClubIcons(std::int32_t id, engine::TexturePtr* picture) const {
  engine::TexturePtr found;
  bool known = std::find(_parentTagsWhichHaveIcons.begin(), _parentTagsWhichHaveIcons.end(), id) !=
               _parentTagsWhichHaveIcons.end();
  if (known) {
    if (auto it = _subCatIcon.find(id); it != _subCatIcon.end()) found = it->second;
  }
  if (picture) *picture = std::move(found);
  return known;
}

engine::TaskHandle APIHandler::GetTextureFromUrl(ReplyOwner owner, std::string url,
                                                 Callback<engine::TexturePtr> textureCallback, PictureKind kind) {
  // Without a callback nobody would receive the picture, so nothing is started and the handle is
  // empty. The test also meets TextureTask's need for a callable done. Nothing is cached on this
  // route: each call sends its own request.
  if (!textureCallback) return {};
  return Start("GetTextureFromUrl", TextureTask(std::move(url), owner.Tie(std::move(textureCallback)), kind));
}

#undef VARNELO_ID
#undef VARNELO_GET
#undef VARNELO_POST
#undef VARNELO_PATCH

}  // namespace Varnelo::Network
