// Beast needs <utility> ahead of awaitable.hpp under g++ 12 in C++20.
#include <utility>

#include "engine/net/websocket_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/console.hpp"

namespace engine {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Headers = std::vector<std::pair<std::string, std::string>>;

namespace {

// An address as parse_url leaves it: host and port go to the resolver, host_header and target into
// the upgrade request.
struct WsUrl {
  bool tls = false;
  std::string host;  // without brackets
  std::string port;
  // The authority as the caller wrote it, with IPv6 brackets and any explicit port.
  std::string host_header;
  std::string target;
};

// Decides whether secure() checks the certificate against an address or a name. The error_code
// overload reports a plain name without throwing.
bool is_ip_literal(const std::string& host) {
  boost::system::error_code ec;
  asio::ip::make_address(host, ec);
  return !ec;
}

std::optional<WsUrl> parse_url(std::string_view url) {
  WsUrl out;
  // Just the address is folded to lower case, so the prefix passed in must already be lower case.
  auto starts = [&](std::string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  if (starts("wss://")) {
    out.tls = true;
    url.remove_prefix(6);
  } else if (starts("ws://")) {
    url.remove_prefix(5);
  } else {
    return std::nullopt;
  }
  std::size_t end = url.find_first_of("/?#");
  std::string_view authority = url.substr(0, end);
  std::string_view rest = end == std::string_view::npos ? std::string_view{} : url.substr(end);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view host, port;
  if (authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = authority.substr(1, close - 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port = after.substr(1);
    }
  } else {
    // Without a colon the position is npos, so substr takes the whole authority as the host and
    // the port stays empty.
    auto colon = authority.rfind(':');
    host = authority.substr(0, colon);
    if (colon != std::string_view::npos) port = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  for (char c : host)
    if (std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c))) return std::nullopt;
  if (!port.empty()) {
    // Checking for at most five digits first means stoi can neither throw nor overflow; the range
    // test then rejects 0 and 65536 upwards.
    if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    int n = std::stoi(std::string(port));
    if (n < 1 || n > 65535) return std::nullopt;
  }
  out.host = std::string(host);
  out.port = port.empty() ? (out.tls ? "443" : "80") : std::string(port);
  out.host_header = std::string(authority);

  // A fragment is not part of an HTTP request target, so it is cut before the target is built. A
  // bare query gets the leading slash it needs.
  if (auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
  out.target = rest.empty() ? "/" : (rest.front() == '?' ? "/" + std::string(rest) : std::string(rest));
  for (char c : out.target)
    if (std::isspace(static_cast<unsigned char>(c)) || std::iscntrl(static_cast<unsigned char>(c))) return std::nullopt;
  return out;
}

// The length is given explicitly because the set contains a NUL, which would otherwise end the
// literal early.
bool header_safe(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Codes an endpoint may put in a close frame; the others are reserved for reporting.
bool sendable_close_code(int code) {
  if (code >= 3000 && code <= 4999) return true;
  return code >= 1000 && code <= 1014 && code != 1004 && code != 1005 && code != 1006;
}

// Runs a user handler on the io thread. Nothing is called once the client is stopped, and an
// exception ends here, so a throwing handler cannot unwind through the link code that called it
// and leave its state half changed.
template <class Fn, class... Args>
void call(const std::atomic<bool>& stopped, const Fn& fn, Args&&... args) {
  if (stopped.load() || !fn) return;
  try {
    fn(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    Console::error(std::string("WebSocket handler failed: ") + e.what());
  } catch (...) {
    Console::error("WebSocket handler failed");
  }
}

}  // namespace

// One connection attempt and, if it opens, the link's life. Lives on the io thread only.
class Link : public std::enable_shared_from_this<Link> {
 public:
  virtual ~Link() = default;
  // The interface hides the TLS template parameter, so Impl can hold either kind of link in one
  // pointer.
  virtual void start(WsUrl url, Headers headers) = 0;
  virtual void send(std::string text) = 0;
  virtual void ping(std::string payload, std::function<void(bool)> done) = 0;
  virtual void close(int code, std::string reason) = 0;
};

// State shared between the client object and its io thread. Handlers and options are filled in
// before the thread starts; afterwards stopped and state are atomics, url has its own lock, and
// links are touched on the io thread.
struct WebSocketClient::Impl {
  WebSocketHandlers handlers;
  WebSocketOptions options;
  // Declared before the io context: streams still held by pending operations need it while
  // the context is being destroyed.
  std::optional<ssl::context> tls;
  // Set by tls_context when it returns null, and read by begin for the report.
  std::string tls_error;
  asio::io_context ioc;
  // Keeps run() from returning while there is no link and so nothing to wait for.
  asio::executor_work_guard<asio::io_context::executor_type> work{ioc.get_executor()};
  std::thread thread;
  std::atomic<bool> stopped{false};
  // connect() moves this from Closed to Connecting on the caller's thread; the later changes are
  // made on the io thread.
  std::atomic<State> state{State::Closed};
  mutable std::mutex url_lock;
  std::string url;
  // io thread only; declared last so it goes before the context does.
  std::shared_ptr<Link> current;

  // Reports a refused connect the way a failed link does, on_error and then on_close. The state is
  // Closed first, so a handler may call connect again.
  void fail_before_start(const std::string& why) {
    state.store(State::Closed);
    call(stopped, handlers.on_error, why);
    call(stopped, handlers.on_close, kAbnormalClosure, why);
  }
  void begin(std::string address, Headers headers);
  ssl::context* tls_context();
};

namespace {

// Frame payload limits: 125 bytes of control frame, less the close code's two.
constexpr std::size_t kMaxPing = 125;
constexpr std::size_t kMaxReason = 123;

// The two instantiations differ in the stream beneath the websocket layer and in the extra
// secure() step. Each asynchronous step captures a shared pointer to the link, which keeps it
// alive until its last pending operation completes, even after the owner has let go of it.
template <bool kTls>
class LinkImpl final : public Link {
  using Next = std::conditional_t<kTls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

 public:
  LinkImpl(WebSocketClient::Impl& owner, asio::io_context& ioc, ssl::context* ctx)
      : owner_(owner), resolver_(ioc), deadline_(ioc), ws_(make_stream(ioc, ctx)) {}

  void start(WsUrl url, Headers headers) override {
    url_ = std::move(url);
    headers_ = std::move(headers);
    auto self = shared_from_this();
    // One deadline covers name lookup, TCP connect, TLS and upgrade together; zero turns it off.
    if (owner_.options.connect_timeout.count() > 0) {
      deadline_.expires_after(owner_.options.connect_timeout);
      deadline_.async_wait([this, self](beast::error_code ec) {
        // Cancelling the timer arrives here as an error. The flags are needed as well, because a
        // timer that had already expired can have its handler queued when cancel() is called.
        if (ec || opened_ || finished_) return;
        // Set before the abort, so that finish() reports a time-out and not a cancelled operation.
        timed_out_ = true;
        abort_connect();
      });
    }
    resolver_.async_resolve(url_.host, url_.port, [this, self](beast::error_code ec, tcp::resolver::results_type r) {
      // gave_up() matters even without an error: a step that completed just before the abort still
      // arrives as a success. finish() then takes its reason from the flags.
      if (ec || gave_up()) return finish(ec);
      beast::get_lowest_layer(ws_).async_connect(r, [this, self](beast::error_code ec2, const tcp::endpoint&) {
        if (ec2 || gave_up()) return finish(ec2);
        beast::error_code ignored;
        // Sends small frames without waiting to merge them. A failure costs latency at most, so it
        // is ignored.
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true), ignored);
        if constexpr (kTls) {
          secure();
        } else {
          upgrade();
        }
      });
    });
  }

  void send(std::string text) override {
    // Text for a link that is not open, or is already closing, is dropped without a report.
    if (!opened_ || finished_ || closing_) return;
    queue_.push_back(Out{Out::Text, std::move(text), 0});
    pump();
  }

  void ping(std::string payload, std::function<void(bool)> done) override {
    if (!opened_ || finished_ || closing_) {
      if (done) call(owner_.stopped, done, false);
      return;
    }
    // Cut before it is stored, so the copy in pings_ equals the payload the pong will bring back.
    if (payload.size() > kMaxPing) payload.resize(kMaxPing);
    if (done) {
      auto timer = std::make_shared<asio::steady_timer>(ws_.get_executor());
      // The number tells pings apart when their payloads are equal, so a timer ends its own entry.
      std::uint64_t id = ++next_ping_;
      pings_.push_back(Ping{id, payload, std::move(done), timer});
      // The wait starts here and not when the frame leaves, so time spent in the queue counts
      // towards it.
      timer->expires_after(owner_.options.pong_timeout);
      timer->async_wait([this, self = shared_from_this(), id](beast::error_code ec) {
        // settle_ping and finish cancel the timer, which arrives as an error and is ignored; a
        // real expiry answers false.
        if (!ec) settle_ping([id](const Ping& p) { return p.id == id; }, false);
      });
    }
    queue_.push_back(Out{Out::Ping, std::move(payload), 0});
    pump();
  }

  void close(int code, std::string reason) override {
    if (finished_ || closing_) return;
    if (!opened_) {
      // Nothing is reported here: the aborted step completes with an error and calls finish(),
      // which sees this flag and sends on_close without on_error.
      abandoned_ = true;
      abort_connect();
      return;
    }
    // From here send() and ping() refuse new frames, so the close frame stays last in the queue.
    closing_ = true;
    owner_.state.store(WebSocketClient::State::Closing);
    // A code that must not go on the wire, such as 1006, is replaced by the normal one.
    if (!sendable_close_code(code)) code = WebSocketClient::kNormalClosure;
    if (reason.size() > kMaxReason) reason.resize(kMaxReason);
    // Writes already queued leave first; nothing queued after the close frame is sent.
    queue_.push_back(Out{Out::Close, std::move(reason), code});
    pump();
  }

 private:
  struct Out {
    enum Kind { Text, Ping, Close } kind;
    std::string data;
    int code;
  };
  struct Ping {
    std::uint64_t id;
    std::string payload;
    std::function<void(bool)> done;
    std::shared_ptr<asio::steady_timer> timer;
    // When the frame was handed to the socket, for its round trip; unset while it queues.
    std::optional<std::chrono::steady_clock::time_point> sent;
  };

  static websocket::stream<Next> make_stream(asio::io_context& ioc, ssl::context* ctx) {
    if constexpr (kTls) {
      return websocket::stream<Next>(ioc, *ctx);
    } else {
      (void)ctx;
      return websocket::stream<Next>(ioc);
    }
  }

  bool gave_up() const { return timed_out_ || abandoned_; }

  // Cancels whatever the connection attempt may be waiting on, lookup or socket. The completion
  // handler of that step then does the reporting through finish().
  void abort_connect() {
    beast::error_code ignored;
    resolver_.cancel();
    beast::get_lowest_layer(ws_).socket().cancel(ignored);
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  void secure() {
    if constexpr (kTls) {
      SSL* native = ws_.next_layer().native_handle();
      X509_VERIFY_PARAM* param = SSL_get0_param(native);
      // Refuses certificate names with a wildcard inside a label, such as "www*"; a whole-label
      // "*" still matches.
      X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
      int set = 0;
      if (is_ip_literal(url_.host)) {
        set = X509_VERIFY_PARAM_set1_ip_asc(param, url_.host.c_str());
      } else {
        // Server name indication, so a shared host presents this name's certificate.
        SSL_ctrl(native, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, url_.host.data());
        set = X509_VERIFY_PARAM_set1_host(param, url_.host.c_str(), 0);
      }
      // Without an expected name or address, a valid certificate issued for some other host would
      // pass, so the handshake is not started.
      if (set != 1) return finish(beast::error_code{}, "could not set the expected host name " + url_.host);
      ws_.next_layer().set_verify_mode(ssl::verify_peer);
      ws_.next_layer().async_handshake(ssl::stream_base::client, [this, self = shared_from_this()](beast::error_code ec) {
        if (ec || gave_up()) return finish(ec);
        upgrade();
      });
    }
  }

  void upgrade() {
    // The websocket layer keeps its own time-outs from here on.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout t{};
    // Zero or less in the options means no limit.
    auto ms = [](std::chrono::milliseconds v) {
      return v.count() > 0 ? std::chrono::duration_cast<std::chrono::steady_clock::duration>(v)
                           : websocket::stream_base::none();
    };
    // The close handshake also waits this long for the peer's answer.
    t.handshake_timeout = owner_.options.connect_timeout.count() > 0 ? ms(owner_.options.connect_timeout)
                                                                     : std::chrono::steady_clock::duration(std::chrono::seconds(30));
    t.idle_timeout = ms(owner_.options.idle_timeout);
    // With pings on, a quiet but living peer keeps the link open by answering; a silent one runs
    // into the idle time-out.
    t.keep_alive_pings = owner_.options.idle_timeout.count() > 0;
    ws_.set_option(t);
    ws_.set_option(websocket::stream_base::decorator([headers = headers_](websocket::request_type& req) {
      // set() replaces a field of the same name, so when a name is repeated its last value is
      // sent.
      for (const auto& [name, value] : headers) req.set(name, value);
    }));
    // Captures a bare this because the stream, a member of the link, stores the callback; a shared
    // pointer here would keep the link alive for ever. The payload is copied, as the view is valid
    // just for the call.
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
      std::string text(payload);
      if (kind == websocket::frame_type::ping) {
        call(owner_.stopped, owner_.handlers.on_ping, text);
      } else if (kind == websocket::frame_type::pong) {
        // A pong is matched by payload, oldest entry first; one that matches nothing is ignored.
        settle_ping([&](const Ping& p) { return p.payload == text; }, true);
      }
    });
    ws_.async_handshake(url_.host_header, url_.target, [this, self = shared_from_this()](beast::error_code ec) {
      if (ec || gave_up()) return finish(ec);
      deadline_.cancel();
      // The flag and the state change before on_open, so the handler already sees an open link.
      // Reading starts after it, so on_open precedes the first on_message.
      opened_ = true;
      owner_.state.store(WebSocketClient::State::Open);
      call(owner_.stopped, owner_.handlers.on_open);
      read();
    });
  }

  // Keeps one read pending and starts the next after each message. Pings, pongs and close frames
  // are also handled inside a pending read, so the loop has to go on even when no messages are
  // expected.
  void read() {
    ws_.async_read(buffer_, [this, self = shared_from_this()](beast::error_code ec, std::size_t) {
      // Our own close handshake takes the read over; its completion reports the end.
      if (ec == asio::error::operation_aborted && closing_ && !finished_) return;
      if (ec) return finish(ec);
      std::string text = beast::buffers_to_string(buffer_.data());
      // async_read appends to the buffer, so it must be emptied or the next message would begin
      // with this one.
      buffer_.consume(buffer_.size());
      call(owner_.stopped, owner_.handlers.on_message, text);
      if (!finished_) read();
    });
  }

  // Sends queued frames one at a time, as the stream allows a single write in flight. The front
  // entry is popped after its write completes, because async_write reads straight from its data;
  // push_back on a deque does not move existing elements.
  void pump() {
    if (writing_ || queue_.empty() || finished_) return;
    writing_ = true;
    Out& out = queue_.front();
    auto done = [this, self = shared_from_this()](beast::error_code ec, std::size_t = 0) {
      writing_ = false;
      // finish() may have cleared the queue while this write was under way.
      if (queue_.empty()) return;
      bool was_close = queue_.front().kind == Out::Close;
      queue_.pop_front();
      // The close handshake is over once the peer's close frame came back.
      if (was_close) return finish(ec ? ec : beast::error_code(websocket::error::closed));
      // A failed write means a failed link: the pending read reports it.
      if (ec) {
        queue_.clear();
        return;
      }
      pump();
    };
    switch (out.kind) {
      case Out::Text:
        ws_.text(true);
        ws_.async_write(asio::buffer(out.data), done);
        break;
      case Out::Ping:
        // Stamps the first unsent entry with this payload, so of two waiting pings with equal
        // payloads the older gets its start time first. A ping sent without a done callback has no
        // entry of its own.
        for (auto& p : pings_)
          if (!p.sent && p.payload == out.data) {
            p.sent = std::chrono::steady_clock::now();
            break;
          }
        ws_.async_ping(websocket::ping_data(out.data), [done](beast::error_code ec) mutable { done(ec); });
        break;
      case Out::Close:
        ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(out.code), out.data),
                        [done](beast::error_code ec) mutable { done(ec); });
        break;
    }
  }

