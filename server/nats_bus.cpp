/*
 * Carries publishes, requests and subscriptions over one NATS connection. A request is filed under
 * a fresh id and published with that id ending its reply subject; the reply handler reads the id
 * back and hands the answer to the waiting completion. A sweeper thread wakes about every 50 ms to
 * expire late requests and resend those that found no responder. mu_ guards the pending requests,
 * the subscription list and the closed flag, and completions run with it released. connect must
 * succeed before the bus is used, and close stops the sweeper before it takes the connection down.
 */
#include <nats/nats.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "server/bus.hpp"

namespace varnelo::server {

std::optional<std::string> Bus::request_wait(const std::string& subject, const std::string& payload,
                                             std::int64_t timeout_ms) {
  // Shared, because the callback may outlive this scope on another thread while it finishes
  // set_value.
  auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
  auto result = answer->get_future();
  request(subject, payload, timeout_ms, [answer](std::optional<std::string> reply) { answer->set_value(std::move(reply)); });
  // Blocks until the callback runs. Waiting here from inside a request's completion would hold up
  // the thread that delivers replies or expires requests.
  return result.get();
}

namespace {

std::string text_of(natsStatus s) { return natsStatus_GetText(s); }

// One connection; requests share one inbox subscription and are told apart by the last token
// of their reply subject, so a request costs a publish, not a subscription of its own.
class NatsBus final : public Bus {
public:
  ~NatsBus() override {
    close();
    if (nc_) natsConnection_Destroy(nc_);
  }

  std::string connect(const std::string& url, const std::string& name) {
    auto& servers = split(url);
    natsOptions* opts = nullptr;
    // Each step runs only while s is still OK, so the first failure is the one reported, and the
    // options are freed on either path.
    natsStatus s = natsOptions_Create(&opts);
    if (s == NATS_OK) s = natsOptions_SetServers(opts, servers.data(), static_cast<int>(servers.size()));
    if (s == NATS_OK) s = natsOptions_SetName(opts, name.c_str());
    // A negative limit means the client never gives up reconnecting; it waits 250 ms between
    // tries.
    if (s == NATS_OK) s = natsOptions_SetMaxReconnect(opts, -1);
    if (s == NATS_OK) s = natsOptions_SetReconnectWait(opts, 250);
    // A question for 10,000 players is one message; a slow moment must not drop it.
    if (s == NATS_OK) s = natsOptions_SetMaxPendingMsgs(opts, 1'000'000);
    if (s == NATS_OK) s = natsConnection_Connect(&nc_, opts);
    natsOptions_Destroy(opts);
    if (s != NATS_OK) return "cannot reach NATS: " + text_of(s);
    natsInbox* inbox = nullptr;
    natsInbox_Create(&inbox);
    inbox_ = reinterpret_cast<const char*>(inbox);
    natsInbox_Destroy(inbox);
    // The wildcard matches exactly one token: with an inbox X, the subscription X.* catches X.17,
    // the reply to request 17.
    s = natsConnection_Subscribe(&reply_sub_, nc_, (inbox_ + ".*").c_str(), &NatsBus::on_reply, this);
    if (s != NATS_OK) return "cannot subscribe on NATS: " + text_of(s);
    // Negative limits lift the caps on queued messages and bytes; with a cap, replies would be
    // dropped when this side falls behind.
    natsSubscription_SetPendingLimits(reply_sub_, -1, -1);
    // Started last, so a connect that fails earlier leaves no thread behind.
    sweeper_ = std::thread([this] { sweep(); });
    return {};
  }

  void publish(const std::string& subject, const std::string& payload) override {
    natsConnection_Publish(nc_, subject.c_str(), payload.data(), static_cast<int>(payload.size()));
  }

  void request(const std::string& subject, const std::string& payload, std::int64_t timeout_ms, Answer done) override {
    std::uint64_t id;
    {
      std::lock_guard lock(mu_);
      // Filed before it is published, since the reply can arrive on another thread before send
      // returns. Ids start at 1, so 0, which strtoull gives for a token that is no number, matches
      // no request.
      id = ++next_id_;
      pending_[id] = {std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms), {}, subject, payload,
                      std::move(done)};
    }
    send(id, subject, payload);
  }

