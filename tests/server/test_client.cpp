#include <utility>

#include "server/test_client.hpp"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace varnelo::server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// The port must fit 16 bits: the cast drops higher ones, so 65537 would become 1.
tcp::endpoint loopback(int port) {
  return tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
}

// Trusts only the test's CA and checks that the certificate names 127.0.0.1.
std::unique_ptr<ssl::context> client_context(const std::string& ca_file, beast::error_code& ec) {
  // The context is returned even if the CA file cannot be read, so callers must look at ec first.
  // The host name check is not part of it; they set that on the stream.
  auto ctx = std::make_unique<ssl::context>(ssl::context::tls_client);
  ctx->set_verify_mode(ssl::verify_peer);
  ctx->load_verify_file(ca_file, ec);
  return ctx;
}

template <class Stream>
HttpResult exchange(Stream& stream, const std::string& method, const std::string& target, const std::string& token,
                    const std::string& body) {
  http::request<http::string_body> req{http::string_to_verb(method), target, 11};
  req.set(http::field::host, "127.0.0.1");
  if (!token.empty()) req.set("token", token);
  if (!body.empty()) req.set(http::field::content_type, "application/json");
  req.body() = body;
  // Derives Content-Length from the body, so it has to come after the body is set.
  req.prepare_payload();
  beast::error_code ec;
  http::write(stream, req, ec);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // 64 << 20 is 67,108,864 bytes (64 MiB), in place of Beast's smaller default limit; a longer
  // body ends the read with an error.
  parser.body_limit(64u << 20);
  http::read(stream, buffer, parser, ec);
  HttpResult r;
  // The read overwrites the write's error, so the outcome rests on the response alone: one that
  // was parsed to its end counts even if ec is set.
  if (!ec || parser.is_done()) {
    r.status = static_cast<int>(parser.get().result_int());
    r.body = parser.get().body();
  } else {
    r.error = ec.message();
  }
  return r;
}

// Beast leaves the response of a declined handshake empty; the status is read by asking
// for the same upgrade as plain HTTP.
int declined_status(int port, const std::string& path, const std::string& token) {
  // This is a second connection, so the server sees a declined upgrade twice. 0 means that no
  // status could be read.
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  beast::error_code ec;
  stream.socket().connect(loopback(port), ec);
  if (ec) return 0;
  http::request<http::empty_body> req{http::verb::get, path, 11};
  req.set(http::field::host, "127.0.0.1");
  req.set(http::field::connection, "Upgrade");
  req.set(http::field::upgrade, "websocket");
  req.set(http::field::sec_websocket_version, "13");
  // Any well-formed key will do, since the accept value in the answer is not checked here.
  req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  if (!token.empty()) req.set("token", token);
  http::write(stream, req, ec);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res, ec);
  return ec ? 0 : static_cast<int>(res.result_int());
}

}  // namespace

HttpResult http_request(int port, const std::string& method, const std::string& target, const std::string& token,
                        const std::string& body) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  beast::error_code ec;
  stream.socket().connect(loopback(port), ec);
  if (ec) return {0, {}, ec.message()};
  HttpResult r = exchange(stream, method, target, token, body);
  // An error here is dropped: the response has already been read.
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return r;
}

HttpResult https_request(int port, const std::string& ca_file, const std::string& method, const std::string& target,
                         const std::string& token, const std::string& body) {
  asio::io_context ioc;
  beast::error_code ec;
  auto ctx = client_context(ca_file, ec);
  if (ec) return {0, {}, "cannot read " + ca_file + ": " + ec.message()};
  beast::ssl_stream<beast::tcp_stream> stream(ioc, *ctx);
  // Must be set before the handshake, which consults it. Without it a certificate from the test's
  // CA for any other host would pass.
  stream.set_verify_callback(ssl::host_name_verification("127.0.0.1"));
  beast::get_lowest_layer(stream).socket().connect(loopback(port), ec);
  // Skipped after a failed connect, so that ec still holds the first error.
  if (!ec) stream.handshake(ssl::stream_base::client, ec);
  if (ec) return {0, {}, ec.message()};
  HttpResult r = exchange(stream, method, target, token, body);
  stream.shutdown(ec);
  return r;
}