  // Ends the first waiting ping that satisfies pred, if there is one. The entry leaves pings_
  // before the handlers run, so its done callback gets one answer even if the pong and the timer
  // fall together.
  template <class Pred>
  void settle_ping(Pred pred, bool pong) {
    auto it = std::find_if(pings_.begin(), pings_.end(), pred);
    if (it == pings_.end()) return;
    Ping p = std::move(*it);
    pings_.erase(it);
    p.timer->cancel();
    if (pong && p.sent)
      call(owner_.stopped, owner_.handlers.on_round_trip,
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - *p.sent));
    call(owner_.stopped, p.done, pong);
  }

  // Every end of a link comes through here, and several pending steps may fail at once; the first
  // call wins and the rest return. It works out the code and reason, fails the waiting pings,
  // closes the socket and then tells the owner.
  void finish(beast::error_code ec, std::string why = {}) {
    if (finished_) return;
    finished_ = true;
    deadline_.cancel();
    queue_.clear();
    bool was_open = opened_;
    int code = WebSocketClient::kAbnormalClosure;
    std::string reason;
    bool report_error = true;
    if (ec == websocket::error::closed) {
      int got = static_cast<int>(ws_.reason().code);
      // A peer may close without giving a code, which reads as 0 and is reported as 1005, the code
      // for "no status received"; 1001 stays 1001.
      code = got == 0 ? 1005 : got;
      reason = std::string(ws_.reason().reason.data(), ws_.reason().reason.size());
      report_error = false;
    } else if (abandoned_) {
      reason = "connection attempt abandoned";
      report_error = false;
    } else if (timed_out_) {
      // The flags come before the error text, which for an aborted step would merely say that it
      // was cancelled.
      reason = "connect timed out";
    } else if (!why.empty()) {
      reason = std::move(why);
    } else if (was_open && ec == beast::error::timeout) {
      reason = "idle timeout: no frames from the peer";
    } else {
      reason = ec.message();
    }
    if (!was_open && report_error && !timed_out_ && !abandoned_ && why.empty())
      reason = "connect failed: " + reason;
    auto pings = std::move(pings_);
    pings_.clear();
    for (auto& p : pings) {
      p.timer->cancel();
      call(owner_.stopped, p.done, false);
    }
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    auto self = shared_from_this();
    // The link is released and the state set to Closed before the handlers run, so connect() is
    // accepted from within them. The new attempt is posted, so it begins after these callbacks
    // return.
    if (owner_.current == self) owner_.current.reset();
    owner_.state.store(WebSocketClient::State::Closed);
    if (report_error) call(owner_.stopped, owner_.handlers.on_error, reason);
    call(owner_.stopped, owner_.handlers.on_close, code, reason);
  }

  WebSocketClient::Impl& owner_;
  tcp::resolver resolver_;
  asio::steady_timer deadline_;
  websocket::stream<Next> ws_;
  beast::flat_buffer buffer_;
  WsUrl url_;
  Headers headers_;
  std::deque<Out> queue_;
  // Pings with a done callback that still await their answer, oldest first.
  std::vector<Ping> pings_;
  std::uint64_t next_ping_ = 0;
  bool writing_ = false;
  bool opened_ = false;
  bool closing_ = false;
  bool finished_ = false;
  bool timed_out_ = false;
  bool abandoned_ = false;
};

}  // namespace

