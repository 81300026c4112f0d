/*
 * Loads the tool record over the API once a user token exists, keeps it in application-wide
 * storage and feeds the tools button and panel from it. Fetch and refresh both end in OnRecord,
 * which sorts, stores and starts SetupToolsData; that task waits for the server clock, works out
 * the remaining times, hands them to the displays and arms a timer for the soonest slot. When the
 * timer ends, UpdateToolProgressLocally marks slots free and starts the setup again, without a new
 * request. Slot times are milliseconds counted from EpochTime, and -1 marks a free slot.
 */
#include "tools/tool_cooldown_handler.hpp"

#include <algorithm>
#include <string>

#include "engine/node.hpp"
#include "engine/widgets/button.hpp"
#include "localization/localization_system.hpp"
#include "network/api/api_handler.hpp"
#include "core/logger/my_logger.hpp"
#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "tools/tool_cooldown_ui_handler.hpp"
#include "tools/tools_indicator_button.hpp"
#include "core/ui/loading_indicator.hpp"
#include "core/ui/toast.hpp"

namespace GameToolsEditor {

using Varnelo::Network::APIHandler;
using Varnelo::Network::MyLogger;
using Varnelo::Utils::GameEvents;
using Varnelo::Utils::LoadingIndicatorLogo;
using Varnelo::Utils::Screens;
using Varnelo::Utils::ServerTimeKeeper;
using Varnelo::Utils::UniversalConstants;
namespace LoadingReason = Varnelo::Utils::LoadingReason;

namespace {

// Compared with a strict less-than: 4999 ms before the start hides the button, exactly 5000 ms
// does not.
constexpr auto kHideBeforeStart = std::chrono::seconds(5);

// Must hold before the three lists are dereferenced in SetupTask and UpdateToolProgressLocally. A
// list that is present but empty still passes.
bool HasAllSlots(const CreditAndToolCooldown& d) {
  return d.tools && d.tools->pass && d.tools->freeze && d.tools->show;
}

}  // namespace

// Returns the shared optional by reference, so assigning through it replaces the record for every
// reader. It can be empty, hence the test before each use.
std::optional<CreditAndToolCooldown>& ToolCooldownHandler::_currentData() { return UniversalConstants::CreditAndToolData; }

// Plain ascending order is enough, because -1 sorts before real times: {1700, -1, 900} becomes
// {-1, 900, 1700}. UpdateToolProgressLocally relies on it to find a list's earliest cooldown as
// the first entry that is not -1.
void ToolCooldownHandler::SortSlots(CreditAndToolCooldown& data) {
  if (!data.tools) return;
  for (auto* list : {&data.tools->pass, &data.tools->freeze, &data.tools->show})
    if (*list) std::sort((*list)->begin(), (*list)->end());
}

// ---- lifecycle

void ToolCooldownHandler::start() { _startTask = start_task("Start", StartTask()); }

void ToolCooldownHandler::on_enable() {
  // Without a hub at this moment nothing is subscribed, and the next try comes with the next
  // enable.
  if (auto* hub = GameEvents::Current())
    _onLobbyCountdown = hub->OnLobbyCountdown.Add([this](TimeSpan t) { HandleLobbyCountdown(t); });
}

void ToolCooldownHandler::on_disable() {
  _onLobbyCountdown.Reset();
  _expiryTask.stop();
  // The flag has to fall together with the timer: SetupTask arms a timer only while it is clear,
  // so leaving it set would block later ones.
  _isUpdatToolProgressLocallyActive = false;
}

engine::Task ToolCooldownHandler::StartTask() {
  // Both the guest check and the request wait for a non-empty user token.
  co_await engine::until([] {
    const auto& id = UniversalConstants::UserIdentifier();
    return id && id->token && !id->token->empty();
  });
  // A guest gets no request and no listener: the button is hidden and the component switches
  // itself off.
  if (UniversalConstants::IsGuest()) {
    ShowButton(false);
    set_enabled(false);
    co_return;
  }
  ShowButton(true);
  _fetchTask.stop();
  _fetchTask = start_task("FetchToolCooldownData", FetchTask());
  if (_creditAndCooldownCTAButton && _creditAndCooldownCTAButton->_button) {
    // Clearing first leaves a single listener on the button. A tap does nothing until a record is
    // held.
    _creditAndCooldownCTAButton->_button->on_click.remove_all_listeners();
    _creditAndCooldownCTAButton->_button->on_click.add_listener([this] {
      if (_currentData()) ShowToolCooldownUi();
    });
  }
}

void ToolCooldownHandler::ShowButton(bool shown) {
  if (!_creditAndCooldownCTAButton) return;
  if (shown) _creditAndCooldownCTAButton->ShowButton();
  else _creditAndCooldownCTAButton->HideButton();
}

// ---- fetch and refresh

void ToolCooldownHandler::FetchToolCooldownData() {
  _fetchTask.stop();
  _fetchTask = start_task("FetchToolCooldownData", FetchTask());
}

engine::Task ToolCooldownHandler::FetchTask() {
  co_await engine::next_frame();
  auto* api = APIHandler::Instance();
  if (!api) {
    MyLogger::Log("ToolCooldownHandler -> No data found");
    co_return;
  }
  api->GetToolsInfo(this, [this](bool ok, std::optional<CreditAndToolCooldown> record, bool) {
    // A failed or empty reply leaves the record already held untouched.
    if (!ok || !record) {
      MyLogger::Log("ToolCooldownHandler -> No data found");
      return;
    }
    MyLogger::Log("ToolCooldownHandler -> Credit : " + std::to_string(record->credits) +
                  " Duration : " + std::to_string(record->cooldownTimeDuration));
    OnRecord(std::move(*record));
  });
}

void ToolCooldownHandler::OnRecord(CreditAndToolCooldown record) {
  // Sorted before it is stored, so that the remaining times, built in list order by SetupTask,
  // line up with the slots index by index.
  SortSlots(record);
  _currentData() = std::move(record);
  SetupToolsData();
}

void ToolCooldownHandler::CallToolRefresh() {
  // Drops further taps while a refresh is under way; the flag is cleared again on success as well
  // as on refusal.
  if (refreshInProgress) return;
  refreshInProgress = true;
  ToolsRefresh();
}

void ToolCooldownHandler::ToolsRefresh() {
  _refreshTask.stop();
  _refreshTask = start_task("ToolsRefresh", RefreshTask());
}

engine::Task ToolCooldownHandler::RefreshTask() {
  co_await engine::next_frame();
  LoadingIndicatorLogo::Show(Varnelo::Localization::LocalizationSystem::GetLocalizedValue("loadingToolRefresh"),
                             LoadingReason::ToolRefresh);
  // The button that opens the confirmation goes away during the request. UpdateData brings it back
  // if there is still something to pay for.
  if (_currentToolCooldownUIHandler && _currentToolCooldownUIHandler->OpenRefreshToolConfirmPanel())
    _currentToolCooldownUIHandler->OpenRefreshToolConfirmPanel()->node().set_active(false);
  // A refused or failed refresh keeps what is held (the REST layer has told the player why),
  // and the panel offers the refresh again.
  auto refused = [this] {
    LoadingIndicatorLogo::Hide(LoadingReason::ToolRefresh);
    refreshInProgress = false;
    if (_currentToolCooldownUIHandler && _currentData()) _currentToolCooldownUIHandler->UpdateData(*_currentData());
  };
  auto* api = APIHandler::Instance();
  if (!api) {
    refused();
    co_return;
  }
  api->RefreshAllTools(this, [this, refused](bool ok, std::optional<CreditAndToolCooldown> record, bool) {
    if (ok && record) {
      OnRecord(std::move(*record));
      if (_currentToolCooldownUIHandler) _currentToolCooldownUIHandler->HideRefreshToolPanel();
      LoadingIndicatorLogo::Hide(LoadingReason::ToolRefresh);
      refreshInProgress = false;
      Varnelo::Utils::Toast::Show("Tools Refreshed!");
      return;
    }
    refused();
  });
}

// ---- remaining times and the local expiry

void ToolCooldownHandler::SetupToolsData() {
  _setupTask.stop();
  _setupTask = start_task("SetupToolsData", SetupTask());
}

engine::Task ToolCooldownHandler::SetupTask() {
  // Remaining times are measured against the server clock, so nothing is computed before it is
  // initialized. The unchecked Instance() call further down depends on this wait too.
  co_await engine::until([] {
    auto* keeper = ServerTimeKeeper::Instance();
    return keeper && keeper->IsInitialized;
  });
  auto& data = _currentData();
  // An incomplete record is still passed to the button and panel, for the credits at least, but it
  // arms no timer.
  if (!data || !HasAllSlots(*data)) {
    if (data && _creditAndCooldownCTAButton) _creditAndCooldownCTAButton->UpdateCreditAndCooldownCTA(*data);
    if (data && _currentToolCooldownUIHandler) _currentToolCooldownUIHandler->UpdateData(*data);
    co_return;
  }
  Varnelo::Utils::Tools& tools = *data->tools;
  // Each emplace starts an empty list, so running the setup again replaces the old remaining times
  // instead of adding to them.
  tools.passRemainSeconds.emplace();
  tools.freezeRemainSeconds.emplace();
  tools.showRemainSeconds.emplace();
  const auto now = ServerTimeKeeper::Instance()->GetUtc();
  toolType = ToolType::NONE;
  std::int64_t soonest = 0;
  const std::pair<ToolType, std::pair<std::vector<std::int64_t>*, std::vector<std::int64_t>*>> lists[] = {
      {ToolType::PASS, {&*tools.pass, &*tools.passRemainSeconds}},
      {ToolType::FREEZE, {&*tools.freeze, &*tools.freezeRemainSeconds}},
      {ToolType::SHOW, {&*tools.show, &*tools.showRemainSeconds}},
  };
  for (const auto& [type, slotLists] : lists) {
    for (std::int64_t slot : *slotLists.first) {
      // A free slot still gets an entry, which keeps the indexes aligned; 0 is the value ToolItem
      // shows as available. It takes no part in the search for the soonest end.
      if (slot == -1) {
        slotLists.second->push_back(0);
        continue;
      }
      const auto end = UniversalConstants::EpochTime + std::chrono::milliseconds(slot);
      const std::int64_t remaining = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      slotLists.second->push_back(remaining);
      // Zero means nothing chosen yet. The strict comparison keeps the first list on a tie: pass
      // 90000, freeze 45000 and show 45000 end with soonest 45000 and FREEZE.
      if (soonest == 0 || remaining < soonest) {
        soonest = remaining;
        toolType = type;
      }
    }
  }
  if (_creditAndCooldownCTAButton) _creditAndCooldownCTAButton->UpdateCreditAndCooldownCTA(*data);
  if (_currentToolCooldownUIHandler) _currentToolCooldownUIHandler->UpdateData(*data);
  // The flag admits one timer at a time, so a setup started by opening the panel leaves a running
  // timer in place. With 45900 ms left the wait is 45 seconds.
  if (soonest > 0 && !_isUpdatToolProgressLocallyActive) {
    _isUpdatToolProgressLocallyActive = true;
    _expiryTask.stop();
    // Whole seconds: the timer fires at the second at or before the cooldown's end.
    _expiryTask = start_task("UpdateToolProgressLocally", ExpiryTask(static_cast<double>(soonest / 1000)));
  }
}

engine::Task ToolCooldownHandler::ExpiryTask(double seconds) {
  co_await engine::seconds(seconds);
  UpdateToolProgressLocally();
}

// Uses the toolType that SetupTask left behind to pick the list with the soonest slot. With no
// tool chosen nothing is freed, but the setup still runs.
void ToolCooldownHandler::UpdateToolProgressLocally() {
  auto& data = _currentData();
  if (data && HasAllSlots(*data)) {
    Varnelo::Utils::Tools& tools = *data->tools;
    std::vector<std::int64_t>* list = toolType == ToolType::PASS     ? &*tools.pass
                                      : toolType == ToolType::FREEZE ? &*tools.freeze
                                      : toolType == ToolType::SHOW   ? &*tools.show
                                                                     : nullptr;
    if (list) {
      auto it = std::find_if(list->begin(), list->end(), [](std::int64_t t) { return t != -1; });
      if (it != list->end()) {
        // Slots ending at the same moment are freed together: once one is freed the others would
        // read as already past, and a past slot arms no timer.
        const std::int64_t freedAt = *it;
        // The sweep covers all three tools: with freedAt 5000, pass {5000, 9000} becomes {-1,
        // 9000} and freeze {-1, 5000} becomes {-1, -1}.
        for (auto* l : {&*tools.pass, &*tools.freeze, &*tools.show})
          for (auto& t : *l)
            if (t != -1 && t <= freedAt) t = -1;
      }
    }
    SortSlots(*data);
  }
  SetupToolsData();
  _isUpdatToolProgressLocallyActive = false;
}

// ---- the panel and the lobby countdown

void ToolCooldownHandler::ShowToolCooldownUi() {
  SetupToolsData();
  if (!_currentToolCooldownUIHandler && _toolCooldownUIContent && _panelTemplate) {
    // Built on the first opening and reused afterwards. It is made inactive at once, because
    // ShowUI does the activating.
    _currentToolCooldownUIHandler = _panelTemplate(_toolCooldownUIContent);
    if (_currentToolCooldownUIHandler) {
      _currentToolCooldownUIHandler->node().set_active(false);
      if (auto* refresh = _currentToolCooldownUIHandler->RefreshAllToolButton()) {
        refresh->on_click.remove_all_listeners();
        refresh->on_click.add_listener([this] { CallToolRefresh(); });
      }
    }
  }
  if (!_currentToolCooldownUIHandler) return;
  // Shows the held record right away, since the setup task may still be waiting for the clock.
  if (_currentData()) _currentToolCooldownUIHandler->UpdateData(*_currentData());
  _currentToolCooldownUIHandler->ShowUI();
}

void ToolCooldownHandler::HandleLobbyCountdown(TimeSpan timeToStart) {
  const Screens screen = UniversalConstants::CurrentScreen;
  if (timeToStart < kHideBeforeStart &&
      (screen == Screens::CategorySelectionScreen || screen == Screens::LobbyWaitScreen)) {
    if (_currentToolCooldownUIHandler && _currentToolCooldownUIHandler->node().active_self())
      _currentToolCooldownUIHandler->HideUi();
    ShowButton(false);
    return;
  }
  // Outside the last seconds, or on other screens, each countdown event brings the button back
  // unless the profile settings are open.
  if (!UniversalConstants::IsProfileSettingActive) ShowButton(true);
}

}  // namespace GameToolsEditor
