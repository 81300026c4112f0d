#pragma once
// Stored preferences: small typed values (int, float, text) that survive restarts. Every change
// is written through at once and atomically, so a crash or a kill leaves either the old values
// or the new ones on disk, never a half-written file.
//
// File format (UTF-8 text, one entry per line, sorted by key):
//   varnelo-prefs 1
//   <type>\t<key>\t<value>
// <type> is "i" (32-bit int, decimal), "f" (float, shortest round-trip text) or "s" (text).
// Keys and values escape backslash as "\\", tab as "\t", line feed as "\n", carriage return as
// "\r" and NUL as "\0"; any other byte is stored as it is.
//
// A file that cannot be read, or holds lines that do not parse, is moved aside to
// "<name>.corrupt" (the lines that did parse are kept), so the next write loses nothing that
// could still be recovered by hand (an empty file is simply replaced).
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

class Prefs {
 public:
  using WarningSink = std::function<void(std::string)>;

  // Loads what `file` holds. Messages (missing, unreadable or corrupt file, failed writes) go
  // to `warn`, or to the console's warnings when none is given.
  explicit Prefs(std::filesystem::path file, WarningSink warn = {});

  Prefs(const Prefs&) = delete;
  Prefs& operator=(const Prefs&) = delete;

  // A key stored with another type reads as the default.
  int get_int(std::string_view key, int def = 0) const;
  float get_float(std::string_view key, float def = 0) const;
  std::string get_string(std::string_view key, std::string def = "") const;
  bool has_key(std::string_view key) const;

  // Each change is on disk when the call returns; a failed write is reported to the warning
  // sink and the value stays in memory, so the next write (or save()) tries again.
  void set_int(std::string_view key, int value);
  void set_float(std::string_view key, float value);
  void set_string(std::string_view key, std::string_view value);
  void delete_key(std::string_view key);
  void delete_all();

  // Writes everything now; false (and a warning) when the write failed.
  bool save();

  const std::filesystem::path& file() const { return file_; }

  // The file's text for a set of values, and back; exposed for tests and tools.
  using Value = std::variant<int, float, std::string>;
  using Map = std::map<std::string, Value, std::less<>>;
  static std::string serialize(const Map& values);
  struct Parsed {
    Map values;
    std::vector<std::string> errors;  // one per line that did not parse
  };
  static Parsed parse(std::string_view text);

 private:
  void load();
  void set_value(std::string_view key, Value value);
  // Writes under the lock; returns the error to report after it is released.
  std::string write_locked();
  void warn(std::string message) const;

  std::filesystem::path file_;
  WarningSink warn_;
  mutable std::mutex mutex_;
  Map values_;
};

}  // namespace engine