// Builds the context at the first wss connection and reuses it. A failure is not remembered, so
// the next connect tries to load the certificates again.
ssl::context* WebSocketClient::Impl::tls_context() {
  if (tls) return &*tls;
  try {
    ssl::context ctx(ssl::context::tls_client);
    ctx.set_verify_mode(ssl::verify_peer);
    // The system's default locations are used just when neither a file nor a folder is configured.
    if (options.ca_file.empty() && options.ca_path.empty()) ctx.set_default_verify_paths();
    if (!options.ca_path.empty()) ctx.add_verify_path(options.ca_path);
    if (!options.ca_file.empty()) ctx.load_verify_file(options.ca_file);
    // Stored after everything has loaded, so a half-filled context is not kept for later links.
    tls.emplace(std::move(ctx));
    return &*tls;
  } catch (const std::exception& e) {
    tls_error = std::string("cannot load trusted certificates: ") + e.what();
    return nullptr;
  }
}

// Runs on the io thread, posted by connect(). Address, headers and certificates are checked before
// a link exists, so these failures go through fail_before_start.
void WebSocketClient::Impl::begin(std::string address, Headers headers) {
  auto url_parts = parse_url(address);
  if (!url_parts) return fail_before_start("invalid WebSocket address: " + address);
  for (const auto& [name, value] : headers)
    if (name.empty() || !header_safe(name) || !header_safe(value))
      return fail_before_start("invalid upgrade header: " + name);
  if (url_parts->tls) {
    ssl::context* ctx = tls_context();
    if (!ctx) return fail_before_start(tls_error);
    current = std::make_shared<LinkImpl<true>>(*this, ioc, ctx);
  } else {
    current = std::make_shared<LinkImpl<false>>(*this, ioc, nullptr);
  }
  current->start(std::move(*url_parts), std::move(headers));
}

