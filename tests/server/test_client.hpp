#pragma once
// A small blocking HTTP and WebSocket client for the server's protocol tests (Beast lives in
// test_client.cpp only). With a CA file it speaks TLS and verifies the server against that CA.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace varnelo::server::testing {

struct HttpResult {
  int status = 0;  // 0: no answer (refused, failed handshake)
  std::string body;
  std::string error;
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

HttpResult http_request(int port, const std::string& method, const std::string& target, const std::string& token,
                        const std::string& body = "");
// The same over TLS, trusting only the certificates in ca_file.
HttpResult https_request(int port, const std::string& ca_file, const std::string& method, const std::string& target,
                         const std::string& token, const std::string& body = "");

class WsClient {
public:
  WsClient();
  ~WsClient();
  // Connects with the token in the upgrade's "token" header; false with the HTTP status when refused.
  // A non-empty ca_file makes it wss, verified against that CA.
  bool connect(int port, const std::string& path, const std::string& token, int* refused_status = nullptr,
               const std::string& ca_file = "");
  void send(const std::string& text);
  // The next message whose eventName is the given one (others are kept in order for later).
  std::optional<nlohmann::json> wait_for(const std::string& event, std::chrono::milliseconds timeout);
  std::optional<nlohmann::json> next(std::chrono::milliseconds timeout);
  bool closed() const;
  // Arrival times (steady clock) are kept with each message.
  std::chrono::steady_clock::time_point last_arrival() const;
  // Why the connection failed or ended, when it did.
  std::string error() const;
  void close();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace varnelo::server::testing
