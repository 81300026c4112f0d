#pragma once
// A clip a component plays, given to it when its scene is built. Each slot knows its owner, so
// a check can walk a scene's components and find every clip left unset without keeping a list
// of the fields: a field declared as a slot is found.
#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio_device.hpp"

namespace engine {

class Component;

class ClipSlot {
 public:
  // owner: the component the slot is a member of (pass `this`); name: the member's name.
  ClipSlot(const Component* owner, std::string_view name) : owner_(owner), name_(name) {
    registry()[owner_].push_back(this);
  }
  ~ClipSlot() {
    auto& slots = registry();
    auto it = slots.find(owner_);
    if (it == slots.end()) return;
    std::erase(it->second, this);
    if (it->second.empty()) slots.erase(it);
  }
  ClipSlot(const ClipSlot&) = delete;
  ClipSlot& operator=(const ClipSlot&) = delete;

  ClipSlot& operator=(AudioClipPtr clip) {
    clip_ = std::move(clip);
    return *this;
  }
  const AudioClipPtr& get() const { return clip_; }
  operator const AudioClipPtr&() const { return clip_; }  // NOLINT: a slot stands for its clip
  explicit operator bool() const { return clip_ != nullptr; }
  std::string_view name() const { return name_; }

  // The slots of one component, in the order they were declared.
  static std::vector<const ClipSlot*> of(const Component* owner) {
    auto it = registry().find(owner);
    return it == registry().end() ? std::vector<const ClipSlot*>{} : it->second;
  }

 private:
  // Components live on the main thread, and so do their slots. Never destroyed: a component
  // that outlives the program's statics still unregisters safely.
  static std::unordered_map<const Component*, std::vector<const ClipSlot*>>& registry() {
    static auto* slots = new std::unordered_map<const Component*, std::vector<const ClipSlot*>>();
    return *slots;
  }

  const Component* owner_;
  std::string_view name_;
  AudioClipPtr clip_;
};

}  // namespace engine
