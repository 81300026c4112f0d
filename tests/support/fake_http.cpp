/*
 * Answers HTTP requests on a free loopback port with whatever the handler returns. One background
 * thread accepts and serves connections in turn, so a slow handler holds up the clients behind it.
 * Each connection carries one request: serve() reads and parses it, records it under the lock,
 * calls the handler, writes the reply and closes.
 */
#include "support/fake_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace test_support {

FakeHttp::FakeHttp(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listen_fd_, 16) != 0)
    throw std::runtime_error("fake server: cannot listen");
  // Port 0 let the kernel choose, so the real number is read back. This comes before the thread
  // starts, and base() depends on it.
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { run(); });
}

FakeHttp::~FakeHttp() {
  // An idle run() sees the flag within 20 ms, while a request in progress is finished first. The
  // listening socket closes only after the join, so the thread still polls a valid descriptor.
  stop_ = true;
  thread_.join();
  ::close(listen_fd_);
}

std::string FakeHttp::base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

std::vector<FakeRequest> FakeHttp::requests() const {
  std::lock_guard guard(lock_);
  return requests_;
}

void FakeHttp::run() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd >= 0) serve(fd);
  }
}

void FakeHttp::serve(int fd) {
  std::string data;
  char buf[4096];
  std::size_t header_end = std::string::npos;
  std::size_t length = 0;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) break;
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    // The search covers all bytes so far, so a blank line split between two reads is still found.
    // Once found it is not searched for again.
    if (header_end == std::string::npos && (header_end = data.find("\r\n\r\n")) != std::string::npos) {
      std::string lower = data.substr(0, header_end);
      std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
      if (auto at = lower.find("content-length:"); at != std::string::npos) length = std::stoul(lower.substr(at + 15));
    }
    // With the blank line at 100 and a length of 20, the request is complete at 124 bytes. Without
    // a Content-Length, length stays 0 and the headers end it.
    if (header_end != std::string::npos && data.size() >= header_end + 4 + length) break;
  }
  if (header_end == std::string::npos) {
    ::close(fd);
    return;
  }
  FakeRequest req;
  std::size_t line_end = data.find("\r\n");
  std::string first = data.substr(0, line_end);
  req.method = first.substr(0, first.find(' '));
  // In "GET /a HTTP/1.1" the method has 3 characters and the last space is at 6, so the target is
  // 2 characters from 4: "/a".
  req.target = first.substr(req.method.size() + 1, first.rfind(' ') - req.method.size() - 1);
  for (std::size_t at = line_end + 2; at < header_end;) {
    std::size_t end = data.find("\r\n", at);
    std::string line = data.substr(at, end - at);
    if (auto colon = line.find(':'); colon != std::string::npos) {
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      req.headers[name] = value;
    }
    at = end + 2;
  }
  req.body = data.substr(header_end + 4, length);
  {
    std::lock_guard guard(lock_);
    // Recorded before the handler runs, so a client that has its answer finds its request in
    // requests(). The lock is released first, so the handler may call requests() too.
    requests_.push_back(req);
  }
  FakeReply reply = handler_(req);
  if (!reply.stream.empty()) {
    const std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: " + reply.contentType +
                             "\r\nConnection: close\r\n\r\n";
    std::size_t sent = 0;
    bool ok = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
    // The whole text is offered each time, so the total can pass streamBytes by less than one
    // text. A client that hung up makes send fail, which ends the loop.
    while (ok && !stop_ && sent < reply.streamBytes) {
      const ssize_t n = ::send(fd, reply.stream.data(), reply.stream.size(), MSG_NOSIGNAL);
      ok = n > 0;
      if (ok) sent += static_cast<std::size_t>(n);
      if (reply.streamed) reply.streamed->store(sent);
    }
    ::close(fd);
    return;
  }
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: " + reply.contentType +
                    "\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                    reply.body;
  for (std::size_t sent = 0; sent < out.size();) {
    ssize_t n = ::write(fd, out.data() + sent, out.size() - sent);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace test_support
