/*
 * Keeps one WebSocket link to the game server alive and carries messages between it and the rest
 * of the client. Connect sets the attempt flag and starts a task that waits for the user values,
 * renews the client if the address changed and opens the link; OnOpen or OnClose clears the flag.
 * Outgoing messages pass from SendEvent to Send, while incoming ones are decoded on the
 * transport's thread and raised on the hub through the Dispatcher. The two threads meet in the
 * Shared state, which handlers reach by weak pointer, and queued work tests its owner before
 * touching the component. The per-frame update drives the silence check and the clock measurement.
 */
#include "network/socket/socket_wrapper.hpp"

#include <cstdio>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/console.hpp"
#include "engine/dispatcher.hpp"
#include "engine/engine.hpp"
#include "core/logger/my_logger.hpp"
#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "core/ui/loading_indicator.hpp"

namespace Varnelo::Network {

using Utils::GameEvents;
using Utils::LoadingIndicatorLogo;
using Utils::UniversalConstants;
namespace LoadingReason = Utils::LoadingReason;

namespace {

// Empty when there is no identity yet or it names no address; EnsureClient then builds a client
// for the empty address and replaces it once the identity has one.
std::string CurrentSocketUrl() {
  const auto& identity = UniversalConstants::UserIdentifier();
  return identity && identity->socketURL ? *identity->socketURL : std::string();
}

bool UserValuesReady() {
  const auto* constants = UniversalConstants::Instance();
  return constants && constants->IsUservaluesUpdated;
}

}  // namespace

engine::WebSocketOptions& SocketWrapper::TransportOptions() {
  // Built on the first call and handed out by reference, so changes made by a caller last;
  // EnsureClient reads them when it makes a client.
  static engine::WebSocketOptions options = [] {
    engine::WebSocketOptions o;
    o.connect_timeout = std::chrono::seconds(10);
    o.idle_timeout = std::chrono::seconds(30);
    o.pong_timeout = std::chrono::seconds(10);
    return o;
  }();
  return options;
}

void SocketWrapper::singleton_awake() {
  if (is_duplicate()) return;
  // Until this is set, and for a duplicate, actions queued by the transport find no owner and do
  // nothing.
  _shared->owner = this;
}

void SocketWrapper::start() {
  if (is_duplicate()) return;
  EnsureClient();
  Connect();
}

void SocketWrapper::singleton_destroy() {
  if (is_duplicate()) return;
  // Cleared first, so that main-thread actions still waiting in the Dispatcher drop out instead of
  // reaching a component that is going away.
  _shared->owner = nullptr;
  {
    // The lock has to be released before the client is reset below: OnOpen and OnClose take it on
    // the transport's thread, and joining that thread while holding it could wait forever.
    std::lock_guard guard(_shared->senderLock);
    _shared->sender.Reset();
  }
  // Joins the transport's thread: no handler runs after this.
  _wsClient.reset();
}

double SocketWrapper::Now() const { return engine().time().realtime_since_startup; }

void SocketWrapper::EnsureClient() {
  std::string url = CurrentSocketUrl();
  // A client for the same address is kept even when its link is closed, as it can connect again.
  if (_wsClient && _wsClient->Url() == url) return;
  if (_wsClient && _wsClient->IsAlive()) return;  // keep an open link; the new address is used after it closes
  // The old client goes before the address is written, because its handlers read the shared
  // address without a lock and resetting it ends their thread.
  _wsClient.reset();
  _shared->url = url;
  engine::WebSocketHandlers handlers;
  // The handlers hold the shared state, never the component.
  std::weak_ptr<Shared> weak = _shared;
  handlers.on_open = [weak] {
    if (auto s = weak.lock()) OnOpen(s);
  };
  handlers.on_message = [weak](const std::string& text) {
    if (auto s = weak.lock()) OnMessage(s, text);
  };
  handlers.on_error = [weak](const std::string& error) {
    if (auto s = weak.lock()) OnError(s, error);
  };
  handlers.on_close = [weak](int code, const std::string& reason) {
    if (auto s = weak.lock()) OnClose(s, code, reason);
  };
  handlers.on_round_trip = [weak](std::chrono::microseconds rtt) {
    // The time keeper is used on the main thread, so the measurement is queued there. It is passed
    // on in seconds: 42000 microseconds become 0.042.
    engine::Dispatcher::RunOnMainThread([weak, rtt] {
      auto s = weak.lock();
      if (!s || !s->owner) return;
      if (auto* keeper = Utils::ServerTimeKeeper::Instance())
        keeper->AddRoundTrip(std::chrono::duration<double>(rtt).count());
    });
  };
  _wsClient = std::make_unique<WsClient>(std::move(url), std::move(handlers), TransportOptions());
}

void SocketWrapper::Connect() {
  // The flag stays set from here until the link opens or closes, so repeated calls in between
  // start nothing. Testing and setting it in two steps is enough because Connect runs on the main
  // thread alone and the transport's thread just clears it.
  if (_shared->attempting.load()) return;
  _shared->attempting = true;
  MyLogger::Log("Attempting Socket Connection", ErrorTypes::SOCKET);
  _connectionTaskHandle.stop();
  _connectionTaskHandle = start_task("Connection", ConnectionTask());
}

engine::Task SocketWrapper::ConnectionTask() {
  co_await engine::next_frame();
  // The session's address and token are read after this wait, not before it. The message is shown
  // again each frame while the values are missing.
  while (!UserValuesReady()) {
    LoadingIndicatorLogo::Show(LoadingMessage, LoadingReason::SocketConnection);
    co_await engine::next_frame();
  }
  LoadingIndicatorLogo::Hide(LoadingReason::SocketConnection);
  // The address may have changed while the task waited, so the client made in start is checked
  // again.
  EnsureClient();
  if (_wsClient->IsAlive()) {
    LoadingIndicatorLogo::Hide(LoadingReason::SocketConnection);
    engine::Console::log("No WebSocket Client to Connect");
    co_return;
  }
  engine::Console::log("_wsClient.IsAlive False");
  LoadingIndicatorLogo::Show(ConnectingMessage, LoadingReason::SocketConnection);
  // The server ties the connection to a member by the session token of the upgrade request.
  WsClient::Headers headers;
  // Without a token the header is left out altogether, not sent empty.
  if (std::string token = UniversalConstants::CurrentToken(); !token.empty()) headers.emplace_back("token", std::move(token));
  if (!_wsClient->Connect(std::move(headers))) {
    // The previous connection is still closing; its close ends this attempt too.
    MyLogger::LogWarning("Socket still busy with the previous connection", ErrorTypes::SOCKET);
  }
}

void SocketWrapper::update() {
  if (is_duplicate()) return;
  // Both times start at the lowest double, so the first update finds both checks due. After that,
  // an exchange at 100 s makes the next ping due at 115 s with the default interval.
  if (Now() - _timeAtLastExchange >= _timeBetweenPings) SendPing();
  if (Now() - _timeAtLastRoundTrip >= kTimeBetweenRoundTrips) MeasureRoundTrip();
}

void SocketWrapper::MeasureRoundTrip() {
  // Returns without noting the time, so the first update after the link opens measures at once.
  if (!_wsClient || !_wsClient->IsAlive()) return;
  _timeAtLastRoundTrip = Now();
  // A payload of its own, so its pong is told apart from the silence rule's.
  _wsClient->Ping("rtt", [](bool) {});
  // And the clock exchange: our send time, echoed with the server's time, times the link and
  // the server clock together.
  if (_shared->exchangesAsked.load() == 0 || _shared->exchangeAnswered.load()) {
    ++_shared->exchangesAsked;
    // Steady-clock microseconds, the same clock and unit TakeExchange uses on arrival; the echoed
    // value can be subtracted directly only while both sides agree.
    const auto sent =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // With both numbers at their widest, 20 characters each, the text takes 129 characters plus
    // the terminator, so it fits.
    char text[200];
    std::snprintf(
        text, sizeof text,
        R"({"data":{"playerId":%llu,"clientTime":%lld},"metaData":null,"eventName":"SERVER_TIME","code":200})",
        static_cast<unsigned long long>(UniversalConstants::PlayerId()), static_cast<long long>(sent));
    // Sent on the client directly, not through Send, which would log it each second and count it
    // as an exchange, putting off the ping of the silence check.
    _wsClient->Send(text);
  }
}

bool SocketWrapper::TakeExchange(const std::shared_ptr<Shared>& shared, const std::string& text,
                                 std::chrono::steady_clock::time_point arrived) {
  // A cheap search first, so that ordinary messages are not parsed here as well as in
  // DecodeIncoming. It matches the spelling without spaces; the parse below then confirms that the
  // name stands at the top level and not in a nested object.
  if (text.find(R"("eventName":"SERVER_TIME")") == std::string::npos) return false;
  const auto env = nlohmann::json::parse(text, nullptr, false);
  if (!env.is_object() || !env.contains("eventName") || env["eventName"] != "SERVER_TIME") return false;
  const auto& data = env.contains("data") ? env["data"] : nlohmann::json();
  // Only whole numbers are accepted; a missing key, a string or a fraction gives no value.
  const auto field = [&](const char* key) -> std::optional<std::int64_t> {
    if (!data.is_object() || !data.contains(key) || !data[key].is_number_integer()) return std::nullopt;
    return data[key].get<std::int64_t>();
  };
  const auto sent = field("clientTime"), server = field("currentServertime");
  if (!sent || !server) return true;  // ours, but unusable: dropped
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(arrived.time_since_epoch()).count();
  // Microseconds to seconds: sent at 5000000 and arrived at 5042000 gives 0.042.
  const double roundTrip = static_cast<double>(now - *sent) / 1e6;
  shared->exchangeAnswered = true;
  std::weak_ptr<Shared> weak = shared;
  engine::Dispatcher::RunOnMainThread([weak, arrived, roundTrip, serverMs = *server] {
    auto s = weak.lock();
    if (!s || !s->owner) return;
    const auto& engine = s->owner->engine();
    // Age of the answer less the part of this frame already gone: arrived 0.030 s ago in a frame
    // begun 0.010 s ago gives 0.020. It turns negative when the answer came after the frame began.
    // The scope object has to live until AddExchange returns.
    const double sinceFrameStart = engine.clock().now() - engine.frame_clock_time();
    Utils::ServerTimeKeeper::ArrivalScope arrival(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - arrived).count() - sinceFrameStart);
    if (auto* keeper = Utils::ServerTimeKeeper::Instance()) keeper->AddExchange(serverMs, roundTrip);
  });
  return true;
}

