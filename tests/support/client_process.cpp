/*
 * Starts the client binary as a child process and follows it through its output file and exit
 * status. The constructor writes the session record and spawns the child; wait() later collects it
 * and stores status_ and usage_. Once status_ is set, wait_for(), kill() and the destructor take
 * the child as ended. command_output() stands apart: it runs a command to its end and returns what
 * came through a pipe.
 */
#include "support/client_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {
namespace {

std::string client_binary() {
#ifdef VARNELO_CLIENT_BIN
  return VARNELO_CLIENT_BIN;
#else
  return {};
#endif
}

}  // namespace

bool ClientProcess::available() { return !client_binary().empty() && ServerProcess::available(); }

ClientProcess::ClientProcess(const std::string& session_record, const std::vector<std::string>& args) {
  const auto record = folder_.path() / "session.json";
  {
    // The inner scope closes the stream, so the whole record is written out before the child
    // starts.
    std::ofstream out(record, std::ios::binary);
    out << session_record;
    if (!out) throw std::runtime_error("cannot write " + record.string());
  }
  std::vector<std::string> all{client_binary(), "--headless", "--session", record.string(),
                               "--data", (folder_.path() / "data").string()};
  all.insert(all.end(), args.begin(), args.end());
  const std::string out_path = (folder_.path() / "output.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The actions run in the order added, so stdout must already point at the file when stderr is
  // copied from it.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  // argv points into the strings of all, which must stay unchanged until the spawn returns.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("could not start " + all[0]);
}

ClientProcess::~ClientProcess() {
  // kill() also waits, so the child is normally collected and not left as a zombie.
  if (!status_) kill(SIGKILL);
}

std::optional<int> ClientProcess::wait(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    // WNOHANG returns 0 while the child runs, which lets the loop keep its own deadline. wait4
    // also fills usage_ for cpu_seconds() and peak_kib().
    const pid_t done = wait4(pid_, &status, WNOHANG, &usage_);
    if (done == pid_) {
      // An exit code of 3 stays 3, while an end by SIGKILL (9) becomes 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (done < 0) {
      status_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

bool ClientProcess::wait_for(std::string_view needle, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (output().find(needle) != std::string::npos) return true;
    if (status_ || std::chrono::steady_clock::now() >= until) return false;
    // Doubles as the pause and the check for an end. The output is read once more after the child
    // ends, so its last words are still found.
    wait(std::chrono::milliseconds(50));
  }
}

void ClientProcess::kill(int signal) {
  // A pid of 0 or -1 would signal a whole group of processes, and a collected pid may already
  // belong to another one.
  if (status_ || pid_ <= 0) return;
  ::kill(pid_, signal);
  wait(std::chrono::seconds(10));
}

std::string ClientProcess::output() const {
  std::ifstream in(folder_.path() / "output.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> ClientProcess::lines(std::string_view prefix) const {
  std::vector<std::string> found;
  std::istringstream in(output());
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line);
  return found;
}

double ClientProcess::cpu_seconds() const {
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(usage_.ru_utime) + s(usage_.ru_stime);
}

std::string command_output(const std::vector<std::string>& args) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  // posix_spawn takes non-const char pointers, hence a copy of the arguments.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, read() never sees the end of the stream and the loop below
  // would hang.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buffer[4096];
    // Drained before waitpid, since a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return out;
}

}  // namespace test_support
