#pragma once
// HTTP and WebSocket on one port, on background network threads, knowing nothing of the
// rules: what a request or a socket message means is the hooks' business. The Beast code
// lives in transport.cpp only (it is very costly to compile).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/clock.hpp"
#include "server/http.hpp"
#include "server/settings.hpp"

namespace varnelo::server {

struct TransportHooks {
  // The member a session token belongs to; may throw when the store fails.
  std::function<std::optional<std::uint64_t>(const std::string& token)> authenticate;
  std::function<HttpResponse(const HttpRequest&)> http;
  // One text message from a signed-in socket; what it throws is answered on that socket.
  std::function<void(std::uint64_t member, const std::string& text)> socket_text;
  // The rules' clock: runs what is due, and says when something next is.
  std::function<void()> tick;
  std::function<std::int64_t()> next_due_ms;
};

class Transport {
public:
  // settings and clock must outlive the transport; settings.port is read by bind().
  Transport(const Settings& settings, const Clock& clock);
  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  // Reads the TLS files and binds the port; an error text when either fails.
  std::string bind();
  int port() const;
  // The open-files limit and the connection caps bind() settled on, for the log.
  const std::string& limits() const;
  // Starts serving on background threads.
  void run(TransportHooks hooks);
  // Stops and joins the network threads; the loops stay until destruction, so answers
  // given later land in a stopped loop rather than a destroyed one.
  void stop();

  // To every socket of one member.
  void send(std::uint64_t member, const std::string& text);
  // One shared text to the sockets of many members, or of everyone when none are named.
  void send_to(const std::vector<std::uint64_t>& members, const std::shared_ptr<const std::string>& text);
  // Every socket of the member ends, e.g. once its tokens are revoked.
  void close_member(std::uint64_t member);
  // Connected WebSockets right now.
  std::size_t socket_count() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnelo::server