std::string SocketWrapper::StateName() const {
  if (!_wsClient) return "closed";
  switch (_wsClient->WS().state()) {
    case engine::WebSocketClient::State::Open: return "open";
    case engine::WebSocketClient::State::Connecting: return "connecting";
    case engine::WebSocketClient::State::Closing: return "closing";
    case engine::WebSocketClient::State::Closed: break;
  }
  // A closed client with an attempt under way, such as one still waiting for the user values,
  // reads as "connecting".
  return _shared->attempting.load() ? "connecting" : "closed";
}

void SocketWrapper::SendPing() {
  const bool open = _wsClient && _wsClient->IsAlive();
  // No link and no attempt: a ping would be pointless, so a connection is scheduled instead. While
  // an attempt runs, the code below notes the time, which spaces the checks out again.
  if (!open && !_shared->attempting.load()) {
    // Left as it is, so the check repeats every frame until the attempt starts.
    if (!_connectLaterHandle) _connectLaterHandle = start_task("ConnectLater", ConnectLater(kReconnectDelay, false));
    return;
  }
  _timeAtLastExchange = Now();
  if (!_wsClient) return;
  _wsClient->Ping({}, [](bool pong) {
    if (!pong) MyLogger::LogWarning("Ping got no answer", ErrorTypes::SOCKET);
  });
}

