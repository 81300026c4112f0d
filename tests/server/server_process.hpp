#pragma once
// Runs the varnelo-server program as a child process, so that tests can kill it outright.
#include <sys/types.h>

#include <string>
#include <vector>

namespace varnelo::server::testing {

class ServerProcess {
public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts the program with the arguments and waits for its "listening on" line; the port
  // read from it, or 0 with the reason in error().
  int start(const std::vector<std::string>& args);
  // SIGKILL and reap: the process gets no chance to tidy up.
  void kill_hard();
  // SIGTERM and reap; the exit status.
  int stop();
  const std::string& error() const { return error_; }
  const std::string& first_line() const { return first_line_; }

private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string error_, first_line_;
};

}  // namespace varnelo::server::testing
