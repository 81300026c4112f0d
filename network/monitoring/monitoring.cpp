/*
 * Turns each reported event into a JSON text and moves it through two stages, the batch being
 * filled and the queue of full batches, from which a task uploads. The hub's event leads to
 * Record, which stamps the payload with device facts and the player's place; PushRecords starts
 * the task that empties the queue. RefreshPlace copies scene, screen and reachability on the main
 * thread so that records made on other threads can use them. The store and those copies are
 * guarded by the hand-off lock, which is recursive because Record holds it while calling MetaData.
 * The store is shared with the upload callbacks, so it can outlive the component.
 */
#include "network/monitoring/monitoring.hpp"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "engine/console.hpp"
#include "engine/engine.hpp"
#include "engine/platform/device.hpp"
#include "network/api/api_client.hpp"
#include "network/api/api_handler.hpp"
#include "network/socket/socket_wrapper.hpp"
#include "core/logger/monitoring_handoff.hpp"
#include "core/records/monitoring_records.hpp"
#include "session/game_events.hpp"
#include "session/game_types.hpp"
#include "session/preferences.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo::Network {
namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// The first "cpu MHz" line of /proc/cpuinfo, 0 when there is none.
std::int32_t ProcessorFrequency() {
  // A line such as "cpu MHz : 2400.5" gives 2400, as the cast drops the fraction. A matching line
  // without a colon or a readable number ends the search with 0; later processors are not tried.
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("cpu MHz", 0) != 0) continue;
    auto colon = line.find(':');
    if (colon == std::string::npos) break;
    try {
      return static_cast<std::int32_t>(std::stod(line.substr(colon + 1)));
    } catch (const std::exception&) {
      break;
    }
  }
  return 0;
}

// Long texts in a record's payload are cut as log lines are: a caller's payload may carry a body.
void ClipStrings(JsonValue& value) {
  // An explicit stack replaces recursion, so deep nesting cannot exhaust the call stack. The
  // stored pointers stay valid because the walk changes the text of strings and adds or removes no
  // element. Object keys are left at full length.
  std::vector<JsonValue*> pending{&value};
  while (!pending.empty()) {
    JsonValue* v = pending.back();
    pending.pop_back();
    if (v->is_string()) {
      auto& text = v->get_ref<std::string&>();
      if (text.size() > engine::Console::kLineLimit) text = engine::Console::clip(text);
    } else if (v->is_structured()) {
      for (auto& child : *v) pending.push_back(&child);
    }
  }
}

// A network interface other than loopback reports its link up; looked at once a run.
bool NetworkLinkUp() {
  static const bool up = [] {
    std::error_code ec;
    // With the error code passed in, a directory that cannot be opened gives an empty walk and so
    // false, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) {
      if (entry.path().filename() == "lo") continue;
      std::ifstream in(entry.path() / "operstate");
      std::string state;
      // Some drivers report "unknown" although the link works, so it counts as up.
      if (in >> state && (state == "up" || state == "unknown")) return true;
    }
    return false;
  }();
  return up;
}

void StoreFlag(int value) { Utils::Preferences::Get().set_int(Monitoring::IsMonitoringDataAvailableKey, value); }

}  // namespace

void Monitoring::singleton_awake() {
  // Record compares against this id to decide whether it may refresh the place itself, so awake
  // has to run on the main thread.
  _mainThread = std::this_thread::get_id();
  if (is_duplicate()) return;
  // Done before subscribing, so the first record from another thread already finds a place to
  // report.
  RefreshPlace();
  Subscribe();
}

void Monitoring::start() {
  // The hub may be created after this component in the same scene.
  if (!is_duplicate() && !_onRecord.Active()) Subscribe();
}

void Monitoring::Subscribe() {
  auto* hub = Utils::GameEvents::Current();
  if (!hub) return;
  // The handler captures the bare component, so the subscription has to be reset before the
  // component goes; singleton_destroy does that. Record runs on whichever thread raises the event.
  _onRecord = hub->OnRecordLogForUpload.Add(
      [this](const std::string& lobbyId, ErrorTypes type, const JsonValue& data) { Record(lobbyId, type, data); });
}

