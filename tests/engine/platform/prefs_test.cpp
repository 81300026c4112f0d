/*
 * Checks that Prefs keeps typed values, writes each change to its file at once, and recovers from
 * missing, damaged or blocked files. Many tests follow one path: change values through one Prefs,
 * then open a second on the same file, since only the second shows what reached the disk. Messages
 * go to a Warnings object, and opening a missing file already produces one. The later tests cover
 * failed saves, temporary files and threads.
 */
#include "engine/platform/prefs.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <limits>
#include <thread>

#include "engine/platform/atomic_file.hpp"
#include "support/temp_folder.hpp"

namespace {

using test_support::TempFolder;
using test_support::read_text;
using test_support::write_text;
using test_support::mode_of;

// The sink captures this object's address, so a Warnings must stay in place and outlive any Prefs
// that may still report to it. The tests declare it first for that reason.
struct Warnings {
  std::vector<std::string> lines;
  engine::Prefs::WarningSink sink() {
    return [this](std::string line) { lines.push_back(std::move(line)); };
  }
  bool any_contains(std::string_view text) const {
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST(Prefs, EveryTypeSurvivesAReloadExactly) {
  TempFolder dir;
  const auto file = dir / "prefs.txt";
  const std::vector<std::pair<std::string, int>> ints = {
      {"zero", 0}, {"min", INT_MIN}, {"max", INT_MAX}, {"negative", -42}};
  // Values that a careless text conversion would change: a fraction with no exact binary form, a
  // signed zero, the smallest and largest magnitudes, and an infinity.
  const std::vector<std::pair<std::string, float>> floats = {
      {"tenth", 0.1f},
      {"negative zero", -0.0f},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"huge", std::numeric_limits<float>::max()},
      {"infinity", -std::numeric_limits<float>::infinity()}};
  // Keys and values contain the format's own tab, newline and backslash. The explicit lengths 7
  // and 3 keep the embedded NULs, and the last value would read as an extra entry if its newlines
  // were not escaped.
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"empty", ""},
      {"escapes", "tab\there\nline\r\\back\\slash\\t"},
      {std::string("nul\0key", 7), std::string("a\0b", 3)},
      {"key\twith\ttabs\nand lines", "value"},
      {"", "empty key"},
      {"json", R"({"token":"x","list":[1,2]})"},
      {"utf8", "Ünïcödé 日本 🎉"},
      {"looks like a line", "\ni\tfake\t1\n"}};
  {
    Warnings warnings;
    engine::Prefs prefs(file, warnings.sink());
    for (const auto& [key, value] : ints) prefs.set_int(key, value);
    for (const auto& [key, value] : floats) prefs.set_float(key, value);
    for (const auto& [key, value] : strings) prefs.set_string(key, value);
    // Kept out of the table because only being NaN has to survive, not the exact bits.
    prefs.set_float("nan", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(warnings.lines.size(), 1u);  // only the first-run notice
  }
  Warnings warnings;
  engine::Prefs reloaded(file, warnings.sink());
  // The streamed front() is evaluated only when the check fails, so it is not called on an empty
  // list.
  EXPECT_TRUE(warnings.lines.empty()) << warnings.lines.front();
  // The default 7 is not among the stored values, so a lost key cannot pass as a match.
  for (const auto& [key, value] : ints) EXPECT_EQ(reloaded.get_int(key, 7), value) << key;
  for (const auto& [key, value] : floats) {
    float got = reloaded.get_float(key, 7);
    // Compared as bits because -0.0f == 0.0f is true and would hide a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(value)) << key;
  }
  for (const auto& [key, value] : strings) EXPECT_EQ(reloaded.get_string(key, "default"), value) << key;
  EXPECT_TRUE(std::isnan(reloaded.get_float("nan")));
  EXPECT_EQ(mode_of(file), 0600u);
}

TEST(Prefs, FileFormatIsTheDocumentedLineFormat) {
  engine::Prefs::Map values;
  values.emplace("b", 0.1f);
  values.emplace("a", 5);
  values.emplace("c\td", std::string("x\ny\\"));
  // Each entry is a type letter, key and value separated by tabs, in key order, so "a" precedes
  // "b" although it was added second. A tab inside a key becomes a backslash and a t, and 0.1f is
  // written as 0.1 rather than with extra digits.
  EXPECT_EQ(engine::Prefs::serialize(values), "varnelo-prefs 1\ni\ta\t5\nf\tb\t0.1\ns\tc\\td\tx\\ny\\\\\n");
}

TEST(Prefs, AKeyReadAsAnotherTypeGivesTheDefault) {
  TempFolder dir;
  Warnings warnings;
  engine::Prefs prefs(dir / "prefs.txt", warnings.sink());
  prefs.set_int("count", 3);
  prefs.set_float("volume", 0.5f);
  prefs.set_string("name", "12");

  EXPECT_EQ(prefs.get_string("count", "def"), "def");
  // An int is not widened to a float either: the stored 3 is passed over for the default 2.5.
  EXPECT_EQ(prefs.get_float("count", 2.5f), 2.5f);
  EXPECT_EQ(prefs.get_int("volume", -1), -1);
  EXPECT_EQ(prefs.get_string("volume", "def"), "def");
  EXPECT_EQ(prefs.get_int("name", -1), -1);  // text that looks like a number is still text
  EXPECT_EQ(prefs.get_float("name", 1.5f), 1.5f);
  EXPECT_EQ(prefs.get_int("missing", 9), 9);
  EXPECT_EQ(prefs.get_string("missing"), "");

  // Setting another type replaces the value and its type.
  prefs.set_string("count", "three");
  EXPECT_EQ(prefs.get_int("count", -1), -1);
  // The new object reads the file while the first is still open and without a call to save(), so
  // the setter itself must have written it.
  EXPECT_EQ(engine::Prefs(dir / "prefs.txt").get_string("count"), "three");
}

TEST(Prefs, DeletesAreWrittenThrough) {
  TempFolder dir;
  const auto file = dir / "prefs.txt";
  Warnings warnings;
  engine::Prefs prefs(file, warnings.sink());
  prefs.set_int("a", 1);
  prefs.set_int("b", 2);
  prefs.set_string("c", "3");
  prefs.delete_key("b");
  // Deleting an absent key is allowed and must leave the others untouched.
  prefs.delete_key("never there");
  EXPECT_FALSE(prefs.has_key("b"));
  {
    engine::Prefs reloaded(file, warnings.sink());
    EXPECT_TRUE(reloaded.has_key("a"));
    EXPECT_FALSE(reloaded.has_key("b"));
    EXPECT_TRUE(reloaded.has_key("c"));
  }
  prefs.delete_all();
  EXPECT_FALSE(prefs.has_key("a"));
  engine::Prefs reloaded(file, warnings.sink());
  EXPECT_FALSE(reloaded.has_key("a"));
  EXPECT_FALSE(reloaded.has_key("c"));
  // The header line stays, so the emptied file still loads as valid, whereas a zero-length one
  // produces a message.
  EXPECT_EQ(read_text(file), "varnelo-prefs 1\n");
}

TEST(Prefs, MissingFileStartsEmptyWithAMessageAndCreatesItsFolderOwnerOnly) {
  TempFolder dir;
  const auto file = dir / "new" / "deeper" / "prefs.txt";
  Warnings warnings;
  engine::Prefs prefs(file, warnings.sink());
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_TRUE(warnings.any_contains(file.string()));
  EXPECT_FALSE(prefs.has_key("anything"));
  EXPECT_FALSE(std::filesystem::exists(file));  // reading alone writes nothing

  prefs.set_int("a", 1);
  // Still only the message from loading: creating the folders and saving add none.
  EXPECT_EQ(warnings.lines.size(), 1u);
  EXPECT_EQ(mode_of(dir / "new"), 0700u);
  EXPECT_EQ(mode_of(dir / "new" / "deeper"), 0700u);
  EXPECT_EQ(engine::Prefs(file).get_int("a"), 1);
}

TEST(Prefs, DamagedFilesKeepWhatParsesAndAreSetAsideBeforeTheNextWrite) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> kept;  // int keys expected to survive, each set to 1
  };
  // Where a case has a "b" entry, that is the bad line, and an "a" after it shows that parsing
  // continues. A wrong header discards everything, even the well-formed "a" of the newer format.
  // In the cut case "partial" would be a legal string, but without its closing newline it cannot
  // be known to be complete, so it is dropped.
  const std::vector<Case> cases = {
      {"not a prefs file", "{\"json\": true}\n", {}},
      {"newer format", "varnelo-prefs 2\ni\ta\t1\n", {}},
      {"cut mid line", "varnelo-prefs 1\ni\ta\t1\ns\tb\tpartial", {"a"}},
      {"bad escape", "varnelo-prefs 1\ns\tb\tbad\\q\ni\ta\t1\n", {"a"}},
      {"unknown type", "varnelo-prefs 1\nx\tb\t1\ni\ta\t1\n", {"a"}},
      {"int out of range", "varnelo-prefs 1\ni\tb\t99999999999\ni\ta\t1\n", {"a"}},
      {"int with junk", "varnelo-prefs 1\ni\tb\t12abc\ni\ta\t1\n", {"a"}},
      {"float junk", "varnelo-prefs 1\nf\tb\t1.5.5\ni\ta\t1\n", {"a"}},
      {"missing field", "varnelo-prefs 1\ni\tb\ni\ta\t1\n", {"a"}},
      {"binary garbage", std::string("\x00\xff\x13garbage", 10), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const auto file = dir / "prefs.txt";
    write_text(file, c.text);
    Warnings warnings;
    engine::Prefs prefs(file, warnings.sink());
    EXPECT_TRUE(warnings.any_contains("damaged"));
    EXPECT_FALSE(prefs.has_key("b"));
    for (const auto& key : c.kept) EXPECT_EQ(prefs.get_int(key), 1) << key;
    // The copy exists right after loading, before any write could replace the damaged content.
    EXPECT_EQ(read_text(dir / "prefs.txt.corrupt"), c.text);

    prefs.set_int("new", 5);
    // The save must leave the copy byte for byte as it was.
    EXPECT_EQ(read_text(dir / "prefs.txt.corrupt"), c.text);
    Warnings after;
    engine::Prefs reloaded(file, after.sink());
    EXPECT_TRUE(after.lines.empty());
    EXPECT_EQ(reloaded.get_int("new"), 5);
    // The surviving keys were carried into the rewritten file, not just held in memory.
    for (const auto& key : c.kept) EXPECT_EQ(reloaded.get_int(key), 1) << key;
  }
}

