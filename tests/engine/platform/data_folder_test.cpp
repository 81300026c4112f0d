/*
 * Checks how the data folder's path is chosen from the environment and how missing folders are
 * made with owner-only permissions. The tests change real process state, so each puts it back:
 * ScopedEnv restores variables when it leaves scope, and the umask is restored by hand. Folders
 * are made under a TempFolder and their permission bits read back with mode_of.
 */
#include "engine/platform/data_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>

#include "support/temp_folder.hpp"

namespace {

using test_support::TempFolder;
using test_support::mode_of;

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnv {
 public:
  void set(const char* name, std::optional<std::string> value) {
    // Only the first set of a name records the old value. A second set in the same test, as in the
    // EnsureDefault test, would otherwise save the test's own value as the one to restore.
    if (saved_.find(name) == saved_.end()) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  // An empty optional means the variable was not set at all, which differs from set to "", so the
  // destructor unsets it.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DataFolder, DefaultPathFollowsTheOverrideThenXdgThenHome) {
  using Env = std::optional<std::string>;
  struct Case {
    const char* name;
    Env override_dir, xdg, home;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"override wins", "/srv/data", "/xdg", "/home/u", "/srv/data"},
      {"xdg", std::nullopt, "/xdg", "/home/u", "/xdg/varnelo"},
      {"empty override ignored", "", "/xdg", "/home/u", "/xdg/varnelo"},
      {"relative xdg ignored", std::nullopt, "relative/xdg", "/home/u", "/home/u/.local/share/varnelo"},
      {"empty xdg ignored", std::nullopt, "", "/home/u", "/home/u/.local/share/varnelo"},
      {"home", std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/varnelo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv env;
    // All three variables are set or unset for each case, so values from the machine running the
    // tests cannot decide the result.
    env.set("VARNELO_DATA_DIR", c.override_dir);
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(engine::DataFolder::default_path(), std::filesystem::path(c.expected));
  }
}

TEST(DataFolder, WithoutHomeTheUserDatabaseGivesTheHomeFolder) {
  ScopedEnv env;
  env.set("VARNELO_DATA_DIR", std::nullopt);
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  auto path = engine::DataFolder::default_path();
  // The home folder depends on the account running the test, so only the shape is checked:
  // absolute and ending in share/varnelo.
  EXPECT_TRUE(path.is_absolute()) << path;
  EXPECT_EQ(path.filename(), "varnelo");
  EXPECT_EQ(path.parent_path().filename(), "share");
}

TEST(DataFolder, EnsureCreatesEveryMissingLevelOwnerOnlyWhateverTheUmask) {
  TempFolder dir;
  const mode_t old_mask = ::umask(0177);  // would leave new folders at 0600 without a fix-up
  std::string error;
  // The result is stored so the umask can be restored before the assertion: a failing ASSERT_TRUE
  // returns from the test and would leave the mask in place for later ones.
  const bool ok = engine::DataFolder::ensure(dir / "a/b/c/", &error);
  ::umask(old_mask);
  ASSERT_TRUE(ok) << error;
  for (const char* level : {"a", "a/b", "a/b/c"}) EXPECT_EQ(mode_of(dir / level), 0700u) << level;
  EXPECT_TRUE(engine::DataFolder::ensure(dir / "a/b/c", &error)) << error;  // already there
}

TEST(DataFolder, EnsureLeavesExistingFoldersAloneAndReportsAFileInTheWay) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "shared");
  // Set explicitly because the umask also limits create_directory; 0755 differs from 0700, so an
  // unwanted change would show.
  std::filesystem::permissions(dir / "shared", static_cast<std::filesystem::perms>(0755));
  std::string error;
  EXPECT_TRUE(engine::DataFolder::ensure(dir / "shared" / "mine", &error)) << error;
  EXPECT_EQ(mode_of(dir / "shared"), 0755u);
  EXPECT_EQ(mode_of(dir / "shared" / "mine"), 0700u);

  std::ofstream(dir / "file") << "x";
  // The same file blocks twice, once as the target and once as its parent, and both errors must
  // contain its path.
  for (const auto& blocked : {dir / "file", dir / "file" / "below"}) {
    error.clear();
    EXPECT_FALSE(engine::DataFolder::ensure(blocked, &error));
    EXPECT_NE(error.find((dir / "file").string()), std::string::npos) << error;
  }
  EXPECT_FALSE(engine::DataFolder::ensure("", &error));
}

TEST(DataFolder, EnsureDefaultCreatesTheOverrideFolder) {
  TempFolder dir;
  ScopedEnv env;
  env.set("VARNELO_DATA_DIR", (dir / "data").string());
  EXPECT_EQ(engine::DataFolder::ensure_default(), dir / "data");
  EXPECT_EQ(mode_of(dir / "data"), 0700u);

  env.set("VARNELO_DATA_DIR", (dir / "data" / "x").string());
  std::ofstream(dir / "data" / "x") << "in the way";
  // There is no error argument here, so the failure that ensure reports as false arrives as an
  // exception.
  EXPECT_THROW(engine::DataFolder::ensure_default(), std::runtime_error);
}

}  // namespace
