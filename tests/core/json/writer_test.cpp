// Writer rules: number forms, strings, absent values and order.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "core/json/my_serializer.hpp"

namespace {

using namespace Varnelo::Network;

TEST(JsonWriter, FloatsInShortestRoundTripFormOfTheirWidth) {
  struct Case {
    float value;
    const char* text;
  };
  // A whole number keeps a ".0", in the exponent form too, and exponents have at least two digits.
  // 16777216 is 2^24, up to which a float holds each whole number exactly.
  const Case cases[] = {
      {3.0f, "3.0"},        {0.1f, "0.1"},       {-2.5f, "-2.5"},     {1234567.0f, "1234567.0"},
      {0.0f, "0.0"},        {-0.0f, "-0.0"},     {1e20f, "1.0e+20"},  {1.5e-7f, "1.5e-07"},
      {16777216.0f, "16777216.0"},               {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},  // JSON has no NaN
      {-std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MySerializer::Serialize(c.value), c.text);
    // NaN and infinity are written as null and lose their value, so only finite numbers have a
    // round trip to check.
    if (std::isfinite(c.value)) {
      auto back = MySerializer::Deserialize<float>(c.text);
      ASSERT_TRUE(back);
      EXPECT_EQ(*back, c.value) << "reads back to the same float";
    }
  }
  EXPECT_EQ(MySerializer::Serialize(0.1), "0.1");
  EXPECT_EQ(MySerializer::Serialize(1.0 / 3.0), "0.3333333333333333");
  // The digits follow the type handed in: 0.1f widened to double shows the float's rounding error.
  // A float therefore has to reach the writer as a float to come out as 0.1.
  EXPECT_EQ(MySerializer::Serialize(static_cast<double>(0.1f)), "0.10000000149011612");
}

TEST(JsonWriter, IntegersAsPlainNumbers) {
  // Through a double this value would round up to 18446744073709551616, so the digits have to come
  // from the integer.
  EXPECT_EQ(MySerializer::Serialize(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(MySerializer::Serialize(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(MySerializer::Serialize(std::int32_t{-1}), "-1");
  EXPECT_EQ(MySerializer::Serialize(true), "true");
}

TEST(JsonWriter, StringsEscapedAndInvalidUtf8Replaced) {
  struct Case {
    std::string value;
    std::string text;
  };
  // Each invalid byte gets its own U+FFFD, so the two bytes of the truncated sequence give two and
  // the surrogate's three give three. The strings with control bytes carry a length because a
  // plain literal would end at its NUL. "\xff" and "byte" are separate literals because b is a hex
  // digit and would be taken into the escape.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\s/", R"("q\"b\\s/")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {std::string("nul\0in", 6), R"("nul\u0000in")"},
      {"Русский 日本人 😀", "\"Русский 日本人 😀\""},
      {"bad\xff" "byte", "\"bad\xEF\xBF\xBD" "byte\""},
      {"cut\xE2\x82", "\"cut\xEF\xBF\xBD\xEF\xBF\xBD\""},           // truncated sequence
      {"over\xC0\xAF", "\"over\xEF\xBF\xBD\xEF\xBF\xBD\""},         // overlong form
      {"surrogate\xED\xA0\x80", "\"surrogate\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string written = MySerializer::Serialize(c.value);
    EXPECT_EQ(written, c.text);
    EXPECT_TRUE(MySerializer::Deserialize<std::string>(written)) << "always valid JSON";
  }
}

TEST(JsonWriter, AbsentValuesAsNullAndAnyValuesKeepTheirOrder) {
  EXPECT_EQ(MySerializer::Serialize(std::optional<std::string>{}), "null");
  EXPECT_EQ(MySerializer::Serialize(RawJson{}), "null");
  // Neither z before a nor b before a is alphabetical, so a sorting container would fail here.
  JsonValue any = JsonValue::parse(R"({"z":1,"a":[true,null,2.5,"x"],"m":{"b":-3,"a":0.1}})");
  EXPECT_EQ(MySerializer::Serialize(any), R"({"z":1,"a":[true,null,2.5,"x"],"m":{"b":-3,"a":0.1}})");
  // JSON names must be strings, so integer keys are written in quotes; 17 stays ahead of 3 because
  // the order is that of insertion.
  OrderedMap<std::int32_t, std::string> images{{17, "p"}, {3, "q"}};
  EXPECT_EQ(MySerializer::Serialize(images), R"({"17":"p","3":"q"})");
}

}  // namespace