WebSocketClient::WebSocketClient(WebSocketHandlers handlers, WebSocketOptions options)
    : impl_(std::make_shared<Impl>()) {
  impl_->handlers = std::move(handlers);
  impl_->options = std::move(options);
  // The thread holds its own reference to Impl, so the state outlives a client destroyed from one
  // of its handlers.
  impl_->thread = std::thread([impl = impl_] {
    // An exception that leaves run() does not stop the context, so calling run() again carries on
    // with the remaining work; a normal return ends the thread.
    for (;;) {
      try {
        impl->ioc.run();
        return;
      } catch (const std::exception& e) {
        Console::error(std::string("WebSocket io thread: ") + e.what());
      }
    }
  });
}

WebSocketClient::~WebSocketClient() {
  // Set before stopping, so no further handler is called. One that is already running on the io
  // thread is waited for by join().
  impl_->stopped.store(true);
  impl_->ioc.stop();
  // A thread cannot join itself.
  if (impl_->thread.get_id() == std::this_thread::get_id()) {
    // Destroyed from a handler: the thread's own reference keeps the state alive until it ends.
    impl_->thread.detach();
  } else {
    impl_->thread.join();
  }
}

bool WebSocketClient::connect(std::string url, std::vector<std::pair<std::string, std::string>> headers) {
  State expected = State::Closed;
  // The exchange lets one caller win when several connect at once. The others, and calls made
  // while a link is connecting, open or closing, get false and change nothing.
  if (!impl_->state.compare_exchange_strong(expected, State::Connecting)) return false;
  {
    std::lock_guard guard(impl_->url_lock);
    impl_->url = url;
  }
  // Holds a plain pointer, because Impl owns the context that stores this action, and a shared one
  // would form a cycle.
  asio::post(impl_->ioc, [impl = impl_.get(), url = std::move(url), headers = std::move(headers)]() mutable {
    impl->begin(std::move(url), std::move(headers));
  });
  return true;
}

