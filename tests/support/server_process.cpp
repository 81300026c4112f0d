/*
 * Runs the server binary as a child process and learns its port from the first line it prints.
 * start spawns the child with stdout on a pipe, waits for that line within kStartBudget, then
 * hands the pipe to a background thread that discards the rest. The session and seed commands are
 * separate short runs of the same binary on the same data folder, read to their end. pid_ is above
 * zero only while there is a child to reap, and kill and restart rely on that.
 */
#include "support/server_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

#ifdef VARNELO_TEST_SLOW_START
constexpr std::chrono::seconds kStartBudget{60};  // a sanitized server starts several times slower
#else
constexpr std::chrono::seconds kStartBudget{20};
#endif

std::string server_binary() {
#ifdef VARNELO_SERVER_BIN
  return VARNELO_SERVER_BIN;
#else
  return {};
#endif
}

// Runs argv with stdout on a pipe; returns the child and the read end.
pid_t spawn_with_stdout(const std::vector<std::string>& args, int& out_fd) {
  int fds[2];
  // O_CLOEXEC closes both pipe ends in the child at exec; the copy that adddup2 puts on descriptor
  // 1 lacks the flag and stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn does no PATH search, so args[0] has to be a path to the binary.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or reads would never see end of file after the child
  // exits.
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("could not start " + args[0]);
  }
  out_fd = fds[0];
  return pid;
}

// Reads one line, waiting at most `timeout`.
std::optional<std::string> read_line(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The floor of 1 ms matters at the end: 0.4 ms left rounds down to 0, which would spin, and a
    // negative timeout would make poll wait without limit.
    if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    char c;
    const ssize_t n = read(fd, &c, 1);
    // End of file before a line break means the child has gone or closed its output; the partial
    // line is dropped.
    if (n <= 0) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

// Keeps reading the server's output so that it never blocks on a full pipe.
void drain_in_background(int fd) {
  // The detached thread owns fd from here and closes it once the last write end is gone, so the
  // caller must not close it too.
  std::thread([fd] {
    std::array<char, 4096> buf;
    while (read(fd, buf.data(), buf.size()) > 0) {
    }
    close(fd);
  }).detach();
}

}  // namespace

bool ServerProcess::available() { return !server_binary().empty(); }

ServerProcess::ServerProcess(std::vector<std::string> extra_args) : extra_(std::move(extra_args)) {
  if (!available()) throw std::runtime_error("this build has no varnelo-server");
  if (!start(0)) throw std::runtime_error("varnelo-server did not start");
}

ServerProcess::~ServerProcess() { kill(SIGTERM); }

bool ServerProcess::start(int port) {
  std::vector<std::string> args{server_binary(), "--port", std::to_string(port), "--data",
                                data_.path().string(), "--profile", "fast"};
  args.insert(args.end(), extra_.begin(), extra_.end());
  int fd = -1;
  pid_ = spawn_with_stdout(args, fd);
  const auto line = read_line(fd, kStartBudget);
  // With --tls-cert and --tls-key the server says https.
  const std::string plain = "listening on http://127.0.0.1:", secure = "listening on https://127.0.0.1:";
  const bool is_plain = line && line->rfind(plain, 0) == 0;
  if (!is_plain && !(line && line->rfind(secure, 0) == 0)) {
    close(fd);
    kill(SIGKILL);
    return false;
  }
  tls_ = !is_plain;
  port_ = std::atoi(line->c_str() + (is_plain ? plain : secure).size());
  drain_in_background(fd);
  return port_ > 0;
}

namespace {

// Runs a command of the server binary to its end; its output without the last line break.
std::string run_command(const std::vector<std::string>& args, const std::string& what) {
  int fd = -1;
  const pid_t pid = spawn_with_stdout(args, fd);
  // Output is read to its end before waitpid; the other order could hang, with the child blocked
  // on a full pipe and the parent waiting for its exit.
  std::string out;
  std::array<char, 4096> buf;
  ssize_t n;
  while ((n = read(fd, buf.data(), buf.size())) > 0) out.append(buf.data(), static_cast<std::size_t>(n));
  close(fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(what + " failed");
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

std::string ServerProcess::session(const std::string& name, const std::vector<std::string>& flags) const {
  std::vector<std::string> args{server_binary(), "session", "--name", name, "--port", std::to_string(port_),
                                "--data", data_.path().string(), "--profile", "fast"};
  args.insert(args.end(), flags.begin(), flags.end());
  return run_command(args, "session command for " + name);
}

std::string ServerProcess::seed(int players, int games) const {
  return run_command({server_binary(), "seed", "--players", std::to_string(players), "--games", std::to_string(games),
                      "--data", data_.path().string()},
                     "seed command");
}

void ServerProcess::kill(int signal) {
  // Also keeps -1 away from ::kill, where it would mean every process that the caller may signal.
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  int status = 0;
  // A polite stop gets a few seconds, then the hard one.
  for (int i = 0; i < 100; ++i) {
    // With WNOHANG waitpid returns 0 while the child still runs, so the loop allows 100 x 50 ms,
    // about 5 seconds.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

bool ServerProcess::restart() {
  kill(SIGKILL);
  // The old socket may linger briefly; try the same port a few times.
  for (int i = 0; i < 40; ++i) {
    // port_ outlives the killed child, and an attempt that prints no listening line leaves it
    // unchanged, so each try asks for the same port.
    if (start(port_)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace test_support
