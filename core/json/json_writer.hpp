#pragma once
// Compact JSON text writer with the game's number rules: integers as plain numbers, floats in
// the shortest text that reads back to the same value of their own width (a 32-bit 0.1 is
// "0.1", not "0.10000000149011612") with at least one decimal ("3.0"), and strings with
// invalid UTF-8 replaced by U+FFFD rather than failing the whole message.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Varnelo::Network {

class JsonWriter {
 public:
  void Null();
  void Bool(bool v);
  void Int(std::int64_t v);
  void UInt(std::uint64_t v);
  void Float(float v);
  void Double(double v);
  void String(std::string_view v);
  // A value that is already JSON text, copied as it stands.
  void Raw(std::string_view json);

  void BeginObject();
  void Key(std::string_view name);
  void EndObject();
  void BeginArray();
  void EndArray();

  std::string& text() { return out_; }
  std::string take() { return std::move(out_); }

 private:
  void BeforeValue();

  std::string out_;
  // One flag per open container: whether a value has been written in it yet.
  std::vector<bool> hasValue_;
  bool afterKey_ = false;
};

// Appends v as a JSON string literal (quotes included) to out.
void AppendJsonString(std::string& out, std::string_view v);
// Shortest round-trip text of a float or double with at least one decimal; null when not finite
// (JSON has no NaN or infinity).
void AppendJsonFloat(std::string& out, float v);
void AppendJsonDouble(std::string& out, double v);

}  // namespace Varnelo::Network
