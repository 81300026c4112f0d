#pragma once
// Where the client's console lines go. The terminal gets the run's transcript (what the
// built-in player does, hand-overs, screenshots, the program's own notices); every line, the
// transcript included, goes to a file in the data folder. --verbose puts every line on the
// terminal too.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace varnelo_app {

// A line a person reading the terminal wants: it starts with one of the transcript's prefixes.
bool IsTranscriptLine(std::string_view line);

class ConsoleRouter {
 public:
  // A file that passes this many bytes moves aside to NAME.1.txt (replacing the last one).
  static constexpr long kFileLimit = 8L << 20;

  // Starts `file` anew and takes over the engine's console; an unwritable file leaves the
  // terminal only (say so once on standard error).
  ConsoleRouter(std::filesystem::path file, bool verbose);
  ~ConsoleRouter();
  ConsoleRouter(const ConsoleRouter&) = delete;
  ConsoleRouter& operator=(const ConsoleRouter&) = delete;

  const std::filesystem::path& file() const { return file_; }

 private:
  void write(bool info, const std::string& line);
  void open_file(const char* mode);

  std::filesystem::path file_;
  bool verbose_ = false;
  std::FILE* out_ = nullptr;
  long written_ = 0;
};

}  // namespace varnelo_app
