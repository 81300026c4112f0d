#pragma once
// A map that keeps its entries in insertion order, as the server sent them (prize tables and
// picture batches are shown in that order). Small maps are searched linearly; past a handful of
// entries a hash index keeps inserts and lookups constant-time, so a translation table of
// thousands of keys still reads in linear time. Lookups build that index lazily, so one map is
// not to be read from two threads at once without a lock.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Varnelo::Network {

template <class K, class V>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  OrderedMap() = default;
  OrderedMap(std::initializer_list<value_type> items) {
    for (const auto& item : items) insert_or_assign(item.first, item.second);
  }
  OrderedMap(const OrderedMap& other) : entries_(other.entries_) {}
  OrderedMap(OrderedMap&&) noexcept = default;
  OrderedMap& operator=(const OrderedMap& other) {
    if (this != &other) {
      entries_ = other.entries_;
      index_.reset();
    }
    return *this;
  }
  OrderedMap& operator=(OrderedMap&&) noexcept = default;

  // Replaces the value of an existing key in place (its position stays), else appends.
  V& insert_or_assign(K key, V value) {
    if (auto pos = position(key); pos != npos) {
      entries_[pos].second = std::move(value);
      return entries_[pos].second;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    remember(entries_.size() - 1);
    return entries_.back().second;
  }

  V& operator[](const K& key) {
    if (auto pos = position(key); pos != npos) return entries_[pos].second;
    entries_.emplace_back(key, V{});
    remember(entries_.size() - 1);
    return entries_.back().second;
  }

  const V* find(const K& key) const {
    auto pos = position(key);
    return pos == npos ? nullptr : &entries_[pos].second;
  }
  V* find(const K& key) {
    auto pos = position(key);
    return pos == npos ? nullptr : &entries_[pos].second;
  }
  bool contains(const K& key) const { return position(key) != npos; }
  const V& at(const K& key) const {
    if (const V* v = find(key)) return *v;
    throw std::out_of_range("OrderedMap::at: no such key");
  }

  bool erase(const K& key) {
    auto pos = position(key);
    if (pos == npos) return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(pos));
    index_.reset();
    return true;
  }

  void clear() {
    entries_.clear();
    index_.reset();
  }
  void reserve(std::size_t n) { entries_.reserve(n); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries_ == b.entries_; }

 private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  static constexpr std::size_t kLinearLimit = 16;

  std::size_t position(const K& key) const {
    if (entries_.size() <= kLinearLimit) {
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].first == key) return i;
      return npos;
    }
    build_index();
    auto it = index_->find(key);
    return it == index_->end() ? npos : it->second;
  }

  void remember(std::size_t pos) {
    if (index_) index_->emplace(entries_[pos].first, pos);
  }

  void build_index() const {
    if (index_) return;
    index_ = std::make_unique<std::unordered_map<K, std::size_t>>();
    index_->reserve(entries_.size() * 2);
    for (std::size_t i = 0; i < entries_.size(); ++i) index_->emplace(entries_[i].first, i);
  }

  std::vector<value_type> entries_;
  mutable std::unique_ptr<std::unordered_map<K, std::size_t>> index_;
};

}  // namespace Varnelo::Network
