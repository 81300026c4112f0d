/*
 * Passes bytes between clients and a target port, with delays, cuts and freezes on demand. The
 * acceptor thread opens a server connection for each client and gives the pair a Link with its own
 * pump thread, which moves bytes both ways. The controlling calls reach the pumps through atomics,
 * while lock_ guards the list of links. Links stay in the list, with their descriptors open, until
 * the destructor has joined their pumps.
 */
#include "support/tcp_relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <random>
#include <stdexcept>
#include <string>

namespace test_support {

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  return addr;
}

// A send may take only part of the bytes: if 4 of 10 go out, the loop moves on by 4 and sends the
// other 6. MSG_NOSIGNAL makes a closed peer a false result instead of a signal that ends the
// process.
bool write_all(int fd, const char* data, ssize_t n) {
  while (n > 0) {
    const ssize_t w = ::send(fd, data, static_cast<std::size_t>(n), MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= w;
  }
  return true;
}

}  // namespace

TcpRelay::TcpRelay(int target_port, int listen_port) : target_port_(target_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Lets a fixed listen_port be bound again while earlier connections on it are still in
  // TIME_WAIT.
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr = loopback(listen_port);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 16) != 0)
    throw std::runtime_error("relay: cannot listen");
  socklen_t len = sizeof addr;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

TcpRelay::~TcpRelay() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  ::close(listener_);
  // The acceptor is already joined, so no link can be added after this cut. It must come before
  // the guard below, because cut_all takes the same non-recursive lock. The pumps never take
  // lock_, so joining them while holding it cannot deadlock.
  cut_all();
  std::lock_guard guard(lock_);
  for (auto& link : links_) {
    if (link->pump.joinable()) link->pump.join();
    ::close(link->client);
    ::close(link->server);
  }
}

void TcpRelay::accept_loop() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target = loopback(target_port_);
    if (::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      ::close(server);
      ::close(client);
      continue;
    }
    // Small writes go out at once, as a game's messages should; the delay is ours to add.
    const int yes = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // The seed is the connection's number, so the first relayed connection starts the same random
    // sequence in each run. Clients whose server connection failed are not counted.
    const unsigned seed = static_cast<unsigned>(++accepted_);
    auto link = std::make_unique<Link>();
    link->client = client;
    link->server = server;
    // The Link lives on the heap, so this reference stays valid when the unique_ptr moves into
    // links_.
    Link& ref = *link;
    std::lock_guard guard(lock_);
    link->pump = std::thread([this, &ref, seed] { pump(ref, seed); });
    links_.push_back(std::move(link));
  }
}

void TcpRelay::pump(Link& link, unsigned seed) {
  using Clock = std::chrono::steady_clock;
  struct Chunk {
    Clock::time_point due;
    std::string bytes;
  };
  std::deque<Chunk> queued[2];  // 0: to the server, 1: to the client
  std::mt19937 random(seed);
  char buf[16384];
  auto due_for = [&](int dir) {
    const auto base = std::chrono::microseconds(delay_[dir * 2].load());
    const auto jitter = delay_[dir * 2 + 1].load();
    auto wait = base;
    if (jitter > 0)
      wait += std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(-jitter, jitter)(random));
    auto due = Clock::now() + std::max(wait, std::chrono::microseconds(0));
    // Keeps the byte order despite jitter: if the chunk ahead is due in 50 ms and this one drew
    // 30, it also waits 50.
    if (!queued[dir].empty()) due = std::max(due, queued[dir].back().due);
    return due;
  };
  bool ended = false;  // one side closed: what is queued still goes, then the link ends
  while (!link.done) {
    // Wait for bytes, or for the next chunk that falls due.
    auto wait = std::chrono::nanoseconds(std::chrono::milliseconds(20));
    // Takes the shortest wait: chunks due in 5 and 12 ms give 5, and an overdue one gives 0. The
    // 20 ms ceiling makes an idle pump look at done and frozen regularly.
    for (const auto& q : queued)
      if (!q.empty())
        wait = std::clamp(std::chrono::nanoseconds(q.front().due - Clock::now()), std::chrono::nanoseconds(0), wait);
    if (ended && queued[0].empty() && queued[1].empty()) break;
    const timespec ts{static_cast<time_t>(wait.count() / 1'000'000'000),
                      static_cast<long>(wait.count() % 1'000'000'000)};
    // Once ended, the sockets are left out (a negative descriptor), or their hang-up would wake
    // the wait at once, again and again.
    pollfd fds[2] = {{ended ? -1 : link.client, POLLIN, 0}, {ended ? -1 : link.server, POLLIN, 0}};
    const int ready = ::ppoll(fds, 2, &ts, nullptr);
    // A frozen link keeps its sockets but moves nothing, so the kernel buffers hold the bytes.
    if (link.frozen) {
      // Unread bytes would make ppoll return at once, so the sleep keeps a frozen link from
      // spinning. Chunks already queued are held back as well.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    for (int i = 0; ready > 0 && !ended && i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      if (n <= 0) {
        ended = true;
        break;
      }
      // The queue must be empty too: after the delay is set back to zero, earlier chunks may still
      // be waiting, and a direct write would overtake them.
      const bool direct = delay_[i * 2].load() == 0 && delay_[i * 2 + 1].load() == 0 && queued[i].empty();
      if (direct) {
        if (!write_all(i == 0 ? link.server : link.client, buf, n)) link.done = true;
      } else {
        const auto due = due_for(i);
        queued[i].push_back(Chunk{due, std::string(buf, static_cast<std::size_t>(n))});
      }
    }
    const auto now = Clock::now();
    for (int i = 0; i < 2 && !link.done; ++i)
      while (!queued[i].empty() && queued[i].front().due <= now) {
        const auto& c = queued[i].front();
        if (!write_all(i == 0 ? link.server : link.client, c.bytes.data(), static_cast<ssize_t>(c.bytes.size()))) {
          link.done = true;
          break;
        }
        queued[i].pop_front();
      }
  }
  // The descriptors are only shut down here; the destructor closes them. Until then their numbers
  // cannot be reused, so cut_all never reaches some other socket.
  link.done = true;
  ::shutdown(link.client, SHUT_RDWR);
  ::shutdown(link.server, SHUT_RDWR);
}

// Direction 0 uses slots 0 and 1, direction 1 uses slots 2 and 3. Chunks already queued keep the
// due time they were given.
void TcpRelay::set_delay(Delay to_server, Delay to_client) {
  delay_[0] = to_server.base.count();
  delay_[1] = to_server.jitter.count();
  delay_[2] = to_client.base.count();
  delay_[3] = to_client.jitter.count();
}

void TcpRelay::cut_all() {
  std::lock_guard guard(lock_);
  for (auto& link : links_) {
    // A link that has already ended is skipped. For the others, done makes the pump leave its
    // loop, and chunks still queued are dropped.
    if (link->done.exchange(true)) continue;
    ::shutdown(link->client, SHUT_RDWR);
    ::shutdown(link->server, SHUT_RDWR);
  }
}

void TcpRelay::freeze_all() {
  std::lock_guard guard(lock_);
  for (auto& link : links_) link->frozen = true;
}

}  // namespace test_support
