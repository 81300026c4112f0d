/*
 * Checks which addresses `UrlOpener` accepts and how it starts the program that opens them. The
 * acceptance tests replace the launcher with a `Recorder`, so nothing is started and the exact
 * argument list can be compared. The spawn tests run small shell scripts written to a temporary
 * folder, which report in a file what they received. Those tests wait for the child before reading
 * that file.
 */
#include "engine/platform/url_opener.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "support/temp_folder.hpp"

namespace {

// Stands in for the launcher and the warning sink of an opener.
struct Recorder {
  std::vector<std::vector<std::string>> calls;
  std::vector<std::string> warnings;
  bool launch_result = true;

  // Both callbacks hold `this`, so the recorder must outlive the opener it returns.
  // `launch_result` is read at launch time, not copied here.
  engine::UrlOpener opener() {
    return engine::UrlOpener(
        [this](const std::vector<std::string>& argv) {
          calls.push_back(argv);
          return launch_result;
        },
        [this](std::string line) { warnings.push_back(std::move(line)); });
  }
};

// Addresses that must reach the opener exactly as given, as one argument, whatever a shell
// would have made of them.
const std::vector<std::string> kOddButValid = {
    "https://example.com/",
    "HTTP://EXAMPLE.COM/Upper",
    "https://example.com/a b?q=$(touch pwned)&x=`id`;echo|cat>out 'q' \"dq\" #frag",
    "https://example.com/${HOME}/*?/~",
    "http://localhost:8080/path?x=1&y=2",
    "https://例え.jp/パス?ü=1",
    "mailto:support@example.com?subject=Hi there&body=a;b",
};

TEST(UrlOpener, PassesTheAddressVerbatimAsTheOnlyArgumentOfXdgOpen) {
  for (const auto& address : kOddButValid) {
    SCOPED_TRACE(address);
    Recorder recorder;
    EXPECT_TRUE(recorder.opener().open(address));
    ASSERT_EQ(recorder.calls.size(), 1u);
    // Comparing the whole list shows that the address was neither split at its spaces nor escaped,
    // and that no option was added.
    EXPECT_EQ(recorder.calls[0], (std::vector<std::string>{"xdg-open", address}));
    EXPECT_TRUE(recorder.warnings.empty());
  }
}

TEST(UrlOpener, RefusesOtherSchemesAndControlCharacters) {
  struct Case {
    std::string address;
    std::string reason;
  };
  // Each reason is a fragment of the expected warning, so a case refused on other grounds fails.
  // The NUL case needs its explicit length: 20 characters of address, the NUL and `x` make 22, and
  // without it the string would end before the NUL.
  const std::vector<Case> cases = {
      {"", "empty"},
      {"www.example.com", "no scheme"},
      {"javascript:alert(1)", "only http"},
      {"file:///etc/passwd", "only http"},
      {"ftp://example.com/", "only http"},
      {"-n https://example.com", "only http"},
      {"xdg-open:https://example.com", "only http"},
      {"https://example.com/\n--help", "control"},
      {"https://example.com/\tx", "control"},
      {"https://example.com/\x7f", "control"},
      {std::string("https://example.com/\0x", 22), "control"},
      {"https://example.com/\xc2\x85next", "control"},  // U+0085, a line break to some readers
      {"http:", "no host"},
      {"https:example.com", "no host"},
      {"https:///etc/passwd", "no host"},
      {"mailto:", "empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    Recorder recorder;
    EXPECT_FALSE(recorder.opener().open(c.address));
    // Refusal has to come before the launcher is called, not merely turn the result into false.
    EXPECT_TRUE(recorder.calls.empty());
    ASSERT_EQ(recorder.warnings.size(), 1u);
    EXPECT_NE(recorder.warnings[0].find(c.reason), std::string::npos) << recorder.warnings[0];
  }
}

TEST(UrlOpener, ReportsALauncherThatCouldNotStart) {
  Recorder recorder;
  recorder.launch_result = false;
  EXPECT_FALSE(recorder.opener().open("https://example.com/"));
  // One recorded call tells a failed launch from a refused address, which would leave the list
  // empty.
  EXPECT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.warnings.size(), 1u);
}

TEST(UrlOpener, SpawnsWithoutAShell) {
  test_support::TempFolder dir;
  const auto out = dir / "args";
  const auto program = dir / "fake-opener";
  {
    // The inner block closes the stream before the spawn: the script is then complete on disk, and
    // Linux can refuse to execute a file that is still open for writing.
    std::ofstream script(program);
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" > '" << out.string() << "'\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out.string() << "'; done\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);

  // This address holds `$(touch pwned)`, backticks, a pipe, a redirection and both kinds of
  // quotes.
  const std::string address = kOddButValid[2];
  std::string error;
  auto pid = engine::UrlOpener::spawn({program.string(), address}, &error);
  ASSERT_TRUE(pid.has_value()) << error;
  int status = 0;
  // Waiting reaps the child and makes sure its output is finished before it is read.
  ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // The script prints its argument count first, so the leading 1 proves the address arrived whole.
  EXPECT_EQ(text.str(), "1\n" + address + "\n");
  EXPECT_FALSE(std::filesystem::exists("pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(UrlOpener, TheSpawnedProgramInheritsNoDescriptors) {
  test_support::TempFolder dir;
  const auto out = dir / "fds";
  const auto program = dir / "fake-opener";
  int leaky = ::open((dir / "open-file").c_str(), O_CREAT | O_WRONLY, 0600);  // no O_CLOEXEC
  // Rules out a failed open, which gives -1, and the numbers 0 to 2 of the standard streams.
  ASSERT_GE(leaky, 3);
  {
    std::ofstream script(program);
    script << "#!/bin/sh\nif [ -e /proc/self/fd/" << leaky << " ]; then echo inherited; else echo closed; fi > '"
           << out.string() << "'\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The descriptor is still open here and is closed only afterwards, so the child would see it if
  // `spawn` let it through.
  auto pid = engine::UrlOpener::spawn({program.string()});
  ::close(leaky);
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(::waitpid(*pid, nullptr, 0), *pid);
  std::ifstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "closed");
}

TEST(UrlOpener, SpawnReportsAMissingProgram) {
  std::string error;
  EXPECT_FALSE(engine::UrlOpener::spawn({"varnelo-no-such-program-here", "https://example.com/"}, &error));
  EXPECT_NE(error.find("varnelo-no-such-program-here"), std::string::npos);
  // An empty argument list names no program and must fail like a missing one.
  EXPECT_FALSE(engine::UrlOpener::spawn({}, &error));
  EXPECT_FALSE(engine::UrlOpener::spawn_detached({"varnelo-no-such-program-here"}, &error));
}

}  // namespace
