/*
 * Gathers facts about the host from /proc, /sys, os-release and uname, and keeps a random
 * identifier in a file so that later runs read back the same one. The text parsers take plain
 * views and touch no files, while thin wrappers read the system files and pass the text in. The
 * identifier goes from the stored file, to a value remembered in memory, to a freshly made one.
 * The platform description and the remembered identifiers are each guarded by their own mutex; the
 * display setting is pushed to whichever backend is installed.
 */
#include "engine/platform/device.hpp"

#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

#include "engine/console.hpp"
#include "engine/platform/atomic_file.hpp"
#include "engine/platform/data_folder.hpp"

namespace engine {
namespace {

constexpr const char* kIdentifierFile = "device_id";

// A file that cannot be opened reads as empty text, and a longer one is cut at `limit`. The length
// comes from what was actually read, because files under /proc report a size of zero.
std::string read_small_file(const std::filesystem::path& file, std::size_t limit = 1 << 20) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// The result points into `text`, so it lives only as long as the caller's buffer. Text that is all
// blanks gives an empty view.
std::string_view trim(std::string_view text) {
  const char* space = " \t\r\n";
  auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  auto last = text.find_last_not_of(space);
  return text.substr(first, last - first + 1);
}

// "key<sep>value" lines; the value of the first line whose key matches.
std::string_view field(std::string_view text, std::string_view key, char separator) {
  // Only the first separator on a line splits it, so a value may contain more of them. Keys match
  // whole: "NAME" does not match a "PRETTY_NAME" line. A matching key with a blank value returns
  // empty, just like a missing key.
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    auto sep = line.find(separator);
    if (sep == std::string_view::npos) continue;
    if (trim(line.substr(0, sep)) == key) return trim(line.substr(sep + 1));
  }
  return {};
}

void fill_random(std::array<unsigned char, 16>& bytes) {
  std::size_t filled = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // carries on from `filled`; any other error leaves it.
  while (filled < bytes.size()) {
    ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n > 0) {
      filled += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (filled < bytes.size()) {
    std::random_device device;
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
  }
}

void report(const Device::WarningSink& warn, const std::string& message) {
  if (warn) {
    warn(message);
  } else {
    Console::warning(message);
  }
}

std::mutex g_platform_mutex;
std::optional<PlatformDescription> g_platform;

// Identifiers that could not be stored, so the same run keeps one.
std::mutex g_fallback_mutex;
// Keyed by data folder, so runs that use several folders keep a separate identifier for each.
std::map<std::filesystem::path, std::string> g_fallback_ids;

}  // namespace

bool Device::is_valid_identifier(std::string_view text) {
  // Lower-case UUID version 4: xxxxxxxx-xxxx-4xxx-[89ab]xxx-xxxxxxxxxxxx
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Character 14 is the version digit and 19 the variant digit, the two places new_identifier()
  // forces.
  if (text[14] != '4') return false;
  return text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b';
}

std::string Device::new_identifier() {
  std::array<unsigned char, 16> bytes {};
  fill_random(bytes);
  // Keeps the low four bits and sets the high digit to 4: 0xB7 becomes 0x47.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  // Clears the top two bits and sets them to 10, so the high digit is 8, 9, a or b: 0xF2 becomes
  // 0xB2.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  // Hyphens before bytes 4, 6, 8 and 10 group the 32 digits as 8-4-4-4-12, 36 characters in all.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0x0F];
  }
  return text;
}

std::string Device::unique_identifier(const std::filesystem::path& data_folder, const WarningSink& warn) {
  const auto file = data_folder / kIdentifierFile;
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling symlink counts as present and gets
  // replaced.
  const bool present = std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found;
  if (present) {
    std::string stored(trim(read_small_file(file, 256)));
    if (is_valid_identifier(stored)) return stored;
  }
  {
    // Looked up after the file, so a valid stored identifier wins. The inner scope frees the mutex
    // before the file work and the warning, and before it is locked again below.
    std::lock_guard lock(g_fallback_mutex);
    if (auto it = g_fallback_ids.find(data_folder); it != g_fallback_ids.end()) return it->second;
  }

  std::string id = new_identifier();
  std::string error;
  if (DataFolder::ensure(data_folder, &error)) {
    if (present) {
      report(warn, "device: " + file.string() + " does not hold a device identifier; replacing it");
    }
    auto result = write_file_atomically(file, id + "\n", present ? AtomicWrite::replace : AtomicWrite::keep_existing);
    if (result.ok && result.already_existed) {
      // Another process made it first; its identifier is the one.
      std::string stored(trim(read_small_file(file, 256)));
      if (is_valid_identifier(stored)) return stored;
      // The file that appeared meanwhile holds no valid identifier, so ours takes its place.
      result = write_file_atomically(file, id + "\n", AtomicWrite::replace);
    }
    if (result.ok) return id;
    error = result.error;
  }
  report(warn, "device: cannot store the device identifier (" + error + "); it will change on the next run");
  std::lock_guard lock(g_fallback_mutex);
  // emplace keeps an entry that is already there, so if two threads both fail to store, the later
  // one returns the earlier one's identifier.
  return g_fallback_ids.emplace(data_folder, id).first->second;
}

