#pragma once
// Monitoring: log lines handed over by the logger and diagnostics recorded by components become
// records, kept in memory in batches of ten; full batches are uploaded through the monitoring
// endpoint when the lobby starts and at game end. A batch the server refuses goes to the back
// of the queue and is tried again in the same upload, after the others.
//
// Records arrive from the main thread and, through the logger, from network threads; the
// record store is guarded by the logger's hand-off lock. Uploads run on the main thread.
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/singleton.hpp"
#include "engine/task.hpp"
#include "core/json/my_serializer.hpp"
#include "core/logger/error_types.hpp"
#include "core/event.hpp"

namespace Varnelo::Network {

// The record store: the batch being filled and the full batches waiting for upload, each
// record as its JSON text.
struct MonitoringData {
  std::optional<std::vector<std::string>> RecordData;
  std::optional<std::deque<std::vector<std::string>>> RecordDataQueue;
};

class Monitoring : public engine::SceneSingleton<Monitoring> {
 public:
  static constexpr std::string_view IsMonitoringDataAvailableKey = "_IS_MONOTORING_DATA_AVAILABLE_";
  static constexpr std::size_t kBatchSize = 10;
  // Pause between two batches of one upload, in seconds.
  static constexpr double kBatchInterval = 1.0;

  // From any thread.
  void Record(const std::string& lobbyId, ErrorTypes errorType, const JsonValue& errorData);
  // Starts an upload unless one runs.
  void PushRecords();
  bool IsPushing() const { return _pushRecordsRoutine.running(); }

  // A copy of the store (taken under the lock).
  MonitoringData Records() const;
  // The device part of every record's metaData, gathered on first use.
  JsonValue MetaData();

  // "internetReachability" from what the client has seen: an open socket or a REST answer
  // (ApiClient::LastAnswer: -1 none yet, 0 none came, 1 one came) means reachable, failures
  // alone mean not; with nothing seen yet, whether a network link other than loopback is up.
  static std::string_view InternetReachability(bool socketOpen, bool socketTried, int restAnswer, bool linkUp);

 protected:
  void singleton_awake() override;
  void singleton_destroy() override;
  void start() override;
  void update() override;

 private:
  void Subscribe();
  void RefreshPlace();
  engine::Task PushTask();

  std::shared_ptr<MonitoringData> _records = std::make_shared<MonitoringData>();
  JsonValue _metaData;  // guarded by the hand-off lock
  engine::TaskHandle _pushRecordsRoutine;
  Utils::Subscription _onRecord;
  std::thread::id _mainThread;
  // Where the player is, as last seen on the main thread; records from other threads use it.
  std::string _sceneName;
  std::string _screenName;
  std::string _reachability;
};

}  // namespace Varnelo::Network
