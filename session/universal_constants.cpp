#include "session/universal_constants.hpp"

#include <mutex>

#include "core/logger/my_logger.hpp"
#include "core/logger/secret_mask.hpp"
#include "session/logger_wiring.hpp"
#include "session/preferences.hpp"
#include "session/session_keys.hpp"

namespace Varnelo::Utils {
namespace {

std::mutex g_tokenMutex;
std::string g_token;

}  // namespace

void UniversalConstants::SetUserIdentifier(std::optional<Identity> identity) {
  s_identity = std::move(identity);
  const Identity* id = s_identity ? &*s_identity : nullptr;
  s_playerId = id ? id->playerId : kDefaultPlayerId;
  // The switches count as on only when they equal 1.
  s_logging = id && id->isLoggingEnabled == 1;
  s_saveToFile = id && id->saveLogsToFile == 1;
  s_sendToServer = id && id->sendLogsToServer == 1;
  Network::MyLogger::SetSwitches(LoggerWiring::SwitchesOf(s_identity));
  std::lock_guard lock(g_tokenMutex);
  g_token = id && id->token ? *id->token : std::string();
  Network::SecretMask::SetCurrentToken(g_token);
}

void UniversalConstants::SetUserName(std::string name) {
  if (s_identity) s_identity->userName = std::move(name);
}

std::string UniversalConstants::CurrentToken() {
  std::lock_guard lock(g_tokenMutex);
  return g_token;
}

std::string UniversalConstants::PlayerName() {
  if (s_identity && s_identity->userName) return *s_identity->userName;
  return std::string(kDefaultPlayerName);
}

bool UniversalConstants::IsGuest() { return s_identity && s_identity->referenceId && !s_identity->referenceId->empty(); }

bool UniversalConstants::IsNotNewUser() { return s_identity && s_identity->isNewUser != 1; }

void UniversalConstants::singleton_awake() {
  // These resets run on a duplicate too: entering a scene always starts from a clean lobby.
  // The way into the game is the exception: the game plays the lobby just joined.
  const bool enteringGame = is_duplicate() && IsGameStart;
  if (!enteringGame) GameStatus->LobbyId = std::string();
  GameStatus->CurrentGameState = GameState::NONE;
  // Into the game and back by play again the socket keeps watching, so its state survives the
  // scene change (play again opens category selection, which needs it).
  if (!enteringGame && Preferences::Get().get_int(SessionKeys::PlayAgain, 0) == 0)
    GameStatus->CurrentSocketState = SocketState::DISCONNECTED;
  GameplayImagesDict = {};
  GameplayImagesDict64 = {};
  userAvatarTexture.reset();
}

}  // namespace Varnelo::Utils
