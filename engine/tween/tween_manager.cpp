/*
 * Holds the running tweens by shared pointer and steps those of one update type per pass. While a
 * pass runs, updating_ sends new tweens to pending_ and leaves removals to dirty_, so the
 * references taken into tweens_ stay valid. flush() then drops ended or nested tweens and moves
 * the waiting ones in, so a tween added during a pass gets its first step in a later one.
 */
#include "engine/tween/tween_manager.hpp"

#include <algorithm>

#include "engine/tween/tween.hpp"

namespace engine {

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() { kill_all(); }

void TweenManager::add(std::shared_ptr<Tween> tween) {
  if (!tween) return;
  if (updating_) {
    pending_.push_back(std::move(tween));
  } else {
    tweens_.push_back(std::move(tween));
  }
}

void TweenManager::update(UpdateType type, float scaled_dt, float unscaled_dt) {
  if (updating_) return;  // a callback driving the frame loop again gets nothing here
  updating_ = true;
  // The list does not change during the pass: additions wait in pending_, removals are flagged.
  const std::size_t count = tweens_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Tween& t = *tweens_[i];
    // Tested before the update type, so an ended or nested tween is marked for removal whichever
    // type is running.
    if (t.state() != Tween::State::Alive || t.nested()) {
      dirty_ = true;
      continue;
    }
    if (t.update_type() != type) continue;
    t.step(t.ignores_time_scale() ? unscaled_dt : scaled_dt);
    if (t.state() != Tween::State::Alive) dirty_ = true;
  }
  updating_ = false;
  flush();
}

void TweenManager::flush() {
  if (dirty_) {
    std::erase_if(tweens_, [](const std::shared_ptr<Tween>& t) {
      return t->state() != Tween::State::Alive || t->nested();
    });
    dirty_ = false;
  }
  if (!pending_.empty()) {
    auto added = std::move(pending_);
    pending_.clear();
    // A waiting tween that was killed or nested before the pass ended is discarded here without
    // ever being stepped.
    for (auto& t : added)
      if (t->state() == Tween::State::Alive && !t->nested()) tweens_.push_back(std::move(t));
  }
}

void TweenManager::kill_all() {
  for (auto& t : tweens_) t->kill(false);
  for (auto& t : pending_) t->kill(false);
  pending_.clear();
  // During a pass update() is still indexing tweens_, so the list must keep its size until
  // flush().
  if (updating_) {
    dirty_ = true;
  } else {
    tweens_.clear();
    dirty_ = false;
  }
}

int TweenManager::kill_target(const void* target, bool complete) {
  if (!target) return 0;
  int killed = 0;
  // Copies: completing runs callbacks, and they may add or kill tweens.
  std::vector<std::shared_ptr<Tween>> matches;
  for (const auto* list : {&tweens_, &pending_})
    for (const auto& t : *list)
      if (t->is_active() && !t->nested() && t->target() == target) matches.push_back(t);
  // Counts the matches collected before the first kill, even one that an earlier match's callback
  // has ended meanwhile.
  for (auto& t : matches) {
    t->kill(complete);
    ++killed;
  }
  dirty_ = true;
  if (!updating_) flush();
  return killed;
}

std::size_t TweenManager::active_count() const {
  std::size_t n = 0;
  for (const auto* list : {&tweens_, &pending_})
    for (const auto& t : *list)
      if (t->is_active() && !t->nested()) ++n;
  return n;
}

}  // namespace engine
