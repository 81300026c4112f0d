#pragma once
// What every fuzzer checks of a record type: reading never crashes, and whatever reads also
// writes to text that reads back to the same record (so the writer only emits valid JSON and
// the reader and writer agree).
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/json/my_serializer.hpp"

namespace fuzzing {

inline void Silence() {
  static bool done = [] {
    Varnelo::Network::MySerializer::SetErrorSink([](std::string) {});
    return true;
  }();
  (void)done;
}

template <class T>
void CheckRecord(std::string_view text) {
  using Varnelo::Network::MySerializer;
  std::string error;
  auto first = MySerializer::Deserialize<T>(text, error);
  if (!first) {
    if (!text.empty() && error.empty()) {
      std::fprintf(stderr, "a failed read gave no reason\n");
      std::abort();
    }
    return;
  }
  std::string written = MySerializer::Serialize(*first);
  auto second = MySerializer::Deserialize<T>(written, error);
  if (!second) {
    std::fprintf(stderr, "written text does not read back: %s\n%s\n", error.c_str(), written.c_str());
    std::abort();
  }
  std::string rewritten = MySerializer::Serialize(*second);
  if (rewritten != written) {
    std::fprintf(stderr, "writing is not stable:\n%s\n%s\n", written.c_str(), rewritten.c_str());
    std::abort();
  }
}

}  // namespace fuzzing
