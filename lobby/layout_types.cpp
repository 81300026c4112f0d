// The lobby components that screens carry, by their class names.
#include "lobby/layout_types.hpp"

#include "engine/layout/registry.hpp"
#include "tools/layout_types.hpp"
#include "results/layout_types.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/category_selection_screen.hpp"
#include "lobby/connection_handler.hpp"
#include "lobby/joined_players.hpp"
#include "lobby/lobby_back_button_handler.hpp"
#include "lobby/lobby_countdown.hpp"
#include "lobby/lobby_handler.hpp"
#include "lobby/lobby_screen.hpp"
#include "lobby/lobby_wait_screen.hpp"
#include "lobby/rules_wallet_screens.hpp"
#include "engine/widgets/layout.hpp"

namespace Varnelo::Lobby {

// Links the lobby component types to the names that layout files use for them. The lower layers
// are called before the flag is tested, so they run on every call and must cope with repetition
// themselves; the lobby's own registrations run once per process. A new lobby component that a
// layout file names needs its line here.
void RegisterLayoutTypes() {
  // The layers below first, so that a builder of this layer may call this alone.
  GameToolsEditor::RegisterLayoutTypes();
  Varnelo::Results::RegisterLayoutTypes();
  // The flag is a plain static without a lock, so calls are expected from one thread.
  static bool done = false;
  if (done) return;
  done = true;
  // The text is the lookup name and must match the layout files letter for letter, including this
  // spelling; renaming the class alone does not change it.
  engine::layout::Register<Varnelo::BattleRoyal::CatergoryListItem>("CatergoryListItem");
  engine::layout::Register<Varnelo::BattleRoyal::CategoryListScroll>("CategoryListScroll");
  // Refers to both types by name: CategoryListScroll is registered just above, while ScrollView is
  // not registered in this function.
  engine::layout::Registry::Global().inherit("CategoryListScroll", "ScrollView");
  engine::layout::Register<Varnelo::BattleRoyal::SubCategoryListCompHolder>("SubCategoryListCompHolder");
  engine::layout::Register<Varnelo::BattleRoyal::CategorySelectionScreen>("CategorySelectionScreen");
  engine::layout::Register<Varnelo::BattleRoyal::ConnectionHandler>("ConnectionHandler");
  engine::layout::Register<Varnelo::BattleRoyal::LoadImageForRecentJoinedPlayer>("LoadImageForRecentJoinedPlayer");
  engine::layout::Register<Varnelo::BattleRoyal::RecentJoinedPlayerHandler>("RecentJoinedPlayerHandler");
  engine::layout::Register<Varnelo::BattleRoyal::UserAvatar>("UserAvatar");
  engine::layout::Register<Varnelo::BattleRoyal::LobbyBackButtonHandler>("LobbyBackButtonHandler");
  engine::layout::Register<Varnelo::BattleRoyal::LobbyCountdown>("LobbyCountdown");
  engine::layout::Register<Varnelo::BattleRoyal::LobbyHandler>("LobbyHandler");
  engine::layout::Register<Varnelo::BattleRoyal::LobbyScreen>("LobbyScreen");
  engine::layout::Register<Varnelo::BattleRoyal::LobbyItem>("LobbyItem");
  engine::layout::Register<Varnelo::BattleRoyal::IconBesideText>("IconBesideText");
  engine::layout::Register<Varnelo::BattleRoyal::LobbyWaitScreen>("LobbyWaitScreen");
  engine::layout::Register<Varnelo::BattleRoyal::OfficialRulesScreen>("OfficialRulesScreen");
  engine::layout::Register<Varnelo::BattleRoyal::WalletScreen>("WalletScreen");
  engine::layout::Register<Varnelo::BattleRoyal::LobbyJoinedPlayerHandler>("LobbyJoinedPlayerHandler");
}

}  // namespace Varnelo::Lobby
