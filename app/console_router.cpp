/*
 * Splits the engine's console between terminal and file: the constructor opens the file and
 * installs a sink, and write() then handles the lines that sink receives. The sink holds a plain
 * pointer to the router, so it must not outlive it; the destructor removes the sink before closing
 * the file.
 */
#include "app/console_router.hpp"

#include <array>

#include "engine/console.hpp"

namespace varnelo_app {

bool IsTranscriptLine(std::string_view line) {
  // "screenshot" has no colon, so it matches both "screenshot: " and "screenshot failed: ".
  static constexpr std::array<std::string_view, 6> kPrefixes{
      "bot: ", "game: ", "host screen: ", "screenshot", "varnelo: ", "Stopping after "};
  for (std::string_view prefix : kPrefixes)
    if (line.substr(0, prefix.size()) == prefix) return true;
  return false;
}

ConsoleRouter::ConsoleRouter(std::filesystem::path file, bool verbose) : file_(std::move(file)), verbose_(verbose) {
  open_file("w");
  if (!out_) std::fprintf(stderr, "varnelo: cannot write %s; the console goes to the terminal only\n", file_.c_str());
  engine::Console::set_sink([this](engine::ConsoleLevel level, const std::string& line) {
    write(level == engine::ConsoleLevel::Info, line);
  });
}

ConsoleRouter::~ConsoleRouter() {
  engine::Console::set_sink({});
  if (out_) std::fclose(out_);
}

void ConsoleRouter::open_file(const char* mode) {
  out_ = std::fopen(file_.c_str(), mode);
  written_ = 0;
}

// Under the console's lock: one line at a time.
void ConsoleRouter::write(bool info, const std::string& line) {
  if (verbose_ || !out_ || IsTranscriptLine(line)) {
    std::FILE* terminal = info ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), terminal);
    std::fputc('\n', terminal);
    std::fflush(terminal);
  }
  if (!out_) return;
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
  written_ += static_cast<long>(line.size()) + 1;
  if (written_ > kFileLimit) {
    std::fclose(out_);
    std::error_code ec;
    auto aside = file_;
    // "console.txt" becomes "console.1.txt"; the file is closed first, and open_file() sets
    // written_ back to 0.
    aside.replace_extension(".1" + file_.extension().string());
    std::filesystem::rename(file_, aside, ec);
    open_file("w");
  }
}

}  // namespace varnelo_app