TEST(Prefs, AnEmptyFileIsEmptyPrefsWithAMessage) {
  TempFolder dir;
  write_text(dir / "prefs.txt", "");
  Warnings warnings;
  engine::Prefs prefs(dir / "prefs.txt", warnings.sink());
  EXPECT_EQ(warnings.lines.size(), 1u);
  // An empty file is not treated as damaged: it gives one message and nothing is set aside.
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.txt.corrupt"));
}

TEST(Prefs, UnreadableFileStartsEmptyAndIsSetAside) {
  TempFolder dir;
  const auto file = dir / "prefs.txt";
  std::filesystem::create_directory(file);  // readable by nobody as a prefs file, root included
  Warnings warnings;
  engine::Prefs prefs(file, warnings.sink());
  EXPECT_TRUE(warnings.any_contains("cannot read"));
  // The directory itself is moved, which frees the name; a file cannot be renamed over a
  // directory, so the save below depends on this.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "prefs.txt.corrupt"));
  prefs.set_int("a", 1);
  EXPECT_EQ(engine::Prefs(file).get_int("a"), 1);
}

TEST(Prefs, AFailedWriteIsReportedAndTheValueKeptForTheNextTry) {
  TempFolder dir;
  write_text(dir / "blocker", "a file where the folder should be");
  const auto file = dir / "blocker" / "prefs.txt";
  Warnings warnings;
  engine::Prefs prefs(file, warnings.sink());
  // Drops what loading reported, so the next check sees only messages from the save.
  warnings.lines.clear();
  prefs.set_int("a", 1);
  EXPECT_TRUE(warnings.any_contains("cannot save"));
  // The failed save does not roll back the value in memory.
  EXPECT_EQ(prefs.get_int("a"), 1);
  EXPECT_FALSE(prefs.save());

  std::filesystem::remove(dir / "blocker");
  // With the blocker gone, save() creates the folder and writes the value kept from the failed
  // attempt, without another set_int.
  EXPECT_TRUE(prefs.save());
  EXPECT_EQ(engine::Prefs(file).get_int("a"), 1);
}

