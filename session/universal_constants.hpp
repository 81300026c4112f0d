#pragma once
// The shell's global state: the current identity and the values derived from it, which overlay
// is open, the current lobby-scene screen, the question-picture maps and the last tool data.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/singleton.hpp"
#include "engine/ui/texture.hpp"
#include "core/records/rest_records.hpp"
#include "session/game_status_so.hpp"
#include "session/game_types.hpp"
#include "session/user_identifier.hpp"

namespace Varnelo::Utils {

class UniversalConstants : public engine::SceneSingleton<UniversalConstants> {
 public:
  using Identity = Varnelo::Utils::UserIdentifier;

  static constexpr std::string_view BattleRoyalSceneName = "BattleRoyalGamePlay";
  static constexpr std::string_view LobbySceneName = "Lobby";
  // Base of every Unix-milliseconds conversion.
  static constexpr std::chrono::system_clock::time_point EpochTime{};

  static constexpr std::uint64_t kDefaultPlayerId = 109934;
  static constexpr std::string_view kDefaultPlayerName = "DefMax";

  // ---- instance members
  GameStatusSO* GameStatus = &GameStatusSO::Shared();
  bool IsUservaluesUpdated = false;
  std::map<std::int32_t, std::string> GameplayImagesDict64;        // question id -> base64 WebP
  std::map<std::int32_t, engine::TexturePtr> GameplayImagesDict;   // question id -> picture

  // ---- the identity (set by start-up; none until then)
  static const std::optional<Identity>& UserIdentifier() { return s_identity; }
  // Also hands the logger its switches and the token its mask hides.
  static void SetUserIdentifier(std::optional<Identity> identity);
  // The user-name panel or a stored local name replaces the shown name.
  static void SetUserName(std::string name);
  // The current access token, readable from any thread; empty when none.
  static std::string CurrentToken();

  // ---- class-wide state
  static inline engine::TexturePtr userAvatarTexture;
  static inline Screens CurrentScreen = Screens::LobbyScreen;
  static inline bool IsBurgerActive = false;
  static inline bool IsRulesActive = false;
  static inline bool IsProfileSettingActive = false;
  static inline bool IsGameStart = false;
  static inline float ElapsedTimeToAnswer = 0;
  static inline std::optional<CreditAndToolCooldown> CreditAndToolData;

  // ---- derived session values; the logger reads these from network threads too
  static std::uint64_t PlayerId() { return s_playerId.load(); }
  static std::string PlayerName();
  static bool IsGuest();
  static bool IsNotNewUser();
  static bool IsLockedFreeWalletEnabled() { return IsNotNewUser(); }
  static constexpr bool IsBonusesEnabled() { return false; }
  static bool IsLoggingEnabled() { return s_logging.load(); }
  static bool SaveLogsToFile() { return s_saveToFile.load(); }
  static bool SendLogsToServer() { return s_sendToServer.load(); }

 protected:
  void singleton_awake() override;

 private:
  static inline std::optional<Identity> s_identity;
  static inline std::atomic<std::uint64_t> s_playerId{kDefaultPlayerId};
  static inline std::atomic<bool> s_logging{false};
  static inline std::atomic<bool> s_saveToFile{false};
  static inline std::atomic<bool> s_sendToServer{false};
};

}  // namespace Varnelo::Utils