// One thread runs the stream: reads and writes are both its own, because a TLS connection must
// never be read on one thread while another writes it (OpenSSL's state is not shared safely).
struct WsClient::Impl {
  // Declared first and so destroyed last, because the streams and the work guard refer to it. For
  // the same reason tls stands before wss.
  asio::io_context ioc;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::unique_ptr<ssl::context> tls;
  // connect() fills either ws or wss; socket() relies on one of them being set.
  std::unique_ptr<websocket::stream<beast::tcp_stream>> ws;
  std::unique_ptr<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> wss;
  std::thread runner;
  beast::flat_buffer buf;
  // Guards inbox, closed, error and last once the runner has started; before that only the
  // connecting thread touches them.
  mutable std::mutex mu;
  std::condition_variable cv;
  std::deque<nlohmann::json> inbox;
  bool closed = false;
  std::string error;
  std::chrono::steady_clock::time_point last;

  tcp::socket& socket() {
    return ws ? beast::get_lowest_layer(*ws).socket() : beast::get_lowest_layer(*wss).socket();
  }

  template <class Ws>
  bool open(Ws& s, int port, const std::string& path, const std::string& token, int* refused_status) {
    s.set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
      if (!token.empty()) req.set("token", token);
    }));
    websocket::response_type res;
    beast::error_code ec;
    s.handshake(res, "127.0.0.1:" + std::to_string(port), path, ec);
    if (ec) {
      if (refused_status) *refused_status = static_cast<int>(res.result_int());
      error = ec.message();
      return false;
    }
    s.text(true);
    // Queued before the thread starts. The work guard then keeps run() going even after reading
    // has ended, so a later write() is still carried out instead of waiting forever.
    read_next(s);
    work.emplace(asio::make_work_guard(ioc));
    runner = std::thread([this] { ioc.run(); });
    return true;
  }

  template <class Ws>
  void read_next(Ws& s) {
    // One read is pending at a time, and its handler starts the next. It holds plain references to
    // this and the stream, so both must outlive the runner.
    s.async_read(buf, [this, &s](beast::error_code rec, std::size_t) {
      std::lock_guard lock(mu);
      if (rec) {
        closed = true;
        error = rec.message();
        cv.notify_all();
        return;
      }
      last = std::chrono::steady_clock::now();
      // With exceptions off, text that is not JSON becomes a discarded value instead of throwing
      // on the runner; next() hands it out, wait_for() passes over it.
      inbox.push_back(nlohmann::json::parse(beast::buffers_to_string(buf.data()), nullptr, false));
      // Without this the next message would be appended to the current one.
      buf.consume(buf.size());
      cv.notify_all();
      // mu is still held, which is fine: async_read does not call its handler from within this
      // call.
      read_next(s);
    });
  }

  // Runs on the stream's thread and waits for it there.
  template <class Ws>
  void write(Ws& s, const std::string& text) {
    // The lambdas refer to text and done on this stack, so the wait must outlast them. A failed
    // write also ends the wait, unreported. Calling this on the runner would block it on itself.
    std::promise<void> done;
    asio::post(ioc, [&] {
      s.async_write(asio::buffer(text), [&](beast::error_code, std::size_t) { done.set_value(); });
    });
    done.get_future().wait();
  }
};

WsClient::WsClient() : impl_(std::make_unique<Impl>()) {}
WsClient::~WsClient() { close(); }

