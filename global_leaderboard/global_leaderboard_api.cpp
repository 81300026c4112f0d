#include "global_leaderboard/global_leaderboard_api.hpp"

#include "core/logger/my_logger.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/toast.hpp"

namespace Varnelo::GlobalLeaderboard {

using Network::MyLogger;
using Utils::UniversalConstants;

namespace {
constexpr const char* kNoAnswerToast = "Something went wrong. (KRT-014)";

void ToastWhileExpanded(const std::string& message) {
  if (PanelPosition::currentUiPos == UiPos::TOP) Utils::Toast::Show(message);
}

// A plain call, never a conditional expression under co_await (g++ 12 destroys its
// temporaries twice).
Network::Pending<GlobalLeaderboardAPI::Answer> NoAnswer() {
  Network::Pending<GlobalLeaderboardAPI::Answer> none;
  none.complete(std::nullopt, "the REST client is not initialized");
  return none;
}
}  // namespace

void GlobalLeaderboardAPI::on_disable() {
  // Tasks stop with the component: a request cut off this way no longer counts as out.
  _isApiCallInProgress = false;
}

bool GlobalLeaderboardAPI::Initialize() {
  if (_isInitialized) return true;
  const auto& identity = UniversalConstants::UserIdentifier();
  if (!identity || !identity->token || identity->token->empty()) return false;
  metricsTypePageNo.clear();
  _options = std::make_shared<Network::JsonSerializationOption>(*identity);
  _isInitialized = true;
  return true;
}

std::int32_t GlobalLeaderboardAPI::NextPage(MetricsType metric) const {
  auto it = metricsTypePageNo.find(metric);
  return it == metricsTypePageNo.end() || it->second == 0 ? 1 : it->second;
}

void GlobalLeaderboardAPI::ClearPagesCount() {
  metricsTypePageNo.clear();
  _tempPageNo = 1;
}

bool GlobalLeaderboardAPI::GetGlobalLeaderboard(GlobalLeaderboardFilterData& filter, Callback callback) {
  const bool initialized = Initialize();
  if (_isApiCallInProgress) return false;
  _isApiCallInProgress = true;
  _tempPageNo = NextPage(filter.metrics);
  if (filter.parentTagId != -1) filter.subCategoryId = -1;
  _lastQuery = LeaderboardQuery(filter, _tempPageNo);
  MyLogger::Log("Global leaderboard query: " + _lastQuery, Network::ErrorTypes::API_CALL);
  std::string url;
  if (initialized) url = UniversalConstants::UserIdentifier()->gameReader.value_or("") + kPath + _lastQuery;
  start_task("GetGlobalLeaderboard", Request(std::move(url), filter.metrics, std::move(callback)));
  return true;
}

engine::Task GlobalLeaderboardAPI::Request(std::string url, MetricsType metric, Callback callback) {
  Network::Pending<Answer> pending;
  if (url.empty()) {
    pending = NoAnswer();
  } else if (_fetch) {
    pending = _fetch(url);
  } else {
    if (!_client) _client = std::make_shared<Network::ApiClient>(_options);
    pending = _client->Get<Answer>(url, kTimeOut);
  }
  std::optional<Answer> answer = co_await pending;
  // Cleared before the callback, so that the answer's handler may ask for the next page.
  _isApiCallInProgress = false;
  if (answer && answer->success) {
    // Counted before the callback, so that a filter change made there starts over for good.
    _tempPageNo += 1;
    metricsTypePageNo[metric] = _tempPageNo;
    if (callback) callback(true, &answer->data);
    co_return;
  }
  if (!answer) ToastWhileExpanded(kNoAnswerToast);
  else if (answer->display) ToastWhileExpanded(answer->message);
  if (callback) callback(false, nullptr);
}

}  // namespace Varnelo::GlobalLeaderboard