void Monitoring::singleton_destroy() {
  // The logger raises its hand-off holding this lock, so no record is half-way in once we have it.
  Guard guard(MonitoringHandOff::Lock());
  _onRecord.Reset();
}

void Monitoring::update() { RefreshPlace(); }

void Monitoring::RefreshPlace() {
  // Everything is gathered before the lock is taken, which is then held just for the three moves,
  // so logging threads are not kept waiting by the look at the network.
  std::string scene = engine().active_scene_name();
  std::string screen(Utils::ScreensName(Utils::UniversalConstants::CurrentScreen));
  const auto* socket = SocketWrapper::Instance();
  const int rest = ApiClient::LastAnswer();
  const bool socketOpen = socket && socket->IsConnected();
  const bool socketTried = socket && socket->HasClient();
  // The link is looked at only while nothing has been exchanged yet.
  const bool linkUp = !socketOpen && !socketTried && rest < 0 && NetworkLinkUp();
  std::string reachability(InternetReachability(socketOpen, socketTried, rest, linkUp));
  Guard guard(MonitoringHandOff::Lock());
  _sceneName = std::move(scene);
  _screenName = std::move(screen);
  _reachability = std::move(reachability);
}

std::string_view Monitoring::InternetReachability(bool socketOpen, bool socketTried, int restAnswer, bool linkUp) {
  constexpr std::string_view kReachable = "ReachableViaLocalAreaNetwork";
  constexpr std::string_view kNot = "NotReachable";
  // Success on either channel outweighs failure on the other: a client whose socket is closed but
  // whose last REST answer is 1 is reachable. With the socket tried and REST at -1 the second test
  // answers NotReachable, whatever linkUp says.
  if (socketOpen || restAnswer == 1) return kReachable;
  if (socketTried || restAnswer == 0) return kNot;
  return linkUp ? kReachable : kNot;
}

JsonValue Monitoring::MetaData() {
  Guard guard(MonitoringHandOff::Lock());
  // The device facts are gathered once and kept; version and reachability below are set anew on
  // later calls because they change during a run.
  if (_metaData.is_null()) {
    const engine::PlatformDescription platform = engine::Device::platform();
    JsonValue m = JsonValue::object();
    m["operatingSystem"] = engine::Device::operating_system();
    m["deviceType"] = platform.device_type;
    m["deviceModel"] = engine::Device::model();
    m["deviceName"] = engine::Device::name();
    m["graphicsDeviceName"] = platform.graphics_device_name;
    m["graphicsDeviceType"] = platform.graphics_device_type;
    m["graphicsDeviceVersion"] = platform.graphics_device_version;
    m["processorType"] = engine::Device::processor_type();
    m["processorFrequency"] = ProcessorFrequency();
    m["installerName"] = platform.installer_name;
    m["installMode"] = platform.install_mode;
    m["vNo"] = JsonValue();
    m["internetReachability"] = _reachability.empty() ? "NotReachable" : _reachability;
    _metaData = std::move(m);
  }
  // Monitoring is there from the first scene, before the session record names the version.
  const auto& identity = Utils::UniversalConstants::UserIdentifier();
  _metaData["vNo"] = identity && identity->vNo ? JsonValue(*identity->vNo) : JsonValue();
  if (!_reachability.empty()) _metaData["internetReachability"] = _reachability;
  return _metaData;
}

