// Beast needs <utility> ahead of awaitable.hpp under g++ 12 in C++20.
#include <utility>

#include "server/transport.hpp"

#include <sys/resource.h>

#include <boost/asio.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/wire.hpp"

namespace varnelo::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

// What the registry needs of a socket, whatever stream it runs on.
class Outlet {
public:
  explicit Outlet(asio::io_context& home) : home_(home) {}
  virtual ~Outlet() = default;
  virtual void deliver(std::shared_ptr<const std::string> text) = 0;
  // The same, called on the socket's own network thread.
  virtual void deliver_here(std::shared_ptr<const std::string> text) = 0;
  // Closes the socket with a policy close frame giving the reason; nothing is sent after it.
  virtual void end(std::string reason) = 0;
  asio::io_context& home() const { return home_; }
  std::uint64_t order = 0;  // when it was attached: the oldest goes first

private:
  asio::io_context& home_;
};

// A connection's place under the connection cap, given back when the connection ends. A
// connection counts as unsigned until it is a socket whose member signed in.
class Seat {
public:
  Seat(std::atomic<int>& open, std::atomic<int>& not_signed) : open_(&open), unsigned_(&not_signed) {
    ++open;
    ++not_signed;
  }
  Seat(Seat&& o) noexcept : open_(std::exchange(o.open_, nullptr)), unsigned_(std::exchange(o.unsigned_, nullptr)) {}
  Seat& operator=(Seat&&) = delete;
  ~Seat() {
    signed_in();
    if (open_) --*open_;
  }
  void signed_in() {
    if (unsigned_) --*std::exchange(unsigned_, nullptr);
  }

private:
  std::atomic<int>* open_;
  std::atomic<int>* unsigned_;
};

// The stream under a WebSocket, counting the frames its peer sends as they arrive. Beast
// answers pings and passes over empty pieces of a message on its own, so above it a flood
// of them is never seen; here every frame counts, and a peer past frames_per_second in any
// second has its read fail, which ends the socket.
template <class Next>
class FrameCounted {
public:
  using executor_type = typename Next::executor_type;
  using next_layer_type = Next;

  FrameCounted(Next&& next, int frames_per_second) : next_(std::move(next)), per_second_(frames_per_second) {}
  Next& next_layer() { return next_; }
  const Next& next_layer() const { return next_; }
  executor_type get_executor() { return next_.get_executor(); }

  template <class Buffers, class Token>
  auto async_read_some(const Buffers& buffers, Token&& token) {
    return asio::async_initiate<Token, void(beast::error_code, std::size_t)>(
        [this](auto handler, const Buffers& b) {
          next_.async_read_some(b, [this, b, handler = std::move(handler)](beast::error_code ec, std::size_t n) mutable {
            if (!ec && over_budget(b, n)) ec = asio::error::connection_aborted;
            handler(ec, n);
          });
        },
        token, buffers);
  }
  template <class Buffers, class Token>
  auto async_write_some(const Buffers& buffers, Token&& token) {
    return next_.async_write_some(buffers, std::forward<Token>(token));
  }

private:
  // Walks the frame headers in the bytes just read; the payloads are only skipped.
  template <class Buffers>
  bool over_budget(const Buffers& buffers, std::size_t n) {
    for (auto it = asio::buffer_sequence_begin(buffers); n > 0 && it != asio::buffer_sequence_end(buffers); ++it) {
      const asio::const_buffer piece(*it);
      const auto* p = static_cast<const unsigned char*>(piece.data());
      const std::size_t len = std::min(n, piece.size());
      n -= len;
      for (std::size_t i = 0; i < len;) {
        if (skip_ > 0) {
          const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(skip_, len - i));
          skip_ -= k;
          i += k;
          continue;
        }
        const unsigned char c = p[i++];
        if (state_ == 0) {
          state_ = 1;  // FIN and opcode
        } else if (state_ == 1) {
          mask_ = (c & 0x80) ? 4 : 0;
          length_ = c & 0x7f;
          extra_ = length_ == 126 ? 2 : length_ == 127 ? 8 : 0;
          if (extra_ > 0) {
            length_ = 0;
            state_ = 2;
          } else if (frame_ends_header()) {
            return true;
          }
        } else {
          length_ = (length_ << 8) | c;
          if (--extra_ == 0 && frame_ends_header()) return true;
        }
      }
    }
    return false;
  }
  bool frame_ends_header() {
    skip_ = mask_ + length_;
    state_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - window_start_ >= std::chrono::seconds(1)) {
      window_start_ = now;
      in_window_ = 0;
    }
    return ++in_window_ > per_second_;
  }

  Next next_;
  int per_second_;
  int state_ = 0;  // 0: next byte starts a frame; 1: the length byte; 2: extended length
  int extra_ = 0;
  std::uint64_t mask_ = 0, length_ = 0, skip_ = 0;
  std::chrono::steady_clock::time_point window_start_{};
  int in_window_ = 0;
};

