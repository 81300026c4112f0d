#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.
#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {

class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "varnelo-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A whole file as bytes; empty when it cannot be read.
std::string read_text(const std::filesystem::path& file);
// Replaces a file's bytes.
void write_text(const std::filesystem::path& file, std::string_view text);
// The permission bits of the path itself (a symbolic link is not followed); throws when it is not there.
unsigned mode_of(const std::filesystem::path& path);

}  // namespace test_support
