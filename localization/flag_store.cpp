/*
 * Keeps flags in one map whose entries hold a ready picture, a file path still to be decoded, or a
 * failure mark. FromFolder records paths, and Get turns a path into a picture or a failure on
 * first request. Adding a name again replaces its whole entry, which also clears an earlier
 * failure.
 */
#include "localization/flag_store.hpp"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/image/decode.hpp"
#include "core/logger/my_logger.hpp"

namespace Varnelo::Localization {

// The default goes in first, so a folder file with the same stem replaces it.
FlagStore::FlagStore() { Add(std::string(kDefaultFlagName), MakeDefaultFlag()); }

std::shared_ptr<FlagStore> FlagStore::FromFolder(const std::filesystem::path& folder, std::string* error) {
  auto store = std::make_shared<FlagStore>();
  std::error_code ec;
  // The error_code form reports an unreadable folder through ec where the plain constructor would
  // throw.
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) {
    if (error) *error = "cannot read the flag folder " + folder.string() + ": " + ec.message();
    return store;
  }
  for (const auto& item : it) {
    if (item.path().extension() != ".png") continue;
    if (!item.is_regular_file(ec)) continue;
    store->AddFile(item.path().stem().string(), item.path());
  }
  return store;
}

void FlagStore::Add(std::string name, engine::TexturePtr picture) {
  _textures.insert_or_assign(std::move(name), Entry{std::move(picture), {}, false});
}

void FlagStore::AddFile(std::string name, std::filesystem::path file) {
  _textures.insert_or_assign(std::move(name), Entry{nullptr, std::move(file), false});
}

engine::TexturePtr FlagStore::Get(std::string_view flagCode) {
  auto it = _textures.find(flagCode);
  if (it == _textures.end()) return nullptr;
  Entry& entry = it->second;
  // A null picture with no path, as Add can store, also returns here without touching the disk.
  if (entry.picture || entry.failed || entry.file.empty()) return entry.picture;
  auto decoded = engine::image::load_file(entry.file.string());
  if (!decoded) {
    entry.failed = true;
    Network::MyLogger::LogError("Flag " + it->first + " could not be read: " + decoded.error);
    return nullptr;
  }
  entry.picture = std::move(decoded.texture);
  return entry.picture;
}

engine::TexturePtr FlagStore::MakeDefaultFlag(int width, int height) {
  // At least two rows leave one for each colour band, and negative sizes never reach the unsigned
  // multiplication below.
  width = std::max(width, 2);
  height = std::max(height, 2);
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const float cx = static_cast<float>(width) / 2, cy = static_cast<float>(height) / 2;
  const float r = static_cast<float>(std::min(width, height)) * 0.28f;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Adding 0.5 measures from pixel centres: at width 320, columns 159 and 160 lie at -0.5 and
      // +0.5, so the disc is symmetric.
      const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      std::uint8_t rgb[3];
      if (dx * dx + dy * dy <= r * r) {
        rgb[0] = 0xFF, rgb[1] = 0xFF, rgb[2] = 0xFF;
      } else if (y < height / 2) {
        rgb[0] = 0x5B, rgb[1] = 0x6C, rgb[2] = 0xFF;
      } else {
        rgb[0] = 0x14, rgb[1] = 0x1A, rgb[2] = 0x33;
      }
      auto* p = &px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
      p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 0xFF;
    }
  }
  return engine::Texture::from_rgba(width, height, std::move(px));
}

}  // namespace Varnelo::Localization