template <class Next>
void teardown(beast::role_type role, FrameCounted<Next>& s, beast::error_code& ec) {
  using beast::websocket::teardown;
  teardown(role, s.next_layer(), ec);
}
template <class Next, class Handler>
void async_teardown(beast::role_type role, FrameCounted<Next>& s, Handler&& handler) {
  using beast::websocket::async_teardown;
  async_teardown(role, s.next_layer(), std::forward<Handler>(handler));
}

// One log line every few seconds for a thing that may happen thousands of times a second.
class QuietLog {
public:
  void say(const std::string& text) {
    const auto now = std::chrono::steady_clock::now();
    if (said_ && now - last_ < std::chrono::seconds(5)) {
      ++quiet_;
      return;
    }
    std::cerr << "varnelo-server: " << text;
    if (quiet_ > 0) std::cerr << " (and " << quiet_ << " times since the last report)";
    std::cerr << std::endl;
    said_ = true;
    last_ = now;
    quiet_ = 0;
  }

private:
  bool said_ = false;
  std::chrono::steady_clock::time_point last_;
  long quiet_ = 0;
};

}  // namespace

struct Transport::Impl {
  const Settings& settings;
  const Clock* clock;
  TransportHooks hooks;

  // Declared before the loops, so they outlive them: the connections' frames, destroyed with
  // their loops, still count themselves out, leave the waiting list and find the registry.
  // Open connections, and those of them that are not signed-in sockets; their caps (bind()).
  std::atomic<int> open_conns{0}, unsigned_conns{0};
  int conn_cap = 0, unsigned_cap = 0;
  std::string limits;
  QuietLog accept_log, cap_log;  // on the acceptor's loop
  // Connections waiting for a request header, oldest first (ids only grow): when the unsigned
  // places are full, the one that has waited longest makes way for a new connection, so idle
  // connections cannot keep out the requests of others.
  std::mutex waiting_mu;
  std::map<std::uint64_t, std::function<void()>> waiting;
  std::uint64_t next_waiting = 0;

  mutable std::mutex registry_mu;
  std::map<std::uint64_t, std::set<std::shared_ptr<Outlet>>> registry;
  std::atomic<std::size_t> sockets{0};
  std::uint64_t attached = 0;  // under registry_mu

  // Each network thread runs a loop of its own, and a socket lives on one of them for its
  // whole life: a message for thousands of sockets is handed to each loop once, not posted
  // to every socket across threads. The first loop goes first when the server is destroyed:
  // its pending accept holds a socket of another loop.
  std::vector<std::unique_ptr<asio::io_context>> more_loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  asio::io_context ioc;  // also the acceptor's and the rules' timer
  std::atomic<std::size_t> next_loop{0};
  std::optional<ssl::context> tls;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::steady_timer> timer;
  std::optional<asio::strand<asio::io_context::executor_type>> timer_strand;
  std::vector<std::thread> threads;
  std::atomic<bool> running{false};
  int bound_port = 0;

  std::int64_t last_tick_error_ms = 0;  // on the timer strand
  int quiet_tick_errors = 0;

