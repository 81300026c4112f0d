// A writer killed at random moments must always leave a file that loads cleanly and holds the
// last value whose write returned, or the one being written: never a mix, never a cut.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "engine/platform/prefs.hpp"
#include "tests/engine/platform/prefs_state.hpp"
#include "support/temp_folder.hpp"

extern char** environ;

namespace {

struct Writer {
  pid_t pid = -1;
  int out = -1;  // read end of the child's stdout
  std::string pending;
  long last_done = 0;

  // Reads what the child reported; false at end of stream.
  bool read_some() {
    char buffer[4096];
    ssize_t n = ::read(out, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      last_done = std::stol(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
    return true;
  }
};

Writer start_writer(const std::filesystem::path& file) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  std::string program = PREFS_WRITER_PATH;
  std::string arg = file.string();
  char* argv[] = {program.data(), arg.data(), nullptr};
  Writer writer;
  int err = ::posix_spawn(&writer.pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  EXPECT_EQ(err, 0) << "cannot start " << program;
  writer.out = fds[0];
  return writer;
}

TEST(PrefsDurability, KilledWriterLeavesOldOrNewNeverTorn) {
  test_support::TempFolder dir;
  const auto file = dir / "prefs.txt";
  std::mt19937 random(std::random_device{}());
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);

  long stored = 0;
  int kills = 0;
  int in_flight_landed = 0;
  for (; kills < 200 && std::chrono::steady_clock::now() < deadline; ++kills) {
    Writer writer = start_writer(file);
    ASSERT_GT(writer.pid, 0);
    // Let it complete a random number of writes, then strike at a random point of the next.
    const int writes = std::uniform_int_distribution<int>(0, 6)(random);
    while (writer.last_done < stored + writes && writer.read_some()) {
    }
    const auto spin = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 1500)(random));
    for (auto until = std::chrono::steady_clock::now() + spin; std::chrono::steady_clock::now() < until;) {
    }
    ::kill(writer.pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer.pid, &status, 0), writer.pid);
    while (writer.read_some()) {
    }
    ::close(writer.out);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << WEXITSTATUS(status)
                                     << " (2: damaged value, 3: damaged file)";

    std::vector<std::string> warnings;
    engine::Prefs prefs(file, [&](std::string line) { warnings.push_back(std::move(line)); });
    const auto state = test_support::decode(prefs.get_string(test_support::kKey));
    ASSERT_TRUE(state.has_value()) << "torn value after kill " << kills;
    if (std::filesystem::exists(file)) {
      ASSERT_TRUE(warnings.empty()) << warnings.front();
    } else {
      ASSERT_EQ(writer.last_done, 0);
    }
    // Every write that returned is there; at most the one in flight is there too.
    ASSERT_GE(*state, writer.last_done);
    ASSERT_LE(*state, writer.last_done + 1);
    ASSERT_GE(*state, stored);
    if (*state == writer.last_done + 1) ++in_flight_landed;
    stored = *state;
  }
  EXPECT_GE(kills, 50) << "too few kills in the time allowed";
  EXPECT_GT(stored, 0) << "the writer was never given time to write";
  std::cout << kills << " kills, " << stored << " writes, " << in_flight_landed << " in-flight writes landed\n";

  // Temporaries of the killed writers are cleaned up by the next load; nothing was set aside.
  engine::Prefs prefs(file, [](std::string) {});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"prefs.txt"});
}

}  // namespace
