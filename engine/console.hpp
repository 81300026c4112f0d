#pragma once
// The engine's console: where the engine and the game write plain lines (standard output for
// information, standard error for warnings and errors). A filter may rewrite every line before
// it leaves (the logger installs one that masks secrets), and tests may capture the output.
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

  // Replaces where lines go; an empty sink restores standard output and error.
  static void set_sink(Sink sink);
  // Rewrites each line before any sink sees it; an empty filter removes it.
  static void set_filter(Filter filter);
};

}  // namespace engine
