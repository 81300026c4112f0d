#pragma once
// The engine's console: where the engine and the game write plain lines (standard output for
// information, standard error for warnings and errors). A filter may rewrite every line before
// it leaves (the logger installs one that masks secrets), and tests may capture the output.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class ConsoleLevel { Info, Warning, Error };

class Console {
 public:
  using Sink = std::function<void(ConsoleLevel, const std::string&)>;
  using Filter = std::function<std::string(std::string_view)>;

  static void log(std::string_view line) { write(ConsoleLevel::Info, line); }
  static void warning(std::string_view line) { write(ConsoleLevel::Warning, line); }
  static void error(std::string_view line) { write(ConsoleLevel::Error, line); }
  static void write(ConsoleLevel level, std::string_view line);

  // The longest line written, note included: a body can be megabytes, and a log that repeats
  // bodies whole fills the disk. The logger cuts its file lines and records to it too.
  static constexpr std::size_t kLineLimit = 4 * 1024;
  // The text as it stands when it fits in `limit` bytes; else cut on a character boundary and
  // ended with "… (N bytes in all)", the whole at most `limit` bytes.
  static std::string clip(std::string_view text, std::size_t limit = kLineLimit);

  // Replaces where lines go; an empty sink restores standard output and error.
  static void set_sink(Sink sink);
  // Rewrites each line before any sink sees it; an empty filter removes it.
  static void set_filter(Filter filter);
};

}  // namespace engine
