#include "engine/console.hpp"

#include <cstdio>
#include <mutex>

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
  if (g_sink) {
    g_sink(level, text);
    return;
  }
  std::FILE* out = level == ConsoleLevel::Info ? stdout : stderr;
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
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
