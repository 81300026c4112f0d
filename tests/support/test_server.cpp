// Beast needs <utility> ahead of awaitable.hpp under g++ 12 in C++20.
#include <utility>

#include "support/test_server.hpp"

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <mutex>
#include <thread>
#include <vector>

namespace test_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// Holds the whole server: one accept thread, plus one thread per connection that uses blocking
// calls. A connection goes from accept_loop to session, which adds TLS if configured, then to
// serve, which answers requests in turn until one asks for a websocket and hands the stream over
// for good. lock guards sessions, fds and upgrade_headers, which the test's thread also reaches;
// stopping and accepted are atomic and need no lock.
struct TestServer::Impl {
  asio::io_context ioc;
  std::optional<ssl::context> tls;
  tcp::acceptor acceptor{ioc};
  std::thread accept_thread;
  std::atomic<bool> stopping{false};
  std::atomic<int> accepted{0};
  mutable std::mutex lock;
  std::vector<std::thread> sessions;
  std::vector<int> fds;
  std::map<std::string, std::string> upgrade_headers;

  // Waits in small steps so that stopping the server never waits long.
  void wait_ms(int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!stopping && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  http::response<http::string_body> answer(const http::request<http::string_body>& req) {
    std::string target(req.target());
    http::response<http::string_body> res{http::status::ok, req.version()};
    res.keep_alive(req.keep_alive());
    // "/delay/250" gives 250. A target without a number makes stoi throw, which session catches,
    // so the client sees the connection end without a reply.
    auto number_after = [&](std::string_view prefix) { return std::stoi(target.substr(prefix.size())); };
    if (target == "/echo") {
      nlohmann::json headers = nlohmann::json::object();
      for (const auto& f : req) {
        std::string name(f.name_string());
        // Lower-case names let a test look a header up whatever case the client sent. The lambda
        // takes unsigned char because tolower is undefined for negative values. When a name
        // repeats, the last value wins.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        headers[name] = std::string(f.value());
      }
      nlohmann::json doc = {{"method", std::string(req.method_string())},
                            {"target", target},
                            {"body", req.body()},
                            {"headers", headers}};
      res.set(http::field::content_type, "application/json");
      res.set("X-Served-By", "test");
      res.body() = doc.dump();
    } else if (target.rfind("/status/", 0) == 0) {
      res.result(static_cast<unsigned>(number_after("/status/")));
      res.set(http::field::content_type, "application/json");
      res.body() = R"({"success":false,"message":"m","display":true})";
    } else if (target.rfind("/redirect/", 0) == 0) {
      // "/redirect/302?WHERE": that status with WHERE as the Location, taken as it stands.
      const auto query = target.find('?');
      // 10 is the length of "/redirect/". For "/redirect/302?/echo" the question mark is at 13, so
      // three characters, "302", are the status and "/echo" becomes the Location. Without a
      // question mark the count is huge, substr stops at the end, and no Location is set.
      res.result(static_cast<unsigned>(std::stoi(target.substr(10, query - 10))));
      if (query != std::string::npos) res.set(http::field::location, target.substr(query + 1));
      res.body() = "moved";
    } else if (target == "/html500") {
      res.result(http::status::internal_server_error);
      res.set(http::field::content_type, "text/html");
      res.body() = "<html><body>oops</body></html>";
    } else if (target.rfind("/delay/", 0) == 0) {
      wait_ms(number_after("/delay/"));
      res.body() = "late";
    } else if (target.rfind("/bytes/", 0) == 0) {
      int n = number_after("/bytes/");
      res.set(http::field::content_type, "application/octet-stream");
      res.body().resize(static_cast<std::size_t>(n));
      // The pattern restarts every 251 bytes, so it doesn't line up with power-of-two blocks:
      // offset 4096 holds 80, not 0, and a lost or repeated block shows.
      for (int i = 0; i < n; ++i) res.body()[static_cast<std::size_t>(i)] = static_cast<char>(i % 251);
    } else {
      res.result(http::status::not_found);
      res.body() = "no such route";
    }
    // Sets Content-Length from the body, so it has to come after the last change to it.
    res.prepare_payload();
    return res;
  }

  template <class Stream>
  void websocket_session(Stream& stream, const http::request<http::string_body>& req) {
    {
      // Held only for the copy, since the session below may last long. Clearing first keeps just
      // the latest upgrade's headers.
      std::lock_guard guard(lock);
      upgrade_headers.clear();
      for (const auto& f : req) {
        std::string name(f.name_string());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        upgrade_headers[name] = std::string(f.value());
      }
    }
    // Wraps the stream by reference; session keeps ownership. accept is given req because serve
    // has already read the upgrade request off the wire.
    websocket::stream<Stream&> ws(stream);
    ws.accept(req);
    if (req.target() == "/silent") {
      // Beast answers pings only inside a read, so this connection is open yet gives no pong, for
      // up to 60 seconds or until the server stops.
      wait_ms(60000);
      return;
    }
    beast::flat_buffer buffer;
    for (;;) {
      // Throws once the connection closes; that is the normal way out of this loop, and session
      // catches it.
      ws.read(buffer);
      std::string text = beast::buffers_to_string(buffer.data());
      buffer.consume(buffer.size());
      if (text.rfind("close:", 0) == 0) {
        // "close:4001" closes with code 4001, the digits after the six-character prefix.
        ws.close(websocket::close_reason(static_cast<websocket::close_code>(std::stoi(text.substr(6))), "bye"));
        // Read until the client's echo of the close frame ends the loop.
        continue;
      }
      if (text == "drop") {
        // Closes the socket under the websocket and TLS layers, so the client gets no close frame.
        beast::get_lowest_layer(stream).close();
        return;
      }
      ws.text(true);
      ws.write(asio::buffer(text));
    }
  }

  template <class Stream>
  void serve(Stream& stream) {
    // Lives across requests on purpose: a read can take in the start of the next request, and a
    // fresh buffer each time would lose those bytes.
    beast::flat_buffer buffer;
    for (;;) {
      http::request<http::string_body> req;
      http::read(stream, buffer, req);
      if (websocket::is_upgrade(req)) return websocket_session(stream, req);
      auto res = answer(req);
      http::write(stream, res);
      if (!req.keep_alive()) return;
    }
  }

  void session(tcp::socket socket) {
    // An exception that left a thread's function would terminate the whole test program.
    try {
      if (tls) {
        ssl::stream<tcp::socket> stream(std::move(socket), *tls);
        stream.handshake(ssl::stream_base::server);
        serve(stream);
      } else {
        serve(socket);
      }
    } catch (const std::exception&) {
      // A client that hangs up, refuses the certificate or closes: the session just ends.
    }
  }

  void accept_loop() {
    while (!stopping) {
      boost::system::error_code ec;
      tcp::socket socket = acceptor.accept(ec);
      if (ec || stopping) {
        if (stopping) return;
        continue;
      }
      ++accepted;
      socket.set_option(tcp::no_delay(true), ec);
      std::lock_guard guard(lock);
      // The handle must be noted before the socket is moved into the thread; the destructor uses
      // it to wake blocked reads.
      fds.push_back(socket.native_handle());
      sessions.emplace_back([this, s = std::move(socket)]() mutable { session(std::move(s)); });
    }
  }
};

TestServer::TestServer(std::optional<TlsFiles> tls) : impl_(std::make_unique<Impl>()) {
  if (tls) {
    impl_->tls.emplace(ssl::context::tls_server);
    impl_->tls->use_certificate_chain_file(tls->cert_chain);
    impl_->tls->use_private_key_file(tls->key, ssl::context::pem);
  }
  tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(ep.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(ep);
  impl_->acceptor.listen();
  // The raw pointer is enough because the destructor joins this thread before impl_ goes away.
  impl_->accept_thread = std::thread([impl = impl_.get()] { impl->accept_loop(); });
}

TestServer::~TestServer() {
  impl_->stopping = true;
  // shutdown() wakes the blocking accept and reads on Linux without racing their owners.
  ::shutdown(impl_->acceptor.native_handle(), SHUT_RDWR);
  // Joined first, so that no session is added after the list is taken below.
  impl_->accept_thread.join();
  std::vector<std::thread> sessions;
  {
    std::lock_guard guard(impl_->lock);
    for (int fd : impl_->fds) ::shutdown(fd, SHUT_RDWR);
    // The threads are swapped out and joined without the lock, because a session starting a
    // websocket takes the same lock and would otherwise deadlock with the join.
    sessions.swap(impl_->sessions);
  }
  for (auto& t : sessions) t.join();
}

// The socket was bound to port 0, so the number comes from the system's choice.
int TestServer::port() const { return impl_->acceptor.local_endpoint().port(); }

std::map<std::string, std::string> TestServer::last_upgrade_headers() const {
  std::lock_guard guard(impl_->lock);
  return impl_->upgrade_headers;
}

int TestServer::accepted() const { return impl_->accepted.load(); }

}  // namespace test_support