  bool drop_longest_waiting() {
    std::function<void()> drop;
    {
      std::lock_guard lock(waiting_mu);
      if (waiting.empty()) return false;
      drop = std::move(waiting.begin()->second);
      waiting.erase(waiting.begin());
    }
    drop();
    return true;
  }
  // Registers a connection while it waits for a header; ends (on the connection's loop) when destroyed.
  template <class Stream>
  class WaitingForHeader {
  public:
    WaitingForHeader(Impl& d, Stream& stream) : d_(d), waiting_(std::make_shared<bool>(true)) {
      std::lock_guard lock(d.waiting_mu);
      id_ = d.next_waiting++;
      d.waiting.emplace(id_, [ex = stream.get_executor(), w = waiting_, s = &stream] {
        asio::post(ex, [w, s] {
          if (*w) beast::get_lowest_layer(*s).cancel();
        });
      });
    }
    ~WaitingForHeader() {
      *waiting_ = false;
      std::lock_guard lock(d_.waiting_mu);
      d_.waiting.erase(id_);
    }
    WaitingForHeader(const WaitingForHeader&) = delete;
    WaitingForHeader& operator=(const WaitingForHeader&) = delete;

  private:
    Impl& d_;
    std::shared_ptr<bool> waiting_;  // read and cleared on the connection's loop only
    std::uint64_t id_ = 0;
  };

  Impl(const Settings& s, const Clock& c) : settings(s), clock(&c) {}
  // The sockets the registry holds go while their loops, and the socket services of those
  // loops, still exist; the loops' frames then find the registry empty but alive.
  ~Impl() {
    std::map<std::uint64_t, std::set<std::shared_ptr<Outlet>>> gone;
    {
      std::lock_guard lock(registry_mu);
      gone.swap(registry);
    }
  }

  asio::io_context& pick_loop() {
    const std::size_t i = next_loop++ % (more_loops.size() + 1);
    return i == 0 ? ioc : *more_loops[i - 1];
  }
  void route(std::uint64_t member, const std::string& text) {
    auto shared = std::make_shared<const std::string>(text);
    std::lock_guard lock(registry_mu);
    auto it = registry.find(member);
    if (it == registry.end()) return;
    for (const auto& o : it->second) o->deliver(shared);
  }
  // One text for many members (everyone when none are named): every socket's queue holds
  // the same string, and each network loop gets one task for all of its sockets.
  void route_to(const std::vector<std::uint64_t>& members, const std::shared_ptr<const std::string>& text) {
    std::map<asio::io_context*, std::vector<std::shared_ptr<Outlet>>> by_loop;
    {
      std::lock_guard lock(registry_mu);
      auto add = [&](const std::set<std::shared_ptr<Outlet>>& outlets) {
        for (const auto& o : outlets) by_loop[&o->home()].push_back(o);
      };
      if (members.empty()) {
        for (const auto& [id, outlets] : registry) add(outlets);
      } else {
        for (auto member : members)
          if (auto it = registry.find(member); it != registry.end()) add(it->second);
      }
    }
    for (auto& [loop, outlets] : by_loop)
      asio::post(*loop, [outlets = std::move(outlets), text] {
        for (const auto& o : outlets) o->deliver_here(text);
      });
  }
  // A member keeps at most ws_sockets_per_member sockets: the newest wins, so a client
  // that reconnects is never locked out by its own stale sockets.
  void attach(std::uint64_t member, const std::shared_ptr<Outlet>& o) {
    std::lock_guard lock(registry_mu);
    o->order = ++attached;
    auto& mine = registry[member];
    mine.insert(o);
    const std::size_t cap = static_cast<std::size_t>(std::max(1, settings.ws_sockets_per_member));
    while (mine.size() > cap) {
      auto oldest = std::min_element(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a->order < b->order; });
      (*oldest)->end("replaced by a newer connection");
      mine.erase(oldest);
    }
  }
  // Every socket of the member ends, e.g. once its tokens are revoked.
  void close_member(std::uint64_t member) {
    std::lock_guard lock(registry_mu);
    auto it = registry.find(member);
    if (it == registry.end()) return;
    for (const auto& o : it->second) o->end("signed out");
    registry.erase(it);
  }
  void detach(std::uint64_t member, const std::shared_ptr<Outlet>& o) {
    std::lock_guard lock(registry_mu);
    auto it = registry.find(member);
    if (it == registry.end()) return;
    it->second.erase(o);
    if (it->second.empty()) registry.erase(it);
  }

  // The rules' clock: wake when the game has something due, or when poked after a message.
  void arm_timer() {
    if (!running) return;
    try {
      hooks.tick();
    } catch (const std::exception& e) {
      // A store that fails (locked, full, read-only) stalls the rules, not the server; the
      // next tick tries again. One line every few seconds, however often it fails.
      const auto now = clock->now_ms();
      if (now - last_tick_error_ms >= 5'000 || now < last_tick_error_ms) {
        std::cerr << "varnelo-server: game clock failed: " << e.what();
        if (quiet_tick_errors > 0) std::cerr << " (and " << quiet_tick_errors << " times since the last report)";
        std::cerr << std::endl;
        last_tick_error_ms = now;
        quiet_tick_errors = 0;
      } else {
        ++quiet_tick_errors;
      }
    }
    const auto due = hooks.next_due_ms();
    const auto now = clock->now_ms();
    const std::int64_t wait = std::clamp<std::int64_t>(due - now, 1, 50);
    timer->expires_after(std::chrono::milliseconds(wait));
    timer->async_wait(asio::bind_executor(*timer_strand, [this](beast::error_code ec) {
      if (ec == asio::error::operation_aborted && !running) return;
      arm_timer();
    }));
  }
  void poke() {
    asio::post(*timer_strand, [this] {
      if (running) timer->cancel();
    });
  }

  void set_limits();
  awaitable<void> listen();
  template <class Stream>
  awaitable<void> serve_http(Stream stream, Seat seat);
  template <class WsStream>
  awaitable<void> serve_socket(std::shared_ptr<WsStream> ws, std::uint64_t member, std::string token);
};