TEST(Prefs, NeverWritesThroughSomethingPlantedAtTheTemporaryName) {
  struct Case {
    const char* name;
    bool target_exists;
  };
  for (const Case c : {Case{"symlink to a file", true}, Case{"dangling symlink", false}}) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const auto file = dir / "prefs.txt";
    const auto victim = dir / "victim";
    if (c.target_exists) write_text(victim, "precious");
    Warnings warnings;
    engine::Prefs prefs(file, warnings.sink());
    // Planted at the temporary name before the save. Simply opening that name for writing would
    // follow the link and overwrite the victim, or create it in the dangling case.
    std::filesystem::create_symlink(victim, engine::atomic_temp_path(file));

    prefs.set_string("key", "value");

    if (c.target_exists) {
      EXPECT_EQ(read_text(victim), "precious");
    } else {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(victim)));
    }
    // Renaming the planted link into place would leave the prefs file pointing at the victim.
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(engine::Prefs(file).get_string("key"), "value");
    // symlink_status looks at the link itself; a plain exists() follows it and would report a
    // leftover dangling link as absent.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(engine::atomic_temp_path(file))));
  }
}

TEST(Prefs, RemovesTemporariesOfDeadWritersOnly) {
  TempFolder dir;
  const auto file = dir / "prefs.txt";
  pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  // The child leaves with _exit so that it runs none of the test program's exit handlers and does
  // not flush its copied output buffers.
  if (dead == 0) ::_exit(0);
  // Until it is waited for, an exited child remains as a zombie and its process id still counts as
  // in use.
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);

  const auto stale = dir / ("prefs.txt.tmp." + std::to_string(dead));
  // The parent is a process other than this one that can be expected to be running, so its
  // temporary must be kept.
  const auto live = dir / ("prefs.txt.tmp." + std::to_string(::getppid()));
  // Has the same kind of suffix but another base name, so it does not belong to this prefs file.
  const auto unrelated = dir / "other.txt.tmp.1";
  for (const auto& path : {stale, live, unrelated}) write_text(path, "partial");

  // Opening the prefs is enough to trigger the cleanup; nothing is saved here.
  engine::Prefs prefs(file, [](std::string) {});
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(live));
  EXPECT_TRUE(std::filesystem::exists(unrelated));
}

TEST(Prefs, ConcurrentWritersLoseNothing) {
  TempFolder dir;
  const auto file = dir / "prefs.txt";
  engine::Prefs prefs(file, [](std::string) {});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop changes t while the threads run.
    threads.emplace_back([&prefs, t] {
      for (int i = 0; i < 20; ++i) {
        prefs.set_int("t" + std::to_string(t) + "." + std::to_string(i), i);
        // The default -1 tells a missing key from the stored value 0.
        EXPECT_EQ(prefs.get_int("t" + std::to_string(t) + "." + std::to_string(i), -1), i);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // All 4 x 20 = 80 keys must be on disk. If an older snapshot were written after a newer one,
  // keys from other threads would be missing here although the reads above passed.
  engine::Prefs reloaded(file);
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(reloaded.get_int("t" + std::to_string(t) + "." + std::to_string(i), -1), i);
  }
}

}  // namespace