bool WsClient::connect(int port, const std::string& path, const std::string& token, int* refused_status,
                       const std::string& ca_file) {
  auto& d = *impl_;
  beast::error_code ec;
  if (ca_file.empty()) {
    d.ws = std::make_unique<websocket::stream<beast::tcp_stream>>(d.ioc);
    beast::get_lowest_layer(*d.ws).socket().connect(loopback(port), ec);
    if (ec) {
      d.error = ec.message();
      return false;
    }
    const bool ok = d.open(*d.ws, port, path, token, refused_status);
    // Replaces the status that open() stored, on plain connections only.
    if (!ok && refused_status) *refused_status = declined_status(port, path, token);
    return ok;
  }
  d.tls = client_context(ca_file, ec);
  if (ec) {
    d.error = "cannot read " + ca_file + ": " + ec.message();
    return false;
  }
  d.wss = std::make_unique<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>(d.ioc, *d.tls);
  d.wss->next_layer().set_verify_callback(ssl::host_name_verification("127.0.0.1"));
  beast::get_lowest_layer(*d.wss).socket().connect(loopback(port), ec);
  if (!ec) d.wss->next_layer().handshake(ssl::stream_base::client, ec);
  if (ec) {
    d.error = ec.message();
    return false;
  }
  return d.open(*d.wss, port, path, token, refused_status);
}

void WsClient::send(const std::string& text) {
  auto& d = *impl_;
  // No runner means no one to complete the write, and the wait would not end.
  if (!d.runner.joinable()) return;
  if (d.ws) d.write(*d.ws, text);
  else if (d.wss) d.write(*d.wss, text);
}

std::optional<nlohmann::json> WsClient::next(std::chrono::milliseconds timeout) {
  auto& d = *impl_;
  std::unique_lock lock(d.mu);
  // Messages queued before the connection closed are still handed out; nullopt comes only once the
  // inbox is empty.
  if (!d.cv.wait_for(lock, timeout, [&] { return !d.inbox.empty() || d.closed; }) || d.inbox.empty()) return std::nullopt;
  auto j = d.inbox.front();
  d.inbox.pop_front();
  return j;
}

// Takes the first message with that eventName and leaves the rest in order: waiting for B with A,
// B, C queued leaves A, C. The deadline is fixed at the start, so unrelated arrivals do not extend
// it.
std::optional<nlohmann::json> WsClient::wait_for(const std::string& event, std::chrono::milliseconds timeout) {
  auto& d = *impl_;
  const auto until = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(d.mu);
  auto take = [&]() -> std::optional<nlohmann::json> {
    for (auto it = d.inbox.begin(); it != d.inbox.end(); ++it)
      if (it->is_object() && it->value("eventName", "") == event) {
        auto j = *it;
        d.inbox.erase(it);
        return j;
      }
    return std::nullopt;
  };
  for (;;) {
    if (auto j = take()) return j;
    if (d.closed) return std::nullopt;
    // One last look, as a message may have arrived just as the time ran out.
    if (d.cv.wait_until(lock, until) == std::cv_status::timeout) return take();
  }
}

bool WsClient::closed() const {
  std::lock_guard lock(impl_->mu);
  return impl_->closed;
}

std::chrono::steady_clock::time_point WsClient::last_arrival() const {
  std::lock_guard lock(impl_->mu);
  return impl_->last;
}

std::string WsClient::error() const {
  std::lock_guard lock(impl_->mu);
  return impl_->error;
}

void WsClient::close() {
  auto& d = *impl_;
  // Makes a second call harmless, such as the destructor's after an explicit close().
  if (!d.ws && !d.wss) return;
  if (d.runner.joinable()) {
    // Shut on the stream's own thread; the pending read then ends and the thread runs out.
    asio::post(d.ioc, [&d] {
      beast::error_code ec;
      d.socket().shutdown(tcp::socket::shutdown_both, ec);
    });
    // Comes after the post, so run() cannot return before the shutdown has been handled; join()
    // then guarantees that no handler still uses the stream reset below.
    d.work.reset();
    d.runner.join();
  }
  beast::error_code ec;
  d.socket().close(ec);
  d.ws.reset();
  d.wss.reset();
}

}  // namespace varnelo::server::testing
