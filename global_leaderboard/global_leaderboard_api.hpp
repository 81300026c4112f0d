#pragma once
// The one REST operation of the global leaderboard: the next page for the filter's metric.
// It keeps a page counter per metric, which advances only after a successful answer, and lets
// one request run at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/component.hpp"
#include "global_leaderboard/global_leaderboard_data.hpp"
#include "network/api/api_client.hpp"
#include "network/api/serialization_option.hpp"
#include "core/records/api_response.hpp"

namespace Varnelo::GlobalLeaderboard {

class GlobalLeaderboardAPI : public engine::Component {
 public:
  using Answer = Network::APIResponse<GlobalLeaderboardPOJO>;
  using Callback = std::function<void(bool, const GlobalLeaderboardPOJO*)>;
  // Sends a GET to the address and reads the envelope; the REST client unless replaced.
  using Fetch = std::function<Network::Pending<Answer>(std::string url)>;

  static constexpr int kTimeOut = 30;
  static constexpr const char* kPath = "api/leaderboard";

  // Asks for the next page of the filter's metric. A parent tag replaces a sub-category in
  // the filter itself. False when a request is already out: then nothing is sent and the
  // callback is never called.
  bool GetGlobalLeaderboard(GlobalLeaderboardFilterData& filterData, Callback callback);
  void ClearPagesCount();

  bool IsApiCallInProgress() const { return _isApiCallInProgress; }
  std::int32_t tempPageNo() const { return _tempPageNo; }
  // The page the next request for this metric asks for.
  std::int32_t NextPage(MetricsType metric) const;
  const std::string& LastQuery() const { return _lastQuery; }

  void SetFetch(Fetch fetch) { _fetch = std::move(fetch); }

 protected:
  void on_disable() override;

 private:
  bool Initialize();
  engine::Task Request(std::string url, MetricsType metric, Callback callback);

  std::map<MetricsType, std::int32_t> metricsTypePageNo;
  std::int32_t _tempPageNo = 1;
  bool _isApiCallInProgress = false;
  bool _isInitialized = false;
  std::shared_ptr<const Network::JsonSerializationOption> _options;
  std::shared_ptr<Network::ApiClient> _client;
  Fetch _fetch;
  std::string _lastQuery;
};

}  // namespace Varnelo::GlobalLeaderboard