namespace {

template <class WsStream>
class Socket final : public Outlet, public std::enable_shared_from_this<Socket<WsStream>> {
public:
  Socket(std::shared_ptr<WsStream> ws, asio::io_context& home) : Outlet(home), ws_(std::move(ws)) {}
  void deliver(std::shared_ptr<const std::string> text) override {
    asio::post(ws_->get_executor(), [self = this->shared_from_this(), text] { self->deliver_here(text); });
  }
  void deliver_here(std::shared_ptr<const std::string> text) override {
    if (closed_) return;
    // A peer that stops reading is cut off rather than allowed to grow the queue without bound.
    if (queue_.size() - head_ > 4096) {
      closed_ = true;
      beast::get_lowest_layer(*ws_).cancel();
      return;
    }
    queue_.push_back(std::move(text));
    if (!writing_) {
      writing_ = true;  // set before the writer starts, so no second one is spawned
      asio::co_spawn(ws_->get_executor(), drain(this->shared_from_this()), asio::detached);
    }
  }
  void close() {
    asio::post(ws_->get_executor(), [self = this->shared_from_this()] { self->closed_ = true; });
  }
  void end(std::string reason) override {
    asio::post(ws_->get_executor(), [self = this->shared_from_this(), reason = std::move(reason)] {
      if (self->closed_) return;
      self->closed_ = true;
      asio::co_spawn(self->ws_->get_executor(), finish(self, reason), asio::detached);
    });
  }

private:
  // The close frame waits for a write in progress (Beast orders them); the read that is
  // pending in serve_socket then ends.
  static awaitable<void> finish(std::shared_ptr<Socket> self, std::string reason) {
    beast::error_code ec;
    co_await self->ws_->async_close(websocket::close_reason(websocket::close_code::policy_error, reason),
                                    asio::redirect_error(use_awaitable, ec));
    beast::get_lowest_layer(*self->ws_).cancel();
  }