  void subscribe(const std::string& subject, const std::string& queue, Handler handler) override {
    // NATS keeps the raw address as its closure, so the Sub lives on the heap, where moving the
    // pointer into subs_ does not move it. Its bus and handler are set before subscribing because
    // a message may arrive at once.
    auto holder = std::make_unique<Sub>();
    holder->bus = this;
    holder->handler = std::move(handler);
    natsSubscription* sub = nullptr;
    // Within a queue group NATS gives each message to one member; without a queue name every
    // subscriber gets it.
    const natsStatus s =
        queue.empty() ? natsConnection_Subscribe(&sub, nc_, subject.c_str(), &NatsBus::on_message, holder.get())
                      : natsConnection_QueueSubscribe(&sub, nc_, subject.c_str(), queue.c_str(), &NatsBus::on_message,
                                                      holder.get());
    if (s != NATS_OK) throw std::runtime_error("cannot subscribe to " + subject + " on NATS: " + text_of(s));
    natsSubscription_SetPendingLimits(sub, -1, -1);
    holder->sub = sub;
    std::lock_guard lock(mu_);
    subs_.push_back(std::move(holder));
  }

  void close() override {
    {
      std::lock_guard lock(mu_);
      // Makes a repeated call do nothing, as when the destructor follows an explicit close.
      if (closed_) return;
      closed_ = true;
      wake_.notify_all();
    }
    // Joined without holding mu_, which the sweeper must take again to see closed_ and leave its
    // loop.
    if (sweeper_.joinable()) sweeper_.join();
    std::vector<std::unique_ptr<Sub>> subs;
    {
      std::lock_guard lock(mu_);
      subs.swap(subs_);
    }
    for (auto& s : subs) {
      natsSubscription_Unsubscribe(s->sub);
      natsSubscription_Destroy(s->sub);
    }
    if (reply_sub_) {
      natsSubscription_Unsubscribe(reply_sub_);
      natsSubscription_Destroy(reply_sub_);
      reply_sub_ = nullptr;
    }
    if (nc_) natsConnection_Close(nc_);
    // Whatever still waits hears that no answer comes.
    std::map<std::uint64_t, Pending> left;
    {
      std::lock_guard lock(mu_);
      left.swap(pending_);
    }
    for (auto& [id, p] : left) p.done(std::nullopt);
  }

private:
  struct Sub {
    NatsBus* bus = nullptr;
    Handler handler;
    natsSubscription* sub = nullptr;
  };
  // The subject and payload are kept so that sweep can send the request again. A retry does not
  // move until, so the caller's timeout covers all attempts together.
  struct Pending {
    std::chrono::steady_clock::time_point until;
    std::optional<std::chrono::steady_clock::time_point> retry_at;
    std::string subject, payload;
    Answer done;
  };

  // Must be called without mu_ held: a failed publish goes straight to finish, which locks it, and
  // the requester hears at once instead of waiting for its timeout.
  void send(std::uint64_t id, const std::string& subject, const std::string& payload) {
    const std::string reply = inbox_ + "." + std::to_string(id);
    const natsStatus s = natsConnection_PublishRequest(nc_, subject.c_str(), reply.c_str(), payload.data(),
                                                       static_cast<int>(payload.size()));
    if (s != NATS_OK) finish(id, std::nullopt);
  }

