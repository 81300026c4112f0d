#include <utility>

#include "server/test_client.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace varnelo::server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

HttpResult http_request(int port, const std::string& method, const std::string& target, const std::string& token,
                        const std::string& body) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  http::request<http::string_body> req{http::string_to_verb(method), target, 11};
  req.set(http::field::host, "127.0.0.1");
  if (!token.empty()) req.set("token", token);
  if (!body.empty()) req.set(http::field::content_type, "application/json");
  req.body() = body;
  req.prepare_payload();
  beast::error_code ec;
  http::write(stream, req, ec);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64u << 20);
  http::read(stream, buffer, parser, ec);
  HttpResult r;
  if (!ec || parser.is_done()) {
    r.status = static_cast<int>(parser.get().result_int());
    r.body = parser.get().body();
  }
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return r;
}

struct WsClient::Impl {
  asio::io_context ioc;
  std::unique_ptr<websocket::stream<beast::tcp_stream>> ws;
  std::thread reader;
  mutable std::mutex mu;
  std::condition_variable cv;
  std::deque<nlohmann::json> inbox;
  bool closed = false;
  std::chrono::steady_clock::time_point last;
};

WsClient::WsClient() : impl_(std::make_unique<Impl>()) {}
WsClient::~WsClient() { close(); }

bool WsClient::connect(int port, const std::string& path, const std::string& token, int* refused_status) {
  auto& d = *impl_;
  d.ws = std::make_unique<websocket::stream<beast::tcp_stream>>(d.ioc);
  beast::get_lowest_layer(*d.ws).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
  d.ws->set_option(websocket::stream_base::decorator([token](websocket::request_type& req) {
    if (!token.empty()) req.set("token", token);
  }));
  websocket::response_type res;
  beast::error_code ec;
  d.ws->handshake(res, "127.0.0.1", path, ec);
  if (ec) {
    if (refused_status) *refused_status = static_cast<int>(res.result_int());
    return false;
  }
  d.reader = std::thread([&d] {
    for (;;) {
      beast::flat_buffer buf;
      beast::error_code rec;
      d.ws->read(buf, rec);
      std::lock_guard lock(d.mu);
      if (rec) {
        d.closed = true;
        d.cv.notify_all();
        return;
      }
      d.last = std::chrono::steady_clock::now();
      d.inbox.push_back(nlohmann::json::parse(beast::buffers_to_string(buf.data()), nullptr, false));
      d.cv.notify_all();
    }
  });
  return true;
}

void WsClient::send(const std::string& text) {
  beast::error_code ec;
  impl_->ws->text(true);
  impl_->ws->write(asio::buffer(text), ec);
}

std::optional<nlohmann::json> WsClient::next(std::chrono::milliseconds timeout) {
  auto& d = *impl_;
  std::unique_lock lock(d.mu);
  if (!d.cv.wait_for(lock, timeout, [&] { return !d.inbox.empty() || d.closed; }) || d.inbox.empty()) return std::nullopt;
  auto j = d.inbox.front();
  d.inbox.pop_front();
  return j;
}

std::optional<nlohmann::json> WsClient::wait_for(const std::string& event, std::chrono::milliseconds timeout) {
  auto& d = *impl_;
  const auto until = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(d.mu);
  for (;;) {
    for (auto it = d.inbox.begin(); it != d.inbox.end(); ++it)
      if (it->is_object() && it->value("eventName", "") == event) {
        auto j = *it;
        d.inbox.erase(it);
        return j;
      }
    if (d.closed) return std::nullopt;
    if (d.cv.wait_until(lock, until) == std::cv_status::timeout) {
      for (auto it = d.inbox.begin(); it != d.inbox.end(); ++it)
        if (it->is_object() && it->value("eventName", "") == event) {
          auto j = *it;
          d.inbox.erase(it);
          return j;
        }
      return std::nullopt;
    }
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

void WsClient::close() {
  auto& d = *impl_;
  if (!d.ws) return;
  beast::error_code ec;
  beast::get_lowest_layer(*d.ws).socket().shutdown(tcp::socket::shutdown_both, ec);
  if (d.reader.joinable()) d.reader.join();
  beast::get_lowest_layer(*d.ws).close();
  d.ws.reset();
}

}  // namespace varnelo::server::testing
