#pragma once
// Pictures kept by key (an address) so that one shown again is not fetched again, held to a
// budget of pixel bytes: past it, the least recently used go first. Main thread only.
#include <cstddef>
#include <iterator>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/ui/texture.hpp"

namespace engine::image {

class TextureCache {
 public:
  explicit TextureCache(std::size_t budget_bytes) : budget_(budget_bytes) {}

  // None when absent; a hit counts as a use.
  TexturePtr find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->second;
  }
  // Replaces what the key held. A picture larger than the whole budget is not kept.
  void put(const std::string& key, TexturePtr texture) {
    if (auto it = index_.find(key); it != index_.end()) erase(it->second);
    if (!texture || bytes_of(*texture) > budget_) return;
    lru_.emplace_front(key, std::move(texture));
    index_.emplace(key, lru_.begin());
    bytes_ += bytes_of(*lru_.front().second);
    while (bytes_ > budget_) erase(std::prev(lru_.end()));
  }
  void clear() {
    lru_.clear();
    index_.clear();
    bytes_ = 0;
  }

  std::size_t bytes() const { return bytes_; }
  std::size_t size() const { return index_.size(); }
  std::size_t budget() const { return budget_; }

  static std::size_t bytes_of(const Texture& texture) { return texture.rgba.size(); }

 private:
  using Entry = std::pair<std::string, TexturePtr>;
  void erase(std::list<Entry>::iterator it) {
    bytes_ -= bytes_of(*it->second);
    index_.erase(it->first);
    lru_.erase(it);
  }

  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace engine::image