engine::Task SocketWrapper::ConnectLater(double delay, bool reconnecting) {
  // Waits in real time, so a paused or slowed game clock does not hold the connection back.
  co_await engine::real_seconds(delay);
  if (reconnecting) {
    AttemptReconnection();
  } else {
    Connect();
  }
}

void SocketWrapper::AttemptReconnection() {
  // Index 0 is not kept among the reasons: the panel stays until a release finds none left.
  LoadingIndicatorLogo::Show(ReconnectingMessage, LoadingReason::Reconnecting);
  // Counted before Connect decides, so a reconnection that finds an attempt already under way is
  // counted too.
  ++_reconnections;
  Connect();
}

void SocketWrapper::Send(const SocketMessageEvent& message) {
  if (_wsClient && _wsClient->IsAlive()) {
    std::string text = MySerializer::Serialize(message);
    // Logged before the send, because the text is moved into the client.
    MyLogger::Log("Sending to server: " + text, ErrorTypes::SOCKET_EVENT);
    _wsClient->Send(std::move(text));
    _timeAtLastExchange = Now();
    return;
  }
  // The message is not kept for later: this starts a connection, and the caller has to send again
  // once it is open.
  if (!_shared->attempting.load()) Connect();
  MyLogger::Log("Unable to send to socket endpoint! Not Connected!", ErrorTypes::SOCKET);
}

void SocketWrapper::Disconnect() {
  if (_wsClient && _wsClient->IsAlive()) {
    _wsClient->Disconnect();
  } else {
    engine::Console::log("No WebSocket Client present or Alive");
  }
}

// ---- the transport's thread

void SocketWrapper::OnOpen(const std::shared_ptr<Shared>& shared) {
  shared->attempting = false;
  // The clock question starts over with each connection, as nothing is known yet about whether
  // this server answers it.
  shared->exchangesAsked = 0;
  shared->exchangeAnswered = false;
  engine::Console::log("Connected to " + shared->url);
  {
    std::weak_ptr<Shared> weak = shared;
    // The subscription is also reset on the main thread when the component goes, hence the lock.
    // Assigning replaces an earlier subscription.
    std::lock_guard guard(shared->senderLock);
    shared->sender = SendEvent.Add([weak](const SocketMessageEvent& message) {
      if (auto s = weak.lock(); s && s->owner) s->owner->Send(message);
    });
  }
  std::weak_ptr<Shared> weak = shared;
  engine::Dispatcher::RunOnMainThread([weak] {
    auto s = weak.lock();
    if (!s || !s->owner) return;
    if (auto* hub = GameEvents::Current()) hub->SocketConnectionOpen();
  });
  // No-delay is switched on by the transport as soon as the TCP link is up.
}

