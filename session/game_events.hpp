#pragma once
// The hub where the subsystems meet for notifications: a component with news raises an event,
// the components that care observe it. Reached through GameEvents::Current(); the first hub
// wins and a later one destroys its own node.
//
// Observing: keep the handle as a member, so a destroyed component can never be called.
//   _onSocket = GameEvents::Current()->OnSocketEventReceived.Add([this](auto kind, auto data) {...});
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/audio/audio_device.hpp"
#include "engine/component.hpp"
#include "core/json/json_value.hpp"
#include "core/logger/error_types.hpp"
#include "core/records/socket_event_kind.hpp"
#include "core/event.hpp"
#include "session/game_types.hpp"

namespace Varnelo::Utils {

class GameEvents : public engine::Component {
 public:
  using SocketEvents = Network::SocketEvents;
  using ErrorTypes = Network::ErrorTypes;
  using TimeSpan = std::chrono::milliseconds;
  using AudioClip = engine::AudioClipPtr;
  using Action = std::function<void()>;

  // The live hub, or nullptr when none.
  static GameEvents* Current();
  // Runs fn with the live hub held alive, from any thread; false when there is none. The logger
  // hands its records over this way from network threads.
  static bool WithCurrent(const std::function<void(GameEvents&)>& fn);
  bool IsDuplicate() const { return _duplicate; }

  Event<Varnelo::SwipeActions> OnQuestionSwiped;
  Event<> OnCardMovedOut;
  Event<std::int32_t, float, float, std::int32_t, std::int32_t, std::int32_t> OnQuestionAnswered;
  Event<SocketEvents, const std::string&> OnSocketEventReceived;
  Event<TimeSpan> OnLobbyCountdown;
  Event<> OnLobbyExpired;
  Event<std::int32_t> OnLobbyPlayerCountUpdate;
  Event<> OnSocketConnectionOpen;
  Event<> OnLobbyEnabled;
  Event<> OnStartGameAudio;
  Event<> OnGameStartTimer;
  // 0 wrong, 1 correct, 2 passed, 10 freeze, 11 show
  Event<std::int32_t> OnUserAnswered;
  Event<> OnPlayDefaultMusic;
  Event<AudioClip> OnPlaySfxClip;
  Event<float, AudioClip> OnPlaySfxClipWithDelay;
  Event<AudioClip> OnPlayMusicClip;
  Event<> OnRoundStartAudio;
  Event<> OnStopAllAudio;
  // 1 or 2 selects the button sound
  Event<std::int32_t> OnButtonSound;
  Event<const std::string&> OnShowMessageDialog;
  // message, title, OnYes, OnNo (OnNo may be empty)
  Event<const std::string&, const std::string&, const Action&, const Action&> OnShowMessageDialogWithYesNoAction;
  Event<> OnLeaveGame;
  Event<> OnDisconnect;
  Event<const std::string&, ErrorTypes, const Network::JsonValue&> OnRecordLogForUpload;
  Event<> OnProfileSettingActive;

  void QuestionSwiped(Varnelo::SwipeActions action) { OnQuestionSwiped(action); }
  void CardMovedOut() { OnCardMovedOut(); }
  void QuestionAnswered(std::int32_t isCorrect, float score, float scoreThisQuestion, std::int32_t lifeCount,
                        std::int32_t passCount, std::int32_t freezeCount) {
    OnQuestionAnswered(isCorrect, score, scoreThisQuestion, lifeCount, passCount, freezeCount);
  }
  void SocketEventReceived(SocketEvents kind, const std::string& eventData) { OnSocketEventReceived(kind, eventData); }
  void LobbyCountdown(TimeSpan secondsToStart) { OnLobbyCountdown(secondsToStart); }
  void LobbyExpired() { OnLobbyExpired(); }
  void LobbyPlayerCountUpdate(std::int32_t playerCount) { OnLobbyPlayerCountUpdate(playerCount); }
  void SocketConnectionOpen() { OnSocketConnectionOpen(); }
  void EnableLobby() { OnLobbyEnabled(); }
  void StartGameAudio() { OnStartGameAudio(); }
  void GameStartTimer() { OnGameStartTimer(); }
  void UserAnswered(std::int32_t actionType) { OnUserAnswered(actionType); }
  void PlayDefaultMusic() { OnPlayDefaultMusic(); }
  void PlaySfxClip(AudioClip clip) { OnPlaySfxClip(std::move(clip)); }
  void PlaySfxClipWithDelay(float startAt, AudioClip clip) { OnPlaySfxClipWithDelay(startAt, std::move(clip)); }
  void PlayMusicClip(AudioClip clip) { OnPlayMusicClip(std::move(clip)); }
  void StartRoundAudio() { OnRoundStartAudio(); }
  void StopAllAudio() { OnStopAllAudio(); }
  void ButtonSound(std::int32_t i) { OnButtonSound(i); }
  void ShowMessageDialog(const std::string& message) { OnShowMessageDialog(message); }
  void ShowMessageDialogWithAction(const std::string& message, const std::string& title, Action OnYes,
                                   Action OnNo = {}) {
    OnShowMessageDialogWithYesNoAction(message, title, OnYes, OnNo);
  }
  // A question whose YES cannot be undone: shown as any other, its YES in the danger colour.
  void ShowDestructiveDialogWithAction(const std::string& message, const std::string& title, Action OnYes,
                                       Action OnNo = {}) {
    _destructiveDialog = true;
    OnShowMessageDialogWithYesNoAction(message, title, OnYes, OnNo);
    _destructiveDialog = false;
  }
  // True while a destructive question is being raised.
  bool DialogIsDestructive() const { return _destructiveDialog; }
  void LeaveGame() { OnLeaveGame(); }
  void Disconnect() { OnDisconnect(); }
  void RecordLogForUpload(const std::string& lobbyId, ErrorTypes type, const Network::JsonValue& data) {
    OnRecordLogForUpload(lobbyId, type, data);
  }
  void OnClickProfileSettingActiveBTN() { OnProfileSettingActive(); }

 protected:
  void awake() override;
  void on_destroy() override;

 private:
  bool _duplicate = false;
  bool _destructiveDialog = false;
};

}  // namespace Varnelo::Utils
