#pragma once
// The status carried between scenes: current lobby, game and socket state, start-of-game
// values and wallet balances. One object for the run (GameStatusSO::Shared()).
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "session/game_types.hpp"

namespace Varnelo::Utils {

// A text that network threads may read while the main thread writes it (the logger stamps
// every record with the current lobby id). Reads return a copy.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text) : text_(std::move(text)) {}  // NOLINT: reads as a plain string
  SharedText(const SharedText& other) : text_(other.Get()) {}
  SharedText& operator=(const SharedText& other) {
    if (this != &other) Set(other.Get());
    return *this;
  }
  SharedText& operator=(std::string text) {
    Set(std::move(text));
    return *this;
  }
  SharedText& operator=(const char* text) {
    Set(text ? std::string(text) : std::string());
    return *this;
  }

  std::string Get() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  void Set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
  }
  operator std::string() const { return Get(); }  // NOLINT: reads as a plain string
  bool empty() const {
    std::lock_guard lock(mutex_);
    return text_.empty();
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.Get() == b; }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

struct GameStatusSO {
  SharedText LobbyId;  // empty when none
  GameState CurrentGameState = GameState::NONE;
  SocketState CurrentSocketState = SocketState::DISCONNECTED;
  std::int32_t PlayerCount = 0;
  std::string NextQuestionTime;  // decimal Unix milliseconds of the first question
  float AnswerTime = 0;
  std::string CountdownImageAsBase64;
  float WalletBalance = 0;
  float LockedBalance = 0;
  float FreeBalance = 0;

  // The run's one status object; it outlives every scene.
  static GameStatusSO& Shared();
};

}  // namespace Varnelo::Utils
