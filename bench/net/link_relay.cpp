// A delayed link for trying the client by hand: relays a loopback port to the server's, each
// direction slowed by a delay with jitter, until it is stopped (Ctrl-C).
// Usage: link_relay --to PORT [--listen PORT] [--up-ms N] [--down-ms N] [--jitter-ms N]
//   point the session record's addresses at the printed port.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <chrono>
#include <exception>
#include <thread>

#include "support/tcp_relay.hpp"

namespace {

volatile std::sig_atomic_t g_stop = 0;

}  // namespace

int main(int argc, char** argv) {
  int to = 0, listen = 0;
  double up = 0, down = 0, jitter = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const double v = std::atof(argv[i + 1]);
    if (a == "--to") {
      to = static_cast<int>(v);
    } else if (a == "--listen") {
      listen = static_cast<int>(v);
    } else if (a == "--up-ms") {
      up = v;
    } else if (a == "--down-ms") {
      down = v;
    } else if (a == "--jitter-ms") {
      jitter = v;
    } else {
      std::fprintf(stderr, "link_relay: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  if (to <= 0 || to > 65535 || listen < 0 || listen > 65535 || up < 0 || down < 0 || jitter < 0) {
    std::fprintf(stderr, "usage: link_relay --to PORT [--listen PORT] [--up-ms N] [--down-ms N] [--jitter-ms N]\n");
    return 2;
  }
  using us = std::chrono::microseconds;
  auto micros = [](double ms) { return us(static_cast<long long>(ms * 1000)); };
  try {
    test_support::TcpRelay relay(to, listen);
    relay.set_delay({micros(up), micros(jitter)}, {micros(down), micros(jitter)});
    std::printf("link_relay: 127.0.0.1:%d -> 127.0.0.1:%d, up %.1f ms, down %.1f ms, jitter +-%.1f ms\n", relay.port(),
                to, up, down, jitter);
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { g_stop = 1; });
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    while (!g_stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "link_relay: %s\n", e.what());
    return 1;
  }
  return 0;
}
