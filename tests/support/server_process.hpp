#pragma once
// A real reference server for integration tests: started as a child process on a free
// loopback port with its own data folder, signed into with its `session` command, and killed
// or restarted on the same port and folder when a test needs the server to go away.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"

namespace test_support {

class ServerProcess {
 public:
  // Extra arguments go after the standard ones (e.g. {"--bots", "3"}).
  explicit ServerProcess(std::vector<std::string> extra_args = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  static bool available();  // false when the build has no server
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  bool tls() const { return tls_; }
  std::string base_url() const { return (tls_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_); }
  const std::filesystem::path& data_folder() const { return data_.path(); }

  // The session record (JSON text) for a member, from `varnelo-server session`.
  std::string session(const std::string& name, const std::vector<std::string>& flags = {}) const;

  // Adds members and finished games to the store with the `seed` command; its summary line.
  std::string seed(int players, int games) const;

  void kill(int signal = 9);
  // Starts again on the same port and data folder; false when it did not come up.
  bool restart();

 private:
  bool start(int port);

  TempFolder data_{"varnelo-server-data"};
  std::vector<std::string> extra_;
  pid_t pid_ = -1;
  int port_ = 0;
  bool tls_ = false;
};

}  // namespace test_support
