/*
 * Checks the device identifier, which is kept in a `device_id` file in a given folder, and the
 * machine description taken from system files and the program's location. Tests that store an
 * identifier work in a fresh temporary folder, and several call `unique_identifier` again with the
 * same path to see what a later call gets. Warnings arrive through a callback that collects them,
 * so silence can be asserted as well. The parser tests pass their text in directly and do not
 * depend on the host, while `DescribesThisMachine` and the last install mode check look at the
 * real one.
 */
#include "engine/platform/device.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "support/temp_folder.hpp"

namespace {

using test_support::TempFolder;
using test_support::write_text;
using test_support::read_text;
using test_support::mode_of;

TEST(DeviceIdentifier, IsMadeOnceOwnerOnlyAndTheSameOnLaterCalls) {
  TempFolder dir;
  const auto folder = dir / "data";  // not there yet: made on demand
  std::vector<std::string> warnings;
  auto warn = [&](std::string line) { warnings.push_back(std::move(line)); };
  const std::string first = engine::Device::unique_identifier(folder, warn);
  EXPECT_TRUE(engine::Device::is_valid_identifier(first)) << first;
  EXPECT_EQ(engine::Device::unique_identifier(folder, warn), first);
  // The stored form is the identifier plus one newline, so reading it back has to strip that
  // newline again.
  EXPECT_EQ(read_text(folder / "device_id"), first + "\n");
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "device_id"), 0600u);
  EXPECT_TRUE(warnings.empty());

  // Another folder is another device.
  EXPECT_NE(engine::Device::unique_identifier(dir / "other", warn), first);
}

TEST(DeviceIdentifier, ACorruptFileIsReplacedWithAWarningAndThenStaysPut) {
  // Each text breaks one rule of the format. The last has the right length, 35 characters and a
  // NUL making 36, so a length check alone would accept it; the explicit 36 keeps that NUL in the
  // string.
  const std::vector<std::string> corrupt = {
      "",
      "not an id",
      "6f1c2b1e-3c4d-4e5f-8a9b",                 // cut short
      "6F1C2B1E-3C4D-4E5F-8A9B-0C1D2E3F4A5B",    // not as written
      "6f1c2b1e-3c4d-1e5f-8a9b-0c1d2e3f4a5b",    // version 1
      "6f1c2b1e-3c4d-4e5f-7a9b-0c1d2e3f4a5b",    // wrong variant
      "6f1c2b1e-3c4d-4e5f-8a9b-0c1d2e3f4a5b-ff",  // trailing junk
      std::string("6f1c2b1e-3c4d-4e5f-8a9b-0c1d2e3f4a5\0", 36),
  };
  for (const auto& text : corrupt) {
    SCOPED_TRACE(text);
    TempFolder dir;
    write_text(dir / "device_id", text);
    std::vector<std::string> warnings;
    auto warn = [&](std::string line) { warnings.push_back(std::move(line)); };
    const std::string id = engine::Device::unique_identifier(dir.path(), warn);
    EXPECT_TRUE(engine::Device::is_valid_identifier(id));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(engine::Device::unique_identifier(dir.path(), warn), id);
    // Still one warning: the second call no longer meets the corrupt text, so the replacement has
    // taken its place.
    EXPECT_EQ(warnings.size(), 1u);
  }
}

TEST(DeviceIdentifier, AcceptsAStoredIdentifierWithSurroundingWhitespace) {
  TempFolder dir;
  const std::string stored = "6f1c2b1e-3c4d-4e5f-8a9b-0c1d2e3f4a5b";
  // Spaces in front and a CRLF behind are trimmed before the check, so a file touched by an editor
  // keeps its identifier.
  write_text(dir / "device_id", "  " + stored + "\r\n");
  EXPECT_EQ(engine::Device::unique_identifier(dir.path()), stored);
}

TEST(DeviceIdentifier, ConcurrentFirstRunsAgreeOnOne) {
  TempFolder dir;
  // Sized before any thread starts: each thread writes its own element through a reference, which
  // a growing vector would invalidate.
  std::vector<std::string> ids(6);
  std::vector<std::thread> threads;
  for (auto& id : ids) threads.emplace_back([&] { id = engine::Device::unique_identifier(dir.path()); });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u);
  EXPECT_EQ(read_text(dir / "device_id"), ids.front() + "\n");
}

