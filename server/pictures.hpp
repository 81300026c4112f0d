#pragma once
// Pictures the server hands out: flags read from the installed PNG set and generated art
// (avatars, category cards, icons, countdown and fallback pictures), all encoded as WebP.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace varnelo::server {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3
};

bool load_png(const std::string& path, Image& out, std::string& error);
std::string encode_webp(const Image& img, float quality = 70.f);

// Generated art; the seed makes each picture stable across runs.
Image generate_card(std::uint32_t seed, int width, int height);
Image generate_avatar(std::uint64_t member_id, int size = 128);
Image generate_icon(std::uint32_t seed, int size = 96);
Image generate_countdown(std::uint32_t seed, int size = 512);

// The game's own avatars: numbers just below the first member's (members are numbered from
// 200001 on), drawn as a member's avatar is. The avatar gallery shows a member's own avatar and
// those of the numbers before it, so the first members have a picture in every tile too.
inline constexpr std::uint64_t kFirstMemberNumber = 200001;
inline constexpr std::uint64_t kGameAvatars = 16;
inline bool is_game_avatar(std::uint64_t number) {
  return number < kFirstMemberNumber && number + kGameAvatars >= kFirstMemberNumber;
}

std::string base64_encode(const std::string& bytes);

// WebP bytes by picture key, made once and kept while they fit the memory budget; the least
// recently used go first. Keys: "flag:de", "card:<seed>", "avatar:<id>", "club:<id>",
// "icon:<seed>", "countdown:<seed>". Unknown keys and unreadable files give null.
class PictureCache {
public:
  static constexpr std::size_t kDefaultBudget = 32u << 20;
  explicit PictureCache(std::string flags_dir, std::size_t budget_bytes = kDefaultBudget);
  std::shared_ptr<const std::string> get(const std::string& key);
  bool has_flag(const std::string& alpha2_lower) const;

  // Pictures made or read so far (a hit costs nothing), and the bytes kept now.
  std::size_t made() const;
  std::size_t bytes() const;

private:
  std::shared_ptr<const std::string> make(const std::string& key) const;
  using Entry = std::pair<std::string, std::shared_ptr<const std::string>>;

  std::string flags_dir_;
  std::size_t budget_;
  mutable std::mutex mu_;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
  std::size_t bytes_ = 0;
  std::size_t made_ = 0;
};

}  // namespace varnelo::server
