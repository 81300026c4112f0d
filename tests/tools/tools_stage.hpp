#pragma once
// A lobby stage on the manual clock: the hub, the server clock set to a known moment, the tools
// button, the panel content and the cooldown handler, with the held record forgotten before and
// after.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/headless.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/button.hpp"
#include "core/records/rest_records.hpp"
#include "session/game_events.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "tools/tool_cooldown_handler.hpp"
#include "tools/tool_cooldown_ui_handler.hpp"
#include "tools/tools_builders.hpp"
#include "tools/tools_indicator_button.hpp"

namespace toolstest {

using Slots = std::vector<std::int64_t>;

// Server time at the start of every stage: 2024-03-01 12:00:00 UTC.
inline constexpr std::int64_t kT = 1'709'294'400'000;
inline constexpr std::int64_t kMinute = 60'000;

inline Varnelo::Utils::CreditAndToolCooldown Record(Slots pass, Slots freeze, Slots show, std::int64_t credits = 20,
                                                    std::int64_t duration = kMinute) {
  Varnelo::Utils::CreditAndToolCooldown r;
  r.tools.emplace();
  r.tools->pass = std::move(pass);
  r.tools->freeze = std::move(freeze);
  r.tools->show = std::move(show);
  r.credits = credits;
  r.cooldownTimeDuration = duration;
  return r;
}

class ToolsStage : public ::testing::Test {
 protected:
  ToolsStage() {
    Varnelo::Utils::UniversalConstants::CreditAndToolData.reset();
    Varnelo::Utils::UniversalConstants::CurrentScreen = Varnelo::Utils::Screens::LobbyScreen;
    GameToolsEditor::ToolCooldownUIHandler::IsActive = false;
    auto& e = h.engine();
    hub = e.create_node("GameEvents")->add_component<Varnelo::Utils::GameEvents>();
    keeper = e.create_node("ServerTimeKeeper")->add_component<Varnelo::Utils::ServerTimeKeeper>();
    canvas = e.create_node("Canvas");
    canvas->stretch();
    button = GameToolsEditor::BuildToolsButton(canvas, {0, 600});
    handler = GameToolsEditor::AddToolCooldownHandler(canvas, button, canvas);
    h.step();
    // After the first frame, so the server clock reads exactly kT until time moves on.
    keeper->UpdateServerTime(kT);
  }
  ~ToolsStage() override {
    Varnelo::Utils::UniversalConstants::CreditAndToolData.reset();
    GameToolsEditor::ToolCooldownUIHandler::IsActive = false;
  }

  // Holds the record as a fetch would and lets the set-up run.
  void Hold(Varnelo::Utils::CreditAndToolCooldown record) {
    GameToolsEditor::ToolCooldownHandler::SortSlots(record);
    Varnelo::Utils::UniversalConstants::CreditAndToolData = std::move(record);
    handler->SetupToolsData();
    h.step(0);
  }
  Varnelo::Utils::Tools& Held() { return *Varnelo::Utils::UniversalConstants::CreditAndToolData->tools; }
  GameToolsEditor::ToolCooldownUIHandler* OpenPanel() {
    handler->ShowToolCooldownUi();
    h.advance(1);
    return handler->_currentToolCooldownUIHandler;
  }

  engine::Headless h;
  Varnelo::Utils::GameEvents* hub = nullptr;
  Varnelo::Utils::ServerTimeKeeper* keeper = nullptr;
  engine::Node* canvas = nullptr;
  GameToolsEditor::ToolsIndicatorButton* button = nullptr;
  GameToolsEditor::ToolCooldownHandler* handler = nullptr;
};

}  // namespace toolstest