// May be called from any thread, as the work is posted to the io thread in call order. Text sent
// before the link has opened is dropped there.
void WebSocketClient::send(std::string text) {
  asio::post(impl_->ioc, [impl = impl_.get(), text = std::move(text)]() mutable {
    if (impl->current) impl->current->send(std::move(text));
  });
}

void WebSocketClient::ping(std::string payload, std::function<void(bool)> done) {
  asio::post(impl_->ioc, [impl = impl_.get(), payload = std::move(payload), done = std::move(done)]() mutable {
    if (impl->current) {
      impl->current->ping(std::move(payload), std::move(done));
    } else {
      // Without a link the caller still gets its answer, false, on the io thread.
      call(impl->stopped, done, false);
    }
  });
}

void WebSocketClient::close(int code, std::string reason) {
  asio::post(impl_->ioc, [impl = impl_.get(), code, reason = std::move(reason)]() mutable {
    if (impl->current) impl->current->close(code, std::move(reason));
  });
}

WebSocketClient::State WebSocketClient::state() const { return impl_->state.load(); }

// Returns a copy taken under the lock, since connect() may replace the string from another thread.
// It stays the last accepted address after the link has closed.
std::string WebSocketClient::url() const {
  std::lock_guard guard(impl_->url_lock);
  return impl_->url;
}

}  // namespace engine
