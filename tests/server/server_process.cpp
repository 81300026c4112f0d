/*
 * Spawns a child program with its standard output on a pipe, reads the first line to learn the
 * port, and later ends the child with a signal and reaps it. A pid_ above 0 means a child still
 * has to be reaped, and an out_fd_ of 0 or more means the pipe is still open. Both ending paths
 * reset the two to -1, so a repeated call signals and closes nothing.
 */
#include "server/server_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace varnelo::server::testing {

ServerProcess::~ServerProcess() {
  if (pid_ > 0) kill_hard();
}

int ServerProcess::start(const std::vector<std::string>& args) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child; the dup2 copy on standard output lacks the
  // flag and survives the exec.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error_ = std::strerror(errno);
    return 0;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, a child that died early would never show as end of file
  // below.
  close(fds[1]);
  out_fd_ = fds[0];
  if (rc != 0) {
    pid_ = -1;
    error_ = "cannot start " + args[0] + ": " + std::strerror(rc);
    return 0;
  }
  // The first line names the port; a slow (sanitized) start gets time enough.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::string line;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{out_fd_, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    const ssize_t n = read(out_fd_, &c, 1);
    if (n <= 0) break;
    if (c == '\n') break;
    line += c;
  }
  first_line_ = line;
  const std::string prefix = "listening on ";
  const auto colon = line.rfind(':');
  if (line.rfind(prefix, 0) != 0 || colon == std::string::npos) {
    error_ = "no listening line, got: " + line;
    kill_hard();
    return 0;
  }
  return std::atoi(line.c_str() + colon + 1);
}

void ServerProcess::kill_hard() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
}

int ServerProcess::stop() {
  int status = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  if (out_fd_ >= 0) close(out_fd_);
  out_fd_ = -1;
  return status;
}

}  // namespace varnelo::server::testing
