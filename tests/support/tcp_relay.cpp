/*
 * Passes bytes between clients and one target port, with an accept thread that opens a server
 * connection per client and a pump thread per link. Tests steer the links through atomic flags:
 * done ends a pump, frozen makes it idle. lock_ guards links_, and the descriptors of an
 * established link are closed only in the destructor, after its pump is joined, so no pump works
 * on a reused descriptor number.
 */
#include "support/tcp_relay.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace test_support {

namespace {

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  return addr;
}

bool write_all(int fd, const char* data, ssize_t n) {
  while (n > 0) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE that would end the test program.
    const ssize_t w = ::send(fd, data, static_cast<std::size_t>(n), MSG_NOSIGNAL);
    if (w <= 0) return false;
    data += w;
    n -= w;
  }
  return true;
}

}  // namespace

TcpRelay::TcpRelay(int target_port) : target_port_(target_port) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = loopback(0);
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
  // The acceptor is joined by now, so links_ can't grow. cut_all takes lock_ itself and must run
  // before the guard below, as the mutex isn't recursive.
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
    // The 50 ms timeout bounds how long a set stopping_ can go unseen.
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
    ++accepted_;
    auto link = std::make_unique<Link>();
    link->client = client;
    link->server = server;
    // The Link lives on the heap, so this reference stays valid when links_ grows and moves its
    // pointers.
    Link& ref = *link;
    std::lock_guard guard(lock_);
    link->pump = std::thread([&ref] { pump(ref); });
    links_.push_back(std::move(link));
  }
}

void TcpRelay::pump(Link& link) {
  char buf[16384];
  while (!link.done) {
    pollfd fds[2] = {{link.client, POLLIN, 0}, {link.server, POLLIN, 0}};
    if (::poll(fds, 2, 20) <= 0) continue;
    // A frozen link keeps its sockets but moves nothing, so the kernel buffers hold the bytes.
    if (link.frozen) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up or error also goes to recv, whose result of 0 or less then ends the link.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
      if (n <= 0 || !write_all(i == 0 ? link.server : link.client, buf, n)) {
        link.done = true;
        break;
      }
    }
  }
  ::shutdown(link.client, SHUT_RDWR);
  ::shutdown(link.server, SHUT_RDWR);
}

void TcpRelay::cut_all() {
  std::lock_guard guard(lock_);
  for (auto& link : links_) {
    // exchange returns the old value, so a link already finished is skipped.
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