  // One write at a time per stream: the queue is drained by a single writer.
  static awaitable<void> drain(std::shared_ptr<Socket> self) {
    while (self->head_ < self->queue_.size() && !self->closed_) {
      auto text = std::move(self->queue_[self->head_++]);
      if (self->head_ == self->queue_.size()) {
        self->queue_.clear();
        if (self->queue_.capacity() > 64) self->queue_.shrink_to_fit();  // after a backlog
        self->head_ = 0;
      }
      beast::error_code ec;
      self->ws_->text(true);
      co_await self->ws_->async_write(asio::buffer(*text), asio::redirect_error(use_awaitable, ec));
      if (ec) {
        self->closed_ = true;
        break;
      }
    }
    self->writing_ = false;
  }

  std::shared_ptr<WsStream> ws_;
  // A vector read from head_ on: an idle socket's queue holds no memory, unlike a deque's.
  std::vector<std::shared_ptr<const std::string>> queue_;
  std::size_t head_ = 0;
  bool writing_ = false;
  bool closed_ = false;
};

// Waits for an answer that another thread gives later, without holding a network thread.
awaitable<HttpResponse> answer_of(const std::function<void(HttpResponse::Reply)>& later) {
  asio::use_awaitable_t<> token;
  co_return co_await asio::async_initiate<asio::use_awaitable_t<>, void(HttpResponse)>(
      [&later](auto handler) {
        auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
        later([waiting](HttpResponse res) {
          auto ex = asio::get_associated_executor(*waiting);
          asio::post(ex, [waiting, res = std::move(res)]() mutable { (*waiting)(std::move(res)); });
        });
      },
      token);
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

template <class Stream, class Body>
awaitable<void> write_response(Stream& stream, const HttpResponse& r, unsigned version, bool keep_alive, bool head) {
  http::response<http::string_body> res{static_cast<http::status>(r.status), version};
  res.set(http::field::server, "varnelo-server");
  res.set(http::field::content_type, r.content_type);
  if (r.content_type == "image/webp") res.set(http::field::cache_control, "max-age=3600");
  if (r.retry_after_s > 0) res.set(http::field::retry_after, std::to_string(r.retry_after_s));
  res.keep_alive(keep_alive);
  if (!head) res.body() = r.body;
  res.prepare_payload();
  beast::error_code ec;
  co_await http::async_write(stream, res, asio::redirect_error(use_awaitable, ec));
}

void shut(beast::tcp_stream& s) {
  beast::error_code ec;
  s.socket().shutdown(tcp::socket::shutdown_send, ec);
}
void shut(beast::ssl_stream<beast::tcp_stream>& s) {
  beast::error_code ec;
  beast::get_lowest_layer(s).socket().shutdown(tcp::socket::shutdown_send, ec);
}

}  // namespace

// The open-files limit goes as high as the system lets this process take it, and the
// connection cap stays below it, with room for the store, the pictures and the loops.
void Transport::Impl::set_limits() {
  rlimit lim{};
  rlim_t before = 0;
  if (::getrlimit(RLIMIT_NOFILE, &lim) == 0) {
    before = lim.rlim_cur;
    const rlim_t want = std::min<rlim_t>(lim.rlim_max, 1u << 20);
    if (lim.rlim_cur < want) {
      lim.rlim_cur = want;
      if (::setrlimit(RLIMIT_NOFILE, &lim) != 0) ::getrlimit(RLIMIT_NOFILE, &lim);
    }
  }
  const auto files = static_cast<long long>(std::min<rlim_t>(lim.rlim_cur, 1u << 20));
  const long long fit = files > 128 ? files - 64 : files / 2;
  conn_cap = static_cast<int>(settings.max_connections > 0 ? settings.max_connections : std::max(2LL, fit));
  unsigned_cap = std::max(1, conn_cap - conn_cap * settings.signed_in_reserve_percent / 100);
  limits = "open files " + std::to_string(files);
  if (static_cast<long long>(before) != files) limits += " (raised from " + std::to_string(before) + ")";
  limits += "; connections at most " + std::to_string(conn_cap) + ", " + std::to_string(conn_cap - unsigned_cap) +
            " of them kept for signed-in sockets";
  if (conn_cap > fit) limits += " (more than the open files leave room for)";
}

awaitable<void> Transport::Impl::listen() {
  asio::steady_timer pause(ioc);
  std::int64_t pause_ms = 0;
  while (running) {
    beast::error_code ec;
    tcp::socket socket(pick_loop());
    co_await acceptor->async_accept(socket, asio::redirect_error(use_awaitable, ec));
    if (ec) {
      if (!running || ec == asio::error::operation_aborted) co_return;
      // Out of descriptors or memory: trying again at once would spin. The connection waits
      // in the backlog while others end; each pause is longer, up to acceptBackoffMs.
      pause_ms = std::min<std::int64_t>(settings.accept_backoff_ms, std::max<std::int64_t>(5, pause_ms * 2));
      accept_log.say("accepting a connection failed (" + ec.message() + "); pausing " + std::to_string(pause_ms) + " ms");
      pause.expires_after(std::chrono::milliseconds(pause_ms));
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
      continue;
    }
    pause_ms = 0;
    // Past the cap a connection is closed at once. Unsigned ones (idle, half-sent, still in
    // their request) may not take the places kept for signed-in sockets: when theirs are
    // full, the one that has waited longest for its header goes, or else the new one.
    const bool unsigned_full = unsigned_conns.load() >= unsigned_cap;
    if (open_conns.load() >= conn_cap || (unsigned_full && !drop_longest_waiting())) {
      socket.close(ec);
      cap_log.say("connection limit reached (" + std::to_string(open_conns.load()) + " open, " +
                  std::to_string(unsigned_conns.load()) + " of them not signed in); closing new connections");
      continue;
    }
    if (unsigned_full)
      cap_log.say("connection limit reached (" + std::to_string(unsigned_conns.load()) +
                  " not signed in); closing those that waited longest for a request");
    Seat seat(open_conns, unsigned_conns);
    socket.set_option(tcp::no_delay(true), ec);
    auto exec = socket.get_executor();
    if (tls) {
      asio::co_spawn(exec, [this, s = std::move(socket), seat = std::move(seat)]() mutable -> awaitable<void> {
        beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(s)), *tls);
        beast::get_lowest_layer(stream).expires_after(std::chrono::milliseconds(settings.header_timeout_ms));
        beast::error_code hec;
        {
          WaitingForHeader<decltype(stream)> in_line(*this, stream);
          co_await stream.async_handshake(ssl::stream_base::server, asio::redirect_error(use_awaitable, hec));
        }
        if (hec) co_return;
        co_await serve_http(std::move(stream), std::move(seat));
      }, asio::detached);
    } else {
      asio::co_spawn(exec, serve_http(beast::tcp_stream(std::move(socket)), std::move(seat)), asio::detached);
    }
  }
}

