/*
 * Keeps typed key/value settings in memory and mirrors them in one text file. The constructor
 * loads the file through read_whole_file and parse; a set or delete that changes the map goes
 * through write_locked, which serializes the whole map and replaces the file. mutex_ guards
 * values_ and the file access and is not recursive, so messages are collected under the lock and
 * passed to warn after its release; a sink that reads a preference would otherwise lock it twice.
 * serialize and parse are a pair: a change to the header, types or escapes in one needs its match
 * in the other.
 */
#include "engine/platform/prefs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "engine/console.hpp"
#include "engine/platform/atomic_file.hpp"
#include "engine/platform/data_folder.hpp"

namespace engine {
namespace {

constexpr std::string_view kHeader = "varnelo-prefs 1";

// Escaping tab and line feed is what lets parse split lines and columns before it decodes
// anything. The backslash must be escaped too, or a stored backslash followed by the letter n
// would come back as a line feed.
void escape_into(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\0': out += "\\0"; break;
      default: out += c;
    }
  }
}

bool unescape(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // The writer escapes tabs, so a raw one here means an extra column and the text is refused. On
    // false, out may be partly filled and must not be used.
    if (c == '\t') return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case '0': out += '\0'; break;
      default: return false;
    }
  }
  return true;
}

template <typename Number>
bool parse_number(std::string_view text, Number& out) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must be consumed, so "12x" fails, as do an out-of-range number and a leading
  // space or plus sign.
  return ec == std::errc() && ptr == text.data() + text.size();
}

// Equal values are not written again; floats compare by bits so -0 and NaN are kept exactly.
bool same_value(const Prefs::Value& a, const Prefs::Value& b) {
  if (a.index() != b.index()) return false;
  // With ==, 0 and -0 would count as equal and the change of sign would be dropped, while NaN
  // would never equal itself and would be written on every call.
  if (const float* fa = std::get_if<float>(&a)) {
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  }
  return a == b;
}

// A missing file is the ordinary first run and only gets a message; failed also makes load try to
// move the file aside.
enum class ReadStatus { ok, missing, failed };

ReadStatus read_whole_file(const std::filesystem::path& file, std::string& out, int& err) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return err == ENOENT ? ReadStatus::missing : ReadStatus::failed;
  }
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      ::close(fd);
      return ReadStatus::failed;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadStatus::ok;
}

}  // namespace

Prefs::Prefs(std::filesystem::path file, WarningSink warn) : file_(std::move(file)), warn_(std::move(warn)) {
  load();
}

void Prefs::warn(std::string message) const {
  if (warn_) {
    warn_(std::move(message));
  } else {
    Console::warning(message);
  }
}

std::string Prefs::serialize(const Map& values) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& [key, value] : values) {
    char type = 's';
    std::string text;
    if (const int* i = std::get_if<int>(&value)) {
      type = 'i';
      text = std::to_string(*i);
    } else if (const float* f = std::get_if<float>(&value)) {
      type = 'f';
      char buffer[32];
      // to_chars ignores the locale and gives the shortest text that reads back as the same float,
      // 0.1 for instance, so saving and loading does not change the value.
      auto result = std::to_chars(buffer, buffer + sizeof buffer, *f);
      text.assign(buffer, result.ptr);
    }
    out += type;
    out += '\t';
    escape_into(out, key);
    out += '\t';
    if (type == 's') {
      escape_into(out, std::get<std::string>(value));
    } else {
      out += text;
    }
    out += '\n';
  }
  return out;
}

Prefs::Parsed Prefs::parse(std::string_view text) {
  Parsed parsed;
  std::size_t line_no = 0;
  std::string key;
  std::string value;
  while (!text.empty()) {
    ++line_no;
    auto end = text.find('\n');
    // Even a fragment that looks complete is dropped: an int 123 cut after two digits would
    // otherwise load as 12.
    if (end == std::string_view::npos) {
      // Every line the writer makes ends with a line feed; a fragment means the file was cut.
      parsed.errors.push_back("line " + std::to_string(line_no) + ": unterminated (file cut short)");
      break;
    }
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line_no == 1) {
      if (line != kHeader) {
        parsed.errors.push_back("line 1: not a prefs file (expected \"" + std::string(kHeader) + "\")");
        return parsed;
      }
      continue;
    }
    if (line.empty()) continue;
    auto bad = [&](std::string_view why) {
      parsed.errors.push_back("line " + std::to_string(line_no) + ": " + std::string(why));
    };
    // In the line i, tab, lives, tab, 3 the tabs are at 1 and 7, so the key is the 5 characters
    // from 2 and the value starts at 8. Requiring tab1 to be 1 also rejects a line without tabs
    // and a type longer than one character.
    auto tab1 = line.find('\t');
    auto tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab1 != 1 || tab2 == std::string_view::npos) {
      bad("expected <type><tab><key><tab><value>");
      continue;
    }
    if (!unescape(line.substr(tab1 + 1, tab2 - tab1 - 1), key)) {
      bad("bad escape in key");
      continue;
    }
    std::string_view raw = line.substr(tab2 + 1);
    // Inside these cases, continue goes on with the next line of the file, so a bad entry costs
    // only itself. With insert_or_assign the last of several lines for one key wins, even if its
    // type differs.
    switch (line[0]) {
      case 'i': {
        int i = 0;
        if (!parse_number(raw, i)) {
          bad("not an int");
          continue;
        }
        parsed.values.insert_or_assign(key, i);
        break;
      }
      case 'f': {
        float f = 0;
        if (!parse_number(raw, f)) {
          bad("not a float");
          continue;
        }
        parsed.values.insert_or_assign(key, f);
        break;
      }
      case 's':
        if (!unescape(raw, value)) {
          bad("bad escape in value");
          continue;
        }
        parsed.values.insert_or_assign(key, value);
        break;
      default:
        bad("unknown type");
        continue;
    }
  }
  if (line_no == 0) parsed.errors.push_back("empty file");
  return parsed;
}