void SocketWrapper::OnMessage(const std::shared_ptr<Shared>& shared, const std::string& text) {
  // Taken before any parsing or logging, so that their cost does not count as travel time.
  const auto arrived = std::chrono::steady_clock::now();
  try {
    // Clock answers end here: they are neither logged nor raised on the hub.
    if (TakeExchange(shared, text, arrived)) return;
    MyLogger::Log("Message Received from " + shared->url + ", Data : " + text, ErrorTypes::SOCKET_EVENT);
    IncomingMessage in = DecodeIncoming(text);
    switch (in.status) {
      case IncomingStatus::Raise:
        break;
      case IncomingStatus::NotEnvelope:
        MyLogger::LogError(in.error + " Data: " + text, ErrorTypes::SOCKET_EVENT);
        return;
      case IncomingStatus::NoData:
        MyLogger::LogWarning("Socket message without data dropped: " + text, ErrorTypes::SOCKET_EVENT);
        return;
      case IncomingStatus::Dropped:
        return;
    }
    std::weak_ptr<Shared> weak = shared;
    // Only the data is moved out of the decoded message; the kind is copied, so it can still be
    // read below to choose the queue. The closure runs later on the main thread, outside this try
    // block.
    auto raise = [weak, arrived, kind = in.kind, data = std::move(in.data)] {
      auto s = weak.lock();
      if (!s || !s->owner) return;
      // A server time it carries is dated when it came, not when this frame got to it: the
      // real time since it came, less the part of this frame already gone.
      const auto& engine = s->owner->engine();
      const double sinceFrameStart = engine.clock().now() - engine.frame_clock_time();
      Utils::ServerTimeKeeper::ArrivalScope arrival(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - arrived).count() - sinceFrameStart);
      if (auto* hub = GameEvents::Current()) hub->SocketEventReceived(kind, data);
    };
    if (IsLateFrameEvent(in.kind)) {
      engine::Dispatcher::RunOnLateUpdate(std::move(raise));
    } else {
      engine::Dispatcher::RunOnMainThread(std::move(raise));
    }
  } catch (const std::exception& e) {
    MyLogger::LogError(std::string(e.what()) + " Data: " + text + " | socket message handler", ErrorTypes::SOCKET_EVENT);
  }
}

void SocketWrapper::OnError(const std::shared_ptr<Shared>& shared, const std::string& error) {
  MyLogger::LogWarning("Socket error: " + error, ErrorTypes::SOCKET);
  std::weak_ptr<Shared> weak = shared;
  // Brings the link check forward instead of waiting for the ping interval: with the link down and
  // no attempt running, SendPing schedules a connection.
  engine::Dispatcher::RunOnMainThread([weak] {
    if (auto s = weak.lock(); s && s->owner) s->owner->SendPing();
  });
}

void SocketWrapper::OnClose(const std::shared_ptr<Shared>& shared, int code, const std::string& reason) {
  // A failed attempt ends here as well as an open link; with the flag left set, Connect would
  // refuse every later attempt.
  shared->attempting = false;
  const bool clean = code != engine::WebSocketClient::kAbnormalClosure;
  engine::Console::log("Closed Connection from " + shared->url + ", Code: " + std::to_string(code) + ", Reason: " +
                       reason + ", WasClean: " + (clean ? "True" : "False") + ",  EventArgs: " + std::to_string(code));
  {
    // From here until the next OnOpen, messages handed to SendEvent find no sender.
    std::lock_guard guard(shared->senderLock);
    shared->sender.Reset();
  }
  // These two codes reconnect after kReconnectDelay. After any other code, the link stays down
  // until a ping check falls due or a component calls Connect; that way shows no reconnecting
  // panel and is not counted.
  if (code == engine::WebSocketClient::kAbnormalClosure || code == engine::WebSocketClient::kProtocolError) {
    std::weak_ptr<Shared> weak = shared;
    engine::Dispatcher::RunOnMainThread([weak] {
      auto s = weak.lock();
      if (!s || !s->owner) return;
      SocketWrapper* self = s->owner;
      self->start_task("Reconnect", self->ConnectLater(kReconnectDelay, true));
    });
  }
}

}  // namespace Varnelo::Network