namespace {

// A body's length must be plain: Content-Length, or "chunked" as the only coding. Anything
// else (both, another coding) could be read one way here and another by a proxy in front,
// and the rest of the body taken for a second request.
bool unclear_length(const http::request_header<>& h) {
  const auto codings = h.equal_range(http::field::transfer_encoding);
  if (codings.first == codings.second) return false;
  if (h.count(http::field::content_length) != 0 || std::next(codings.first) != codings.second) return true;
  std::string v = lower(std::string(codings.first->value()));
  v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == ' ' || c == '\t'; }), v.end());
  return v != "chunked";
}

}  // namespace

template <class Stream>
awaitable<void> Transport::Impl::serve_http(Stream stream, Seat seat) {
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(settings.body_limit);
    parser.header_limit(16 * 1024);
    // A header gets a short while, so idle or trickling connections do not hold their places.
    beast::get_lowest_layer(stream).expires_after(std::chrono::milliseconds(settings.header_timeout_ms));
    beast::error_code ec;
    {
      WaitingForHeader<Stream> in_line(*this, stream);
      co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
    }
    if (ec == http::error::bad_transfer_encoding || ec == http::error::bad_content_length ||
        (!ec && unclear_length(parser.get().base()))) {
      co_await write_response<Stream, http::string_body>(
          stream, error_response(400, "Transfer-Encoding is only \"chunked\", without a Content-Length."), 11, false, false);
      shut(stream);
      co_return;
    }
    if (!ec && !parser.is_done()) {
      beast::get_lowest_layer(stream).expires_after(std::chrono::milliseconds(settings.request_timeout_ms));
      co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
    }
    if (ec == http::error::body_limit) {
      co_await write_response<Stream, http::string_body>(stream, error_response(413, "The body is too large."), 11, false, false);
      shut(stream);
      co_return;
    }
    if (ec) co_return;
    auto req = parser.release();
    std::map<std::string, std::string> q;
    const std::string path = split_target(std::string(req.target()), q);
    if (websocket::is_upgrade(req)) {
      if (path != settings.socket_path) {
        co_await write_response<Stream, http::string_body>(stream, error_response(404, "No socket here."), req.version(), false, false);
        shut(stream);
        co_return;
      }
      // The socket acts for the member whose session token came with the upgrade, and no one else.
      const std::string token(req["token"]);
      std::optional<std::uint64_t> member;
      bool store_failed = false;
      try {
        member = hooks.authenticate(token);
      } catch (const std::exception& e) {
        std::cerr << "varnelo-server: socket sign-in failed: " << e.what() << std::endl;
        store_failed = true;
      }
      if (store_failed) {
        co_await write_response<Stream, http::string_body>(stream, error_response(500, "The store failed; try again."),
                                                           req.version(), false, false);
        shut(stream);
        co_return;
      }
      if (!member) {
        co_await write_response<Stream, http::string_body>(stream, error_response(401, "The token header is missing or not valid."),
                                                           req.version(), false, false);
        shut(stream);
        co_return;
      }
      beast::get_lowest_layer(stream).expires_never();
      auto ws = std::make_shared<websocket::stream<FrameCounted<Stream>>>(std::move(stream), settings.ws_frames_per_second);
      ws->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
      ws->read_message_max(settings.ws_message_limit);
      co_await ws->async_accept(req, asio::redirect_error(use_awaitable, ec));
      if (ec) co_return;
      seat.signed_in();
      // An open socket keeps neither the upgrade request nor its read buffer: thousands are open.
      req = {};
      buffer = beast::flat_buffer();
      co_await serve_socket(ws, *member, token);
      co_return;
    }
    HttpRequest r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    for (const auto& f : req) r.headers[lower(std::string(f.name_string()))] = std::string(f.value());
    r.body = std::move(req.body());
    HttpResponse res = hooks.http(r);
    if (res.later) res = co_await answer_of(res.later);
    poke();
    co_await write_response<Stream, http::string_body>(stream, res, req.version(), req.keep_alive(), r.method == "HEAD");
    if (!req.keep_alive()) {
      shut(stream);
      co_return;
    }
  }
}

