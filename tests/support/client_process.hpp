#pragma once
// The client program (varnelo) as a child process, headless, with its own data folder and a
// session record, its output in a file that a test or a benchmark reads as it grows.
#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/server_process.hpp"
#include "support/temp_folder.hpp"

namespace test_support {

class ClientProcess {
 public:
  // Runs `varnelo --headless --session RECORD --data FOLDER ARGS...`.
  ClientProcess(const std::string& session_record, const std::vector<std::string>& args);
  ~ClientProcess();
  ClientProcess(const ClientProcess&) = delete;
  ClientProcess& operator=(const ClientProcess&) = delete;

  static bool available();  // false when the build has no client program

  // The exit status once it has ended (128 + N for signal N), or nullopt when still running
  // after the timeout.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // True when a line containing `needle` was printed within the timeout.
  bool wait_for(std::string_view needle, std::chrono::milliseconds timeout);
  void kill(int signal = 9);

  std::string output() const;
  // The printed lines that start with prefix.
  std::vector<std::string> lines(std::string_view prefix) const;
  // CPU time (user + system) and peak resident memory, once it has ended.
  double cpu_seconds() const;
  long peak_kib() const { return usage_.ru_maxrss; }

 private:
  TempFolder folder_{"varnelo-client"};
  pid_t pid_ = -1;
  std::optional<int> status_;
  rusage usage_{};
};

// A command's standard output (the server's session command, for one).
std::string command_output(const std::vector<std::string>& args);

}  // namespace test_support
