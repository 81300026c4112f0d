/*
 * Plays child tweens and callbacks along one timeline, driven by the stepping and looping of the
 * base Tween. Forward play goes through advance, which cuts the frame at item boundaries and steps
 * the children; yoyo returns and rewinds go through show, which seeks them instead. Both leave
 * cursor_ at the timeline time last reached. Items can be added only before the sequence starts,
 * and a child whose target has died kills the whole sequence.
 */
#include "engine/tween/sequence.hpp"

#include <algorithm>

namespace engine {
namespace {
// Timeline times are sums of floats; this much apart counts as the same moment.
constexpr double kSlack = 1e-7;
}  // namespace

// Measures the child here, once, so its delay, duration and loops must be set before it is added.
void Sequence::add(double at, const std::shared_ptr<Tween>& tween) {
  if (!tween || tween.get() == this || started_) return;
  tween->nested_ = true;
  // An endless child would never complete inside its slot.
  if (tween->loops_ < 0) tween->loops_ = 1;
  at = std::max(0.0, at);
  Item item;
  item.start = at;
  item.end = at + tween->total_length();
  item.tween = tween;
  items_.push_back(std::move(item));
  // join starts here. Intervals and callbacks leave it alone: after a tween at 0 to 1 and an
  // interval of 0.5, join still starts at 0.
  last_start_ = at;
  duration_ = std::max(duration_, items_.back().end);
}

void Sequence::append(const std::shared_ptr<Tween>& tween) { add(duration_, tween); }
void Sequence::join(const std::shared_ptr<Tween>& tween) { add(last_start_, tween); }
void Sequence::insert(float at, const std::shared_ptr<Tween>& tween) { add(at, tween); }

void Sequence::append_interval(float seconds) {
  if (started_) return;
  duration_ += std::max(0.0f, seconds);
}

void Sequence::append_callback(Callback fn) { insert_callback(static_cast<float>(duration_), std::move(fn)); }

void Sequence::insert_callback(float at, Callback fn) {
  if (started_) return;
  Item item;
  item.start = item.end = std::max(0.0f, at);
  item.callback = std::move(fn);
  items_.push_back(std::move(item));
  duration_ = std::max(duration_, items_.back().end);
}

// dead_child_ is not cleared, so one lost child target counts as the sequence's own.
bool Sequence::targets_alive() const { return !dead_child_ && Tween::targets_alive(); }

void Sequence::begin() { cursor_ = 0; }

void Sequence::play_to(double pos, bool backwards, bool fire_inserted) {
  // A yoyo's return is mirrored: at position 0.5 of a 2 second timeline it shows 1.5.
  const double at = backwards ? duration_ - pos : pos;
  if (!backwards && at + kSlack >= cursor_) {
    advance(at, fire_inserted);
  } else {
    show(at);
  }
}

void Sequence::restart_loop() {
  // Rewind before resetting: seeking can leave a child of no length complete, and the reset makes
  // it alive again.
  show(0);
  for (auto& item : items_) {
    item.fired = false;
    if (item.tween) item.tween->reset_for_replay();
  }
  cursor_ = 0;
}

void Sequence::advance(double to, bool fire_inserted) {
  for (;;) {
    // The next moment something starts or ends splits the frame.
    double next = to;
    for (const auto& item : items_) {
      if (item.start > cursor_ + kSlack && item.start < next) next = item.start;
      if (item.end > cursor_ + kSlack && item.end < next) next = item.end;
    }
    run_items_to(next, fire_inserted);
    // A callback may have killed the sequence.
    if (state_ != State::Alive) return;
    cursor_ = std::max(cursor_, next);
    if (next >= to) return;
  }
}

void Sequence::run_items_to(double at, bool fire_inserted) {
  // Indexes, not iterators: a callback may not add items, but it may run anything else.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Item& item = items_[i];
    if (item.start > at + kSlack) continue;
    if (!item.tween) {
      if (item.fired) continue;
      // Marked even when the call is skipped, so that a later pass does not make it up.
      item.fired = true;
      if (fire_inserted) fire(item.callback);
      if (state_ != State::Alive) return;
      continue;
    }
    Tween& child = *item.tween;
    if (child.state_ != State::Alive) continue;
    if (!child.targets_alive()) {
      dead_child_ = true;
      state_ = State::Killed;
      return;
    }
    // What the child lacks: starting at 1 with 0.2 elapsed, it gets 0.3 at time 1.5.
    double dt = (at - item.start) - child.elapsed_;
    // Rounding must never leave a child just short of its end.
    if (at + kSlack >= item.end) dt = std::max(dt, child.total_length() - child.elapsed_) + 1.0;
    // A child not yet started is stepped even by 0, so that it begins at its moment.
    if (dt > 0 || !child.started_) child.step(static_cast<float>(std::max(0.0, dt)));
    if (state_ != State::Alive) return;
    if (!child.targets_alive()) {
      dead_child_ = true;
      state_ = State::Killed;
      return;
    }
  }
}

void Sequence::show(double at) {
  // Later items first, so the earliest ones have the last word on a shared target.
  for (std::size_t i = items_.size(); i-- > 0;) {
    Item& item = items_[i];
    if (!item.tween) {
      // Callbacks ahead of this time are armed again and fire when forward play next crosses them.
      item.fired = item.start < at - kSlack || (item.start <= at + kSlack && at > 0);
      continue;
    }
    Tween& child = *item.tween;
    if (!child.targets_alive()) {
      dead_child_ = true;
      state_ = State::Killed;
      return;
    }
    // Clamping shows children still to come at their start and finished ones at their end.
    child.seek(std::clamp(at - item.start, 0.0, child.total_length()));
  }
  cursor_ = at;
}

}  // namespace engine