  std::vector<const char*>& split(const std::string& url) {
    std::size_t from = 0;
    while (from <= url.size()) {
      const auto comma = url.find(',', from);
      servers_.push_back(url.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    // The pointers are taken only after the last push_back, because a growing servers_ moves its
    // strings and would leave earlier pointers dangling.
    for (const auto& s : servers_) server_ptrs_.push_back(s.c_str());
    return server_ptrs_;
  }

  static void on_message(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto* sub = static_cast<Sub*>(closure);
    std::string payload(natsMsg_GetData(msg), static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
    Reply reply;
    if (const char* to = natsMsg_GetReply(msg); to && *to) {
      // The reply subject is copied, since the message is destroyed before the handler runs. A
      // message without one leaves reply empty.
      reply = [nc = sub->bus->nc_, to = std::string(to)](std::string answer) {
        natsConnection_Publish(nc, to.c_str(), answer.data(), static_cast<int>(answer.size()));
      };
    }
    natsMsg_Destroy(msg);
    try {
      sub->handler(std::move(payload), std::move(reply));
    } catch (const std::exception&) {
      // A handler that fails leaves its requester to time out; the bus goes on.
    }
  }

  static void on_reply(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto* bus = static_cast<NatsBus*>(closure);
    const std::string subject = natsMsg_GetSubject(msg);
    const auto id = std::strtoull(subject.substr(subject.rfind('.') + 1).c_str(), nullptr, 10);
    // Nobody subscribed to the subject: the owner is gone, or another is taking over. Asked
    // again shortly, until the request's time is up, so a failover costs a pause, not an error.
    if (natsMsg_IsNoResponders(msg)) {
      natsMsg_Destroy(msg);
      std::lock_guard lock(bus->mu_);
      if (auto it = bus->pending_.find(id); it != bus->pending_.end())
        it->second.retry_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      return;
    }
    std::string payload(natsMsg_GetData(msg), static_cast<std::size_t>(natsMsg_GetDataLength(msg)));
    natsMsg_Destroy(msg);
    bus->finish(id, std::move(payload));
  }

  // Taking the entry out under the lock before calling done means a completion runs once, even if
  // a reply and the timeout meet. A late or duplicate reply finds no entry and is dropped.
  void finish(std::uint64_t id, std::optional<std::string> reply) {
    Answer done;
    {
      std::lock_guard lock(mu_);
      auto it = pending_.find(id);
      if (it == pending_.end()) return;
      done = std::move(it->second.done);
      pending_.erase(it);
    }
    done(std::move(reply));
  }

  // Requests past their time hear that no answer came.
  void sweep() {
    std::unique_lock lock(mu_);
    while (!closed_) {
      // An early wake only sweeps sooner. The tick sets the precision: a retry due in 100 ms goes
      // out roughly 100 to 150 ms after the refusal.
      wake_.wait_for(lock, std::chrono::milliseconds(50));
      const auto now = std::chrono::steady_clock::now();
      std::vector<Answer> late;
      std::vector<std::tuple<std::uint64_t, std::string, std::string>> again;
      for (auto it = pending_.begin(); it != pending_.end();) {
        // Expiry is tested before the retry, so a request whose time is up is not sent again.
        if (it->second.until <= now) {
          late.push_back(std::move(it->second.done));
          it = pending_.erase(it);
        } else {
          if (it->second.retry_at && *it->second.retry_at <= now) {
            // Cleared so that the request goes out once per refusal and not on every tick.
            it->second.retry_at.reset();
            again.emplace_back(it->first, it->second.subject, it->second.payload);
          }
          ++it;
        }
      }
      // Completions and send may lock mu_ themselves, so both run from local copies with it
      // released.
      lock.unlock();
      for (auto& done : late) done(std::nullopt);
      for (const auto& [id, subject, payload] : again) send(id, subject, payload);
      lock.lock();
    }
  }

  natsConnection* nc_ = nullptr;
  natsSubscription* reply_sub_ = nullptr;
  std::string inbox_;
  std::vector<std::string> servers_;
  std::vector<const char*> server_ptrs_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool closed_ = false;
  std::uint64_t next_id_ = 0;
  std::map<std::uint64_t, Pending> pending_;
  std::vector<std::unique_ptr<Sub>> subs_;
  std::thread sweeper_;
};

}  // namespace

std::unique_ptr<Bus> connect_nats(const std::string& url, const std::string& name, std::string& error) {
  auto bus = std::make_unique<NatsBus>();
  error = bus->connect(url, name);
  // Returning here destroys the bus, whose destructor releases whatever connect had already
  // opened.
  if (!error.empty()) return nullptr;
  return bus;
}

}  // namespace varnelo::server
