// Console lines past the limit are cut: a body logged whole can be megabytes.
#include "engine/console.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Console;

// How many whole copies of `unit` the text starts with, and whether that is all of it.
bool OnlyCopiesOf(const std::string& text, const std::string& unit) {
  if (text.size() % unit.size() != 0) return false;
  for (std::size_t i = 0; i < text.size(); i += unit.size())
    if (text.compare(i, unit.size(), unit) != 0) return false;
  return true;
}

TEST(ConsoleClip, LongTextsAreCutOnACharacterBoundaryWithTheirLength) {
  struct Case {
    std::string unit;  // one character
    std::size_t copies;
    std::size_t limit;
  };
  const std::vector<Case> cases = {
      {"a", 10, 4096},           // fits
      {"a", 4096, 4096},         // exactly the limit
      {"a", 4097, 4096},         // one byte over
      {"\xC3\xA9", 3000, 4096},  // é: two bytes
      {"\xE2\x82\xAC", 2000, 4096},  // €: three bytes
      {"\xF0\x9F\x98\x80", 1500, 4097},  // an emoji: four bytes, odd limit
      {"a", 100, 10},            // a limit smaller than the note keeps only the note
  };
  for (const Case& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < c.copies; ++i) text += c.unit;
    SCOPED_TRACE(std::to_string(text.size()) + " bytes, limit " + std::to_string(c.limit));
    const std::string out = Console::clip(text, c.limit);
    if (text.size() <= c.limit) {
      EXPECT_EQ(out, text);
      continue;
    }
    const std::string note = "\xE2\x80\xA6 (" + std::to_string(text.size()) + " bytes in all)";
    ASSERT_GE(out.size(), note.size());
    EXPECT_EQ(out.substr(out.size() - note.size()), note);
    const std::string kept = out.substr(0, out.size() - note.size());
    EXPECT_TRUE(OnlyCopiesOf(kept, c.unit)) << "a character was split";
    if (note.size() <= c.limit) {
      EXPECT_LE(out.size(), c.limit);
      EXPECT_GT(out.size() + c.unit.size(), c.limit) << "no more was cut than needed";
      EXPECT_EQ(Console::clip(out, c.limit), out) << "a cut line passes a second cut unchanged";
    }
  }
}

TEST(ConsoleClip, EveryLineWrittenIsCutBeforeAnySinkSeesIt) {
  std::vector<std::string> got;
  Console::set_sink([&](engine::ConsoleLevel, const std::string& line) { got.push_back(line); });
  Console::log(std::string(1 << 20, 'b'));
  Console::error("short");
  Console::set_sink({});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_LE(got[0].size(), Console::kLineLimit);
  EXPECT_NE(got[0].find("(1048576 bytes in all)"), std::string::npos);
  EXPECT_EQ(got[1], "short");
}

}  // namespace
