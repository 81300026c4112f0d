#include "engine/console.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace engine {
namespace {
std::mutex g_mutex;
Console::Sink g_sink;
Console::Filter g_filter;
}  // namespace

void Console::write(ConsoleLevel level, std::string_view line) {
  // Network threads log too; one lock keeps lines whole and the sink/filter swap safe.
  std::lock_guard lock(g_mutex);
  std::string text = g_filter ? g_filter(line) : std::string(line);
  if (text.size() > kLineLimit) text = clip(text);
  if (g_sink) {
    g_sink(level, text);
    return;
  }
  std::FILE* out = level == ConsoleLevel::Info ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
}

std::string Console::clip(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  const std::string note = "\xE2\x80\xA6 (" + std::to_string(text.size()) + " bytes in all)";
  std::size_t keep = limit > note.size() ? limit - note.size() : 0;
  // Back to the start of a character, so the cut leaves valid UTF-8.
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  std::string out(text.substr(0, keep));
  out += note;
  return out;
}

void Console::set_sink(Sink sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}

void Console::set_filter(Filter filter) {
  std::lock_guard lock(g_mutex);
  g_filter = std::move(filter);
}

}  // namespace engine
