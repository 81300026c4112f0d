/*
 * Gives each start-up hook an answer for when it is not set, so the splash flow can run without
 * any: translations count as ready, a name update fails, and the logger gets its plain
 * initialisation.
 */
#include "session/startup_services.hpp"

#include "engine/console.hpp"
#include "core/logger/my_logger.hpp"

namespace Varnelo::Utils {

bool StartupServices::IsTranslationReady() {
  // A build without translations has nothing to wait for.
  return !TranslationsReady || TranslationsReady();
}

void StartupServices::RequestUsernameUpdate(const std::string& userName, std::function<void(bool)> done) {
  if (!UpdateUsername) {
    engine::Console::error("No member service to update the user name");
    // Here the callback runs before this method returns; with a hook set, the hook decides when.
    if (done) done(false);
    return;
  }
  UpdateUsername(userName, std::move(done));
}

void StartupServices::RunStartLogger() {
  if (StartLogger) {
    StartLogger();
  } else {
    Network::MyLogger::Init();
  }
}

// Empty functions test as false, so the fallbacks apply again.
void StartupServices::Reset() {
  TranslationsReady = {};
  UpdateUsername = {};
  StartLogger = {};
}

}  // namespace Varnelo::Utils