PlatformDescription Device::platform() {
  std::lock_guard lock(g_platform_mutex);
  // Worked out once, and only if set_platform() has not supplied a description first.
  if (!g_platform) {
    PlatformDescription description;
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    description.install_mode = ec ? "Unknown" : install_mode_of(program);
    g_platform = std::move(description);
  }
  return *g_platform;
}

void Device::set_platform(PlatformDescription description) {
  std::lock_guard lock(g_platform_mutex);
  g_platform = std::move(description);
}

std::string Device::install_mode_of(const std::filesystem::path& program) {
  std::error_code ec;
  const auto folder = program.parent_path();
  if (folder.filename() == "bin" && std::filesystem::is_directory(folder.parent_path() / "share" / "varnelo", ec))
    return "Installed";
  // A build folder holds the programs a few folders down from its cache file.
  auto at = folder;
  // Looks in the program's folder and up to three above it: for build/a/b/c/prog the last look is
  // in build. The root is its own parent, which ends the climb early.
  for (int depth = 0; depth < 4 && !at.empty(); ++depth) {
    if (std::filesystem::exists(at / "CMakeCache.txt", ec)) return "BuildTree";
    if (at == at.parent_path()) break;
    at = at.parent_path();
  }
  return "Unknown";
}

std::int64_t Device::parse_meminfo_total_mb(std::string_view meminfo) {
  std::string_view value = field(meminfo, "MemTotal", ':');
  std::int64_t kib = 0;
  // from_chars stops at the first non-digit and fails on empty text, so a missing line gives 0.
  // "2097152 kB" parses to 2097152 and returns 2048.
  auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), kib);
  if (ec != std::errc() || kib < 0) return 0;
  std::string_view unit = trim(std::string_view(ptr, static_cast<std::size_t>(value.data() + value.size() - ptr)));
  if (unit != "kB" && !unit.empty()) return 0;
  return kib / 1024;
}

std::string Device::parse_cpuinfo_model(std::string_view cpuinfo) {
  // Key order outranks line order: a later key is tried only when the earlier ones are missing or
  // blank throughout the text.
  for (std::string_view key : {"model name", "Hardware", "Processor", "cpu model"}) {
    std::string_view value = field(cpuinfo, key, ':');
    if (!value.empty()) return std::string(value);
  }
  return {};
}

std::string Device::parse_os_release_name(std::string_view os_release) {
  std::string_view value = field(os_release, "PRETTY_NAME", '=');
  if (value.empty()) value = field(os_release, "NAME", '=');
  // Only a matching pair of quotes is removed; the size check keeps a lone quote from counting as
  // both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return std::string(value);
}

std::string Device::model() {
  std::string vendor(trim(read_small_file("/sys/devices/virtual/dmi/id/sys_vendor", 256)));
  std::string product(trim(read_small_file("/sys/devices/virtual/dmi/id/product_name", 256)));
  // The vendor is used only together with a product; alone it gives way to the machine type.
  if (!product.empty()) return vendor.empty() ? product : vendor + " " + product;
  utsname info {};
  if (::uname(&info) == 0) return info.machine;
  return "unknown";
}

std::string Device::name() {
  utsname info {};
  if (::uname(&info) == 0) return info.nodename;
  return "unknown";
}

std::string Device::operating_system() {
  std::string text;
  utsname info {};
  if (::uname(&info) == 0) {
    text = std::string(info.sysname) + " " + info.release;
  } else {
    text = "Linux";
  }
  std::string distribution = parse_os_release_name(read_small_file("/etc/os-release", 65536));
  if (distribution.empty()) distribution = parse_os_release_name(read_small_file("/usr/lib/os-release", 65536));
  if (!distribution.empty()) text += " (" + distribution + ")";
  return text;
}

std::int64_t Device::system_memory_mb() { return parse_meminfo_total_mb(read_small_file("/proc/meminfo", 65536)); }

int Device::processor_count() {
  long count = ::sysconf(_SC_NPROCESSORS_ONLN);
  return count > 0 ? static_cast<int>(count) : 1;
}

std::string Device::processor_type() { return parse_cpuinfo_model(read_small_file("/proc/cpuinfo", 1 << 20)); }

namespace {
// Created on first use, so a backend can be installed even during static initialisation elsewhere.
Device::DisplaySleepBackend& display_sleep_backend() {
  static Device::DisplaySleepBackend backend;
  return backend;
}
bool g_screen_kept_on = false;
}  // namespace

void Device::set_display_sleep_backend(DisplaySleepBackend backend) {
  display_sleep_backend() = std::move(backend);
  // A backend installed late still gets the current setting.
  if (display_sleep_backend()) display_sleep_backend()(g_screen_kept_on);
}

void Device::keep_screen_on(bool keep_on) {
  // Stored before the backend is called, so a backend that asks screen_kept_on() sees the new
  // value.
  g_screen_kept_on = keep_on;
  if (display_sleep_backend()) display_sleep_backend()(keep_on);
}

bool Device::screen_kept_on() { return g_screen_kept_on; }

}  // namespace engine