void Prefs::load() {
  std::vector<std::string> messages;
  {
    std::lock_guard lock(mutex_);
    remove_stale_atomic_temps(file_);
    std::string text;
    int err = 0;
    bool keep_aside = false;
    switch (read_whole_file(file_, text, err)) {
      case ReadStatus::missing:
        messages.push_back("prefs: no stored preferences at " + file_.string() + " yet; starting empty");
        break;
      case ReadStatus::failed:
        messages.push_back("prefs: cannot read " + file_.string() + ": " + std::strerror(err) +
                           "; starting empty");
        keep_aside = true;
        break;
      case ReadStatus::ok: {
        Parsed parsed = parse(text);
        values_ = std::move(parsed.values);
        if (parsed.errors.empty()) break;
        std::string message = "prefs: " + file_.string() + " is damaged (" + parsed.errors.front();
        if (parsed.errors.size() > 1) message += ", and " + std::to_string(parsed.errors.size() - 1) + " more";
        message += "); kept " + std::to_string(values_.size()) + " entries";
        messages.push_back(std::move(message));
        // An empty file is reported as damaged too, but there is nothing in it to keep.
        keep_aside = !text.empty();
        break;
      }
    }
    if (keep_aside) {
      // What did not load cleanly is kept beside the file before a write replaces it.
      auto aside = file_;
      aside += ".corrupt";
      // rename replaces an aside file left from an earlier load, so only the latest damaged copy
      // remains under that name.
      if (::rename(file_.c_str(), aside.c_str()) == 0) {
        messages.push_back("prefs: the old file was kept as " + aside.string());
      } else {
        messages.push_back("prefs: cannot keep the old file as " + aside.string() + ": " + std::strerror(errno));
      }
    }
  }
  for (auto& message : messages) warn(std::move(message));
}

// The caller must hold mutex_, since values_ is read here. A bare file name has an empty parent
// path, which ensure rejects, so "." is passed in its place.
std::string Prefs::write_locked() {
  std::string error;
  if (!DataFolder::ensure(file_.parent_path().empty() ? "." : file_.parent_path(), &error)) {
    return "prefs: cannot save " + file_.string() + ": " + error;
  }
  auto result = write_file_atomically(file_, serialize(values_));
  if (!result.ok) return "prefs: cannot save " + file_.string() + ": " + result.error;
  return {};
}

// Writes even when nothing has changed, which makes it the way to retry after a failed write.
bool Prefs::save() {
  std::string error;
  {
    std::lock_guard lock(mutex_);
    error = write_locked();
  }
  if (error.empty()) return true;
  warn(std::move(error));
  return false;
}

// The map is updated before the write and is not rolled back if the write fails. A change of type
// alone counts as a change: text "1" over int 1 replaces the entry and is written.
void Prefs::set_value(std::string_view key, Value value) {
  std::string error;
  {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it != values_.end()) {
      if (same_value(it->second, value)) return;
      it->second = std::move(value);
    } else {
      values_.emplace(std::string(key), std::move(value));
    }
    error = write_locked();
  }
  if (!error.empty()) warn(std::move(error));
}

void Prefs::set_int(std::string_view key, int value) { set_value(key, value); }
void Prefs::set_float(std::string_view key, float value) { set_value(key, value); }
void Prefs::set_string(std::string_view key, std::string_view value) { set_value(key, std::string(value)); }

void Prefs::delete_key(std::string_view key) {
  std::string error;
  {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    error = write_locked();
  }
  if (!error.empty()) warn(std::move(error));
}

// Leaves a file that holds just the header line instead of removing it, so the next load finds a
// valid, empty set.
void Prefs::delete_all() {
  std::string error;
  {
    std::lock_guard lock(mutex_);
    values_.clear();
    error = write_locked();
  }
  if (!error.empty()) warn(std::move(error));
}

// get_if gives null for another type and nothing is converted, so a stored float 3 read as an int
// returns def.
int Prefs::get_int(std::string_view key, int def) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* value = std::get_if<int>(&it->second);
  return value != nullptr ? *value : def;
}

float Prefs::get_float(std::string_view key, float def) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* value = std::get_if<float>(&it->second);
  return value != nullptr ? *value : def;
}

// Returns a copy made under the lock, because another thread could change or erase the stored text
// once the lock is released.
std::string Prefs::get_string(std::string_view key, std::string def) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const std::string* value = std::get_if<std::string>(&it->second);
  return value != nullptr ? *value : def;
}

bool Prefs::has_key(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

}  // namespace engine