void Monitoring::Record(const std::string& lobbyId, ErrorTypes errorType, const JsonValue& errorData) {
  try {
    // RefreshPlace reads engine state that belongs to the main thread, so a record from another
    // thread takes the place of the last refresh instead.
    if (std::this_thread::get_id() == _mainThread) RefreshPlace();
    Guard guard(MonitoringHandOff::Lock());
    MonitoringEvent event;
    event.lobbyId = lobbyId;
    event.playerId = Utils::UniversalConstants::PlayerId();
    event.type = std::string(ErrorTypesName(errorType));
    event.rawData = errorData;
    ClipStrings(event.rawData);
    // Called for its effect on _metaData; the returned copy is not needed, as the lock is still
    // held when the member is read below.
    MetaData();
    _metaData["scene"] = _sceneName;
    _metaData["screen"] = _screenName;
    event.metaData = _metaData;

    auto& store = *_records;
    if (!store.RecordData) store.RecordData.emplace();
    if (!store.RecordDataQueue) store.RecordDataQueue.emplace();
    // The full batch moves on when the next record arrives, not when it fills: the tenth record
    // stays here, and the eleventh queues those ten and starts a new batch of one. Until then an
    // upload does not see them.
    if (store.RecordData->size() >= kBatchSize) {
      store.RecordDataQueue->push_back(std::move(*store.RecordData));
      store.RecordData.emplace();
    }
    // The text is taken now: the logger reuses its payload map for the next line.
    store.RecordData->push_back(MySerializer::Serialize(event));
    StoreFlag(1);
  } catch (const std::exception& ex) {
    // Goes straight to the console, since a line sent through the logger could come back here as
    // another record.
    engine::Console::error(std::string("Monitoring record failed: ") + ex.what());
  }
}

MonitoringData Monitoring::Records() const {
  Guard guard(MonitoringHandOff::Lock());
  return *_records;
}

void Monitoring::PushRecords() {
  if (_pushRecordsRoutine.running()) return;
  _pushRecordsRoutine = start_task("PushRecords", PushTask());
}

engine::Task Monitoring::PushTask() {
  // A shared hold on the store for the life of the task, also passed to each upload's callback.
  auto records = _records;
  {
    Guard guard(MonitoringHandOff::Lock());
    // The loop below dereferences the queue without a test, so it has to exist even when no batch
    // was ever filled.
    if (!records->RecordDataQueue) records->RecordDataQueue.emplace();
    engine::Console::log("IsMonitoringDataAvailableKey: " +
                         std::to_string(Utils::Preferences::Get().get_int(IsMonitoringDataAvailableKey)) +
                         "  ||  _records.RecordDataQueue.Count: " + std::to_string(records->RecordDataQueue->size()));
  }
  for (;;) {
    std::vector<std::string> batch;
    {
      // The lock covers the taking of one batch and is released before the upload and the pause,
      // so other threads can go on recording meanwhile.
      Guard guard(MonitoringHandOff::Lock());
      if (records->RecordDataQueue->empty()) break;
      batch = std::move(records->RecordDataQueue->front());
      records->RecordDataQueue->pop_front();
    }
    auto* api = APIHandler::Instance();
    if (!api) {
      // Nowhere to send it: keep the batch for a later upload.
      Guard guard(MonitoringHandOff::Lock());
      // Back to the front, which keeps the order of the batches. Returning here leaves the stored
      // flag as it was.
      records->RecordDataQueue->push_front(std::move(batch));
      engine::Console::warning("Monitoring: no REST handler, records kept");
      co_return;
    }
    // The store is shared with the callback, which may run after this component is gone.
    api->PushMonitoringData(batch, [records, batch](bool ok) mutable {
      if (ok) {
        engine::Console::log("Data Pushed");
        return;
      }
      engine::Console::log("Data Pushed Fail Log Resave in last");
      // The answer comes after the task has released the lock, so the callback takes it for
      // itself. With A and B queued, a refused A goes behind B.
      Guard guard(MonitoringHandOff::Lock());
      if (!records->RecordDataQueue) records->RecordDataQueue.emplace();
      records->RecordDataQueue->push_back(std::move(batch));
    });
    // A refusal that arrives during this pause puts its batch back before the next look at the
    // queue, so this upload takes it up again. One that arrives after the loop has ended leaves
    // the batch for the next PushRecords.
    co_await engine::seconds(kBatchInterval);
  }
  StoreFlag(0);
}

}  // namespace Varnelo::Network