TEST(DeviceIdentifier, AnUnwritableFolderWarnsButKeepsOneIdentifierForTheRun) {
  TempFolder dir;
  // A regular file in the folder's place makes storing fail for every user, whereas permission
  // bits would not stop root.
  write_text(dir / "blocker", "a file where the folder should be");
  std::vector<std::string> warnings;
  auto warn = [&](std::string line) { warnings.push_back(std::move(line)); };
  const std::string id = engine::Device::unique_identifier(dir / "blocker", warn);
  EXPECT_TRUE(engine::Device::is_valid_identifier(id));
  // Fatal on a mismatch, because the next line indexes the first warning.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("cannot store"), std::string::npos);
  EXPECT_EQ(engine::Device::unique_identifier(dir / "blocker", warn), id);
}

TEST(DeviceIdentifier, NewIdentifiersAreVersion4AndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id = engine::Device::new_identifier();
    ASSERT_TRUE(engine::Device::is_valid_identifier(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(DeviceDescription, ParsesSystemFilesAndToleratesOddOnes) {
  struct Mem {
    std::string text;
    std::int64_t mb;
  };
  // 16314568 kB / 1024 is 15932.2, and the fraction is dropped to give 15932. A missing line, a
  // value that is no positive number or a unit other than kB gives 0.
  for (const Mem& c : {Mem{"MemTotal:       16314568 kB\nMemFree: 1 kB\n", 15932}, Mem{"MemFree: 5 kB\n", 0},
                       Mem{"MemTotal: lots kB\n", 0}, Mem{"MemTotal: -5 kB\n", 0}, Mem{"MemTotal: 2048 MB\n", 0},
                       Mem{"", 0}, Mem{"MemTotal:", 0}}) {
    EXPECT_EQ(engine::Device::parse_meminfo_total_mb(c.text), c.mb) << c.text;
  }

  struct Text {
    std::string text;
    std::string expected;
  };
  // `model name` is the source on the first machine. The second has none, so `Hardware` answers,
  // and its `Processor` line is passed over.
  for (const Text& c : {Text{"processor\t: 0\nmodel name\t: AMD EPYC 7B13\nflags\t: fpu\n", "AMD EPYC 7B13"},
                        Text{"Processor\t: AArch64 Processor rev 4\nHardware\t: Qualcomm SM8150\n", "Qualcomm SM8150"},
                        Text{"processor : 0\n", ""}, Text{"", ""}}) {
    EXPECT_EQ(engine::Device::parse_cpuinfo_model(c.text), c.expected) << c.text;
  }
  // `PRETTY_NAME` wins although `NAME` comes first in the text. Quotes come off only as a pair, so
  // a lone one stays as the value.
  for (const Text& c : {Text{"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
                             "Debian GNU/Linux 12 (bookworm)"},
                        Text{"NAME=Arch\n", "Arch"}, Text{"PRETTY_NAME='Quoted'\n", "Quoted"},
                        Text{"PRETTY_NAME=\"\n", "\""}, Text{"garbage", ""}}) {
    EXPECT_EQ(engine::Device::parse_os_release_name(c.text), c.expected) << c.text;
  }
}

TEST(DeviceDescription, DescribesThisMachine) {
  EXPECT_FALSE(engine::Device::model().empty());
  EXPECT_FALSE(engine::Device::name().empty());
  // `rfind` with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(engine::Device::operating_system().rfind("Linux ", 0), 0u) << engine::Device::operating_system();
  EXPECT_GT(engine::Device::system_memory_mb(), 0);
  EXPECT_GE(engine::Device::processor_count(), 1);
}

TEST(DeviceDescription, InstallModeFollowsWhereTheProgramIs) {
  TempFolder dir;
  for (const char* folder : {"build/app", "prefix/bin", "prefix/share/varnelo", "loose/bin"})
    std::filesystem::create_directories(dir / folder);
  // The marker for a build tree sits one level above the program's folder. `prefix` is told from
  // `loose` only by its `share/varnelo` folder, as both keep the program in `bin`.
  write_text(dir / "build" / "CMakeCache.txt", "");
  write_text(dir / "build" / "app" / "varnelo", "");
  write_text(dir / "prefix" / "bin" / "varnelo", "");
  write_text(dir / "loose" / "bin" / "varnelo", "");
  EXPECT_EQ(engine::Device::install_mode_of(dir / "build" / "app" / "varnelo"), "BuildTree");
  EXPECT_EQ(engine::Device::install_mode_of(dir / "prefix" / "bin" / "varnelo"), "Installed");
  EXPECT_EQ(engine::Device::install_mode_of(dir / "loose" / "bin" / "varnelo"), "Unknown");
  // This test program runs from its build folder.
  EXPECT_EQ(engine::Device::platform().install_mode, "BuildTree");
}

}  // namespace
