#pragma once
// The link between a cluster's gateways and coordinators: requests with one answer (a join, an
// answer, a tool, with the verdict in the reply) and publishes that every subscriber hears
// (a question with the players it is for). NATS carries it (nats_bus.cpp); one process needs
// none, since there the REST side and the sockets call the rules directly.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varnelo::server {

class Bus {
public:
  // The answer, or nullopt when nobody answered in time (no owner, or it died).
  using Answer = std::function<void(std::optional<std::string> reply)>;
  // reply is empty for a publish; a request's handler calls it once, from any thread.
  using Reply = std::function<void(std::string payload)>;
  using Handler = std::function<void(std::string payload, Reply reply)>;

  virtual ~Bus() = default;
  virtual void publish(const std::string& subject, const std::string& payload) = 0;
  // Never blocks: done runs on the bus's thread when the answer comes or the time is up.
  virtual void request(const std::string& subject, const std::string& payload, std::int64_t timeout_ms,
                       Answer done) = 0;
  // The same, waiting for the answer.
  std::optional<std::string> request_wait(const std::string& subject, const std::string& payload,
                                          std::int64_t timeout_ms);
  // With a queue, each message goes to one member of the queue's group; without, to every
  // subscriber. Handlers of one subscription run one at a time, in order.
  virtual void subscribe(const std::string& subject, const std::string& queue, Handler handler) = 0;
  // Ends every subscription and waits until no handler runs.
  virtual void close() = 0;
};

// Connects to the NATS servers named in url (comma-separated), reconnecting for ever when the
// link drops. Null with the reason in error when the first connection fails.
std::unique_ptr<Bus> connect_nats(const std::string& url, const std::string& name, std::string& error);

}  // namespace varnelo::server