template <class WsStream>
awaitable<void> Transport::Impl::serve_socket(std::shared_ptr<WsStream> ws, std::uint64_t member, std::string token) {
  auto outlet = std::make_shared<Socket<WsStream>>(ws, static_cast<asio::io_context&>(beast::get_lowest_layer(*ws).get_executor().context()));
  attach(member, outlet);
  ++sockets;
  // A log-out between the upgrade's sign-in and attach found no socket to close: look again.
  bool revoked = false;
  try {
    revoked = !hooks.authenticate(token);
  } catch (const std::exception&) {
  }
  if (revoked) outlet->end("signed out");
  beast::flat_buffer buffer;
  auto window_start = std::chrono::steady_clock::now();
  int in_window = 0;
  for (;;) {
    beast::error_code ec;
    buffer.clear();
    buffer.shrink_to_fit();
    // Small pieces: a socket waiting for its next message then holds a small read buffer, not
    // a whole frame's worth (thousands wait at once).
    do co_await ws->async_read_some(buffer, 256, asio::redirect_error(use_awaitable, ec));
    while (!ec && !ws->is_message_done());
    if (ec) break;
    const auto now = std::chrono::steady_clock::now();
    if (now - window_start >= std::chrono::seconds(1)) {
      window_start = now;
      in_window = 0;
    }
    if (++in_window > settings.ws_messages_per_second) {
      // A flood ends the connection; the client reconnects and introduces itself again.
      co_await ws->async_close(websocket::close_reason(websocket::close_code::policy_error, "too many messages"),
                               asio::redirect_error(use_awaitable, ec));
      break;
    }
    if (!ws->got_text()) continue;
    const std::string text = beast::buffers_to_string(buffer.data());
    try {
      hooks.socket_text(member, text);
    } catch (const std::exception& e) {
      // The sender hears that its message failed; the server and the socket go on.
      std::cerr << "varnelo-server: socket message failed: " << e.what() << std::endl;
      outlet->deliver(std::make_shared<const std::string>(
          socket_message("ERROR", ojson{{"message", std::string("Internal error: ") + e.what()}}, 500)));
    }
    poke();
  }
  outlet->close();
  detach(member, outlet);
  --sockets;
}

