#pragma once
// The lobby's controller of the tool slots between games: fetches the slots and the credit
// balance, turns their availability times into remaining times on the server clock, frees the
// next slot locally when its cooldown ends, drives the tools button and panel, and sends the
// refresh of all cooling slots.
#include <chrono>
#include <functional>
#include <optional>

#include "engine/component.hpp"
#include "engine/task.hpp"
#include "core/records/rest_records.hpp"
#include "core/event.hpp"
#include "tools/tool_type.hpp"

namespace GameToolsEditor {

using Varnelo::Utils::CreditAndToolCooldown;
class ToolsIndicatorButton;
class ToolCooldownUIHandler;

class ToolCooldownHandler : public engine::Component {
 public:
  using TimeSpan = std::chrono::milliseconds;
  // Builds the panel under the content node (the panel template).
  using PanelTemplate = std::function<ToolCooldownUIHandler*(engine::Node* content)>;

  engine::Node* _toolCooldownUIContent = nullptr;
  PanelTemplate _panelTemplate;
  ToolCooldownUIHandler* _currentToolCooldownUIHandler = nullptr;
  ToolsIndicatorButton* _creditAndCooldownCTAButton = nullptr;

  bool refreshInProgress = false;
  ToolType toolType = ToolType::NONE;
  bool _isUpdatToolProgressLocallyActive = false;

  // The last record received, kept application-wide.
  static std::optional<CreditAndToolCooldown>& _currentData();
  // Available slots (-1) first, then the earliest times.
  static void SortSlots(CreditAndToolCooldown& data);

  void FetchToolCooldownData();
  void CallToolRefresh();
  void ToolsRefresh();
  void SetupToolsData();
  void ShowToolCooldownUi();
  void UpdateToolProgressLocally();
  void HandleLobbyCountdown(TimeSpan timeToStart);

  bool IsExpiryPending() const { return _expiryTask.running(); }

 protected:
  void start() override;
  void on_enable() override;
  void on_disable() override;

 private:
  engine::Task StartTask();
  engine::Task FetchTask();
  engine::Task RefreshTask();
  engine::Task SetupTask();
  engine::Task ExpiryTask(double seconds);
  void OnRecord(CreditAndToolCooldown record);
  void ShowButton(bool shown);

  engine::TaskHandle _startTask, _fetchTask, _refreshTask, _setupTask, _expiryTask;
  Varnelo::Utils::Subscription _onLobbyCountdown;
};

}  // namespace GameToolsEditor
