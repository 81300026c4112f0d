#pragma once
// HTTP(S) requests on libcurl. One worker thread runs every transfer; results come back to the
// main thread through the dispatcher, so callers never block and never see another thread.
// It knows nothing of what the bodies mean: the game's REST client sits on top.
// Redirects are followed only to the scheme, host and port the request was sent to (the
// request's headers go along); any other ends the request as a ProtocolError, unsent.
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class HttpResult { Success, ConnectionError, ProtocolError, DataProcessingError };

// "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
const char* to_string(HttpResult result);

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  // Raw bytes sent as the body (kept alive by the client for the whole transfer).
  std::string body;
  // Whole seconds for the whole transfer; 0 means none.
  int timeout_seconds = 0;
  // The most answer bytes taken: a larger answer (declared or streamed) stops the transfer and
  // ends as a DataProcessingError with an empty body. A server cannot make the client hold more.
  std::size_t max_body_bytes = kDefaultMaxBodyBytes;

  static constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{16} << 20;
};

struct HttpResponse {
  HttpResult result = HttpResult::ConnectionError;
  // The transfer's CURLcode (0 when the transfer itself worked, whatever the status).
  int curl_code = 0;
  // Empty on success; the transport's message or the status line otherwise.
  std::string error;
  // 0 when no answer arrived.
  long status = 0;
  // The final answer's headers (after redirects), in the order received.
  HttpHeaders headers;
  std::string body;
  // What the worker-side parse hook returned, if one was given and it did not throw.
  std::any parsed;

  bool ok() const { return result == HttpResult::Success; }
  const std::string& text() const { return body; }
  std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(body.data()), body.size()};
  }
  // First header of that name, ignoring letter case; empty when absent.
  std::string header(std::string_view name) const;
};

struct HttpClientOptions {
  // Extra trusted certificates (a PEM bundle), on top of ca_path. Verification is never off.
  std::string ca_file;
  // Folder of hashed certificates; far cheaper per connection than loading a bundle file.
  std::string ca_path = "/etc/ssl/certs";
  // Finished connections kept open for reuse, over every server. libcurl's own default grows
  // with the largest burst of transfers (a board of avatars is dozens at once) and closes
  // nothing once the burst is over, so a client that fetches a burst after every reconnection
  // held a few more sockets each time.
  long max_idle_connections = 8;
};

class HttpClient {
 public:
  using Callback = std::function<void(HttpResponse)>;
  // Runs on the worker thread once the answer is in, so big bodies are parsed off the main
  // thread; what it returns arrives in HttpResponse::parsed. A throw turns a success into
  // DataProcessingError with the exception's text.
  using WorkerParse = std::function<std::any(const HttpResponse&)>;

  explicit HttpClient(HttpClientOptions options = {});
  // Waits for the worker; callbacks still queued for the main thread are dropped.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Returns at once; the callback runs on the main thread in a later frame.
  void request(HttpRequest request, Callback callback);
  void request(HttpRequest request, WorkerParse worker_parse, Callback callback);

  // Transfers started and not yet handed back (for tests and diagnostics).
  std::size_t in_flight() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
