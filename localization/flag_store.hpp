#pragma once
// The flag pictures, each named by its lower-case code ("de", "gb", ...), plus "VarneloFlag",
// the default. A store filled from a folder only notes the files; each picture is decoded the
// first time it is asked for and kept, so start-up does not pay for some 260 flags.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/system_paths.hpp"
#include "engine/ui/texture.hpp"

namespace Varnelo::Localization {

class FlagStore {
 public:
  static constexpr std::string_view kDefaultFlagName = "VarneloFlag";
  static constexpr const char* kSystemFlagFolder = engine::system_paths::kFlags.path;

  // An empty store with the default flag only.
  FlagStore();

  // Every "<name>.png" of the folder as the picture "<name>", plus the default flag. A missing
  // folder leaves just the default and says why in `error`.
  static std::shared_ptr<FlagStore> FromFolder(const std::filesystem::path& folder, std::string* error = nullptr);

  // A picture already in memory; replaces one of the same name.
  void Add(std::string name, engine::TexturePtr picture);
  // A picture file decoded on first use.
  void AddFile(std::string name, std::filesystem::path file);

  // The picture named exactly `flagCode` (case-sensitive), or none; a file that does not decode
  // gives none (once logged) from then on.
  engine::TexturePtr Get(std::string_view flagCode);
  bool Has(std::string_view name) const { return _textures.find(name) != _textures.end(); }
  std::size_t Count() const { return _textures.size(); }

  // The default flag, drawn here: the client's colours, a white disc in the middle.
  static engine::TexturePtr MakeDefaultFlag(int width = 320, int height = 240);

 private:
  struct Entry {
    engine::TexturePtr picture;
    std::filesystem::path file;
    bool failed = false;
  };
  std::map<std::string, Entry, std::less<>> _textures;
};

}  // namespace Varnelo::Localization
