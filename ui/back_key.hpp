#pragma once
// What the back key (Escape on a desktop) closes first: the panels and dialogs open over a
// screen, the latest opened on top. Each open one holds an entry; a screen's own back handling
// runs only when none is open, so one press closes one thing and never also leaves the screen
// underneath (or the client).
#include <cstdint>
#include <functional>

namespace Varnelo::Utils {

class BackKeyStack {
 public:
  // Removes its entry when reset or destroyed. Move-only; an empty one does nothing.
  class [[nodiscard]] Entry {
   public:
    Entry() = default;
    explicit Entry(std::uint64_t id) : _id(id) {}
    Entry(Entry&& other) noexcept : _id(other._id) { other._id = 0; }
    Entry& operator=(Entry&& other) noexcept;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() { Reset(); }
    void Reset();
    bool Active() const { return _id != 0; }

   private:
    std::uint64_t _id = 0;
  };

  // An open panel's way of closing itself, on top of those open before it.
  static Entry Push(std::function<void()> close);
  static bool Empty();
  // Closes the top entry (removed before its action runs). The first call in a frame decides
  // for the whole frame: later calls close nothing more and give the same answer. True when the
  // press went to an open panel; false when nothing was open and the caller's own handling runs.
  static bool CloseTopmost(std::uint64_t frame);
};

}  // namespace Varnelo::Utils