Transport::Transport(const Settings& settings, const Clock& clock) : impl_(std::make_unique<Impl>(settings, clock)) {}

Transport::~Transport() { stop(); }

std::string Transport::bind() {
  auto& d = *impl_;
  if (!d.settings.tls_cert.empty() || !d.settings.tls_key.empty()) {
    if (d.settings.tls_cert.empty() || d.settings.tls_key.empty()) return "TLS needs both a certificate and a key";
    d.tls.emplace(ssl::context::tls_server);
    beast::error_code ec;
    d.tls->use_certificate_chain_file(d.settings.tls_cert, ec);
    if (ec) return "cannot read TLS certificate " + d.settings.tls_cert + ": " + ec.message();
    d.tls->use_private_key_file(d.settings.tls_key, ssl::context::pem, ec);
    if (ec) return "cannot read TLS key " + d.settings.tls_key + ": " + ec.message();
  }
  beast::error_code ec;
  auto address = asio::ip::make_address(d.settings.host, ec);
  if (ec) return "bad host address " + d.settings.host;
  d.acceptor.emplace(d.ioc);
  tcp::endpoint ep(address, static_cast<unsigned short>(d.settings.port));
  d.acceptor->open(ep.protocol(), ec);
  if (!ec) d.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) d.acceptor->bind(ep, ec);
  if (!ec) d.acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return "cannot listen on " + d.settings.host + ":" + std::to_string(d.settings.port) + ": " + ec.message();
  d.bound_port = d.acceptor->local_endpoint().port();
  d.set_limits();
  return {};
}

void Transport::run(TransportHooks hooks) {
  auto& d = *impl_;
  d.hooks = std::move(hooks);
  d.running = true;
  d.timer_strand.emplace(asio::make_strand(d.ioc));
  d.timer.emplace(*d.timer_strand);
  asio::post(*d.timer_strand, [&d] { d.arm_timer(); });
  asio::co_spawn(d.ioc, d.listen(), asio::detached);
  const int n = std::max(1, d.settings.threads);
  for (int i = 1; i < n; ++i) {
    d.more_loops.push_back(std::make_unique<asio::io_context>(1));
    d.keep_running.push_back(asio::make_work_guard(*d.more_loops.back()));
  }
  d.threads.emplace_back([&d] { d.ioc.run(); });
  for (auto& loop : d.more_loops) d.threads.emplace_back([&loop] { loop->run(); });
}

void Transport::stop() {
  auto& d = *impl_;
  if (!d.running.exchange(false)) return;
  asio::post(d.ioc, [&d] {
    beast::error_code ec;
    if (d.acceptor) d.acceptor->close(ec);
  });
  d.ioc.stop();
  for (auto& loop : d.more_loops) loop->stop();
  for (auto& t : d.threads) t.join();
  d.threads.clear();
}

int Transport::port() const { return impl_->bound_port; }
const std::string& Transport::limits() const { return impl_->limits; }
void Transport::send(std::uint64_t member, const std::string& text) { impl_->route(member, text); }
void Transport::send_to(const std::vector<std::uint64_t>& members, const std::shared_ptr<const std::string>& text) {
  impl_->route_to(members, text);
}
void Transport::close_member(std::uint64_t member) { impl_->close_member(member); }
std::size_t Transport::socket_count() const { return impl_->sockets.load(); }

}  // namespace varnelo::server
