#pragma once
// The lobby chrome against a real reference server: a member signed in, the real REST stack,
// the localization system and the shared overlays, then a sample lobby screen with the burger
// menu, profile settings, avatar gallery and language panel over it. Network results arrive in
// real time, so waits run frames until a condition holds.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "engine/headless.hpp"
#include "localization/language_selection.hpp"
#include "support/server_process.hpp"

namespace engine {
class Text;
}
namespace Varnelo::Utils {
class BurgerMenu;
class MessageDialogHandler;
}  // namespace Varnelo::Utils
namespace Varnelo::ProfileSetting {
class ProfileSettingHandler;
}
namespace Varnelo::Profile {
class ImagePickerUI;
}

namespace chrome_test {

struct Chrome {
  engine::Node* lobby = nullptr;
  Varnelo::Utils::BurgerMenu* menu = nullptr;
  Varnelo::ProfileSetting::ProfileSettingHandler* profile = nullptr;
  Varnelo::Profile::ImagePickerUI* picker = nullptr;
  Varnelo::Localization::LanguagePanelParts language;
  Varnelo::Utils::MessageDialogHandler* dialogs = nullptr;
};

class ChromeSession {
 public:
  // Starts a server in its own folder and signs `member` in with the language `lang`.
  explicit ChromeSession(const std::string& member, const std::string& lang = "en");
  ~ChromeSession();
  ChromeSession(const ChromeSession&) = delete;
  ChromeSession& operator=(const ChromeSession&) = delete;

  // Empty when the session is ready, else why not (no server, no record, no translations).
  const std::string& error() const { return error_; }
  engine::Headless& h() { return *h_; }
  test_support::ServerProcess& server() { return server_; }
  const test_support::TempFolder& prefsFolder() const { return prefs_; }

  // A new client run on the same device: the engine is made again over the same stored
  // preferences and identity, and runs until the translations have settled.
  bool Restart();

  // Builds the sample lobby and the chrome; the avatar is fetched first.
  Chrome Build();

  template <class Fn>
  bool RunUntil(Fn&& condition, double seconds = 15) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > until) return false;
      h_->step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Runs frames of the manual clock for this long (animations), with network results flowing.
  void Advance(double seconds);

 private:
  test_support::ServerProcess server_;
  test_support::TempFolder prefs_{"varnelo-chrome-prefs"};
  bool StartClient();

  std::unique_ptr<engine::Headless> h_;
  std::string error_;
};

// Every text under node, drawn (active) or not, as "path: text" lines.
std::string VisibleTexts(engine::Node* node);

}  // namespace chrome_test
