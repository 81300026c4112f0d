/*
 * Forwards fluent calls to a shared tween, testing for an empty handle before each forwarded
 * setting. The setters return the derived handle type, so a sequence's own calls can follow the
 * common ones in a chain. Copies share one tween, and a change through any of them shows in the
 * others. The bare pointer from get() or operator-> is null on an empty handle and must be checked
 * by the caller.
 */
#pragma once
// Handles to tweens and sequences: cheap to copy, safe when empty or when the tween has ended,
// and fluent: tween::anchor_pos(node, {0, 200}, 0.5f).set_ease(Ease::OutBack).set_delay(0.1f).
#include <memory>
#include <utility>

#include "engine/tween/sequence.hpp"
#include "engine/tween/tween.hpp"

namespace engine {

// Self is the class deriving from this one and T the kind of tween held; the setters return Self&
// so chaining does not lose the sequence calls.
template <class Self, class T>
class BasicTweenHandle {
 public:
  using Callback = Tween::Callback;
  BasicTweenHandle() = default;
  explicit BasicTweenHandle(std::shared_ptr<T> tween) : tween_(std::move(tween)) {}

  Self& set_ease(Ease ease, float overshoot = kDefaultOvershoot, float period = kDefaultPeriod) {
    if (tween_) tween_->set_ease(ease, overshoot, period);
    return self();
  }
  // A custom function wins over the named ease until set_ease is called again with an Ease.
  Self& set_ease(EaseFn custom) {
    if (tween_) tween_->set_ease(custom);
    return self();
  }
  // Has no effect once the tween has started, that is, once its delay has run out.
  Self& set_delay(float seconds) {
    if (tween_) tween_->set_delay(seconds);
    return self();
  }
  Self& set_loops(int count, LoopType type = LoopType::Restart) {
    if (tween_) tween_->set_loops(count, type);
    return self();
  }
  Self& set_update(UpdateType type, bool ignore_time_scale = false) {
    if (tween_) tween_->set_update(type, ignore_time_scale);
    return self();
  }
  Self& set_link(Node* node) {
    if (tween_) tween_->set_link(node);
    return self();
  }
  Self& on_start(Callback fn) {
    if (tween_) tween_->on_start(std::move(fn));
    return self();
  }
  Self& on_update(Callback fn) {
    if (tween_) tween_->on_update(std::move(fn));
    return self();
  }
  Self& on_complete(Callback fn) {
    if (tween_) tween_->on_complete(std::move(fn));
    return self();
  }
  Self& pause() {
    if (tween_) tween_->pause();
    return self();
  }
  Self& play() {
    if (tween_) tween_->play();
    return self();
  }

  // Ends the chain, but the handle keeps the tween, so is_complete() can still be asked
  // afterwards.
  void kill(bool complete = false) {
    if (tween_) tween_->kill(complete);
  }
  bool is_active() const { return tween_ && tween_->is_active(); }
  bool is_complete() const { return tween_ && tween_->is_complete(); }
  bool is_playing() const { return tween_ && tween_->is_playing(); }
  // Tells only that a tween is held, not that it still runs; is_active() answers that.
  bool valid() const { return static_cast<bool>(tween_); }
  explicit operator bool() const { return valid(); }
  T* get() const { return tween_.get(); }
  T* operator->() const { return tween_.get(); }
  const std::shared_ptr<T>& ptr() const { return tween_; }
  // Gives up this handle's share without killing the tween.
  void reset() { tween_.reset(); }

 private:
  // Valid only while Self really derives from this class.
  Self& self() { return static_cast<Self&>(*this); }
  std::shared_ptr<T> tween_;
};

class TweenHandle : public BasicTweenHandle<TweenHandle, Tween> {
 public:
  using BasicTweenHandle::BasicTweenHandle;
};

class SequenceHandle : public BasicTweenHandle<SequenceHandle, Sequence> {
 public:
  using BasicTweenHandle::BasicTweenHandle;

  // Takes any handle whose ptr() converts to a shared Tween, sequences included. An empty one
  // passes null, which the sequence ignores.
  template <class H>
  SequenceHandle& append(const H& tween) {
    if (get()) get()->append(tween.ptr());
    return *this;
  }
  template <class H>
  SequenceHandle& join(const H& tween) {
    if (get()) get()->join(tween.ptr());
    return *this;
  }
  template <class H>
  SequenceHandle& insert(float at, const H& tween) {
    if (get()) get()->insert(at, tween.ptr());
    return *this;
  }
  SequenceHandle& append_interval(float seconds) {
    if (get()) get()->append_interval(seconds);
    return *this;
  }
  SequenceHandle& append_callback(Callback fn) {
    if (get()) get()->append_callback(std::move(fn));
    return *this;
  }
  SequenceHandle& insert_callback(float at, Callback fn) {
    if (get()) get()->insert_callback(at, std::move(fn));
    return *this;
  }
  // The result shares the same sequence, only seen as a plain tween.
  operator TweenHandle() const { return TweenHandle(ptr()); }
};

}  // namespace engine
