/*
 * Brings the leaderboard panel up against a running server. The constructor works in a fixed
 * order: seed the store, read a member's session, sign in with it, create the scene, load the
 * categories, build the panel. A step that fails sets error and returns early, which can leave
 * scene null, so ok() has to be checked before WaitForRows.
 */
#include "screenshots/live_scene.hpp"

#include "localization/flag_store.hpp"
#include "network/api/api_handler.hpp"
#include "core/json/my_serializer.hpp"
#include "session/universal_constants.hpp"
#include "session/user_identifier.hpp"

namespace gltest {

using Varnelo::Network::APIHandler;

LiveScene::LiveScene(int players, int games, const std::string& member) {
  if (!server.running()) {
    error = "the reference server did not start";
    return;
  }
  try {
    server.seed(players, games);
    sessionJson = server.session(member);
  } catch (const std::exception& e) {
    error = e.what();
    return;
  }
  auto identity = Varnelo::Network::MySerializer::Deserialize<Varnelo::Utils::UserIdentifier>(sessionJson);
  if (!identity) {
    error = "the session record does not parse";
    return;
  }
  Varnelo::Utils::UniversalConstants::SetUserIdentifier(*identity);
  scene = std::make_unique<Scene>();
  api = scene->h.engine().create_node("APIHandler")->add_component<APIHandler>();
  bool loaded = false;
  api->GetCategories("en", [this, &loaded](bool ok, std::optional<Varnelo::Utils::CategoryPOJO> data, int) {
    loaded = true;
    if (!ok || !data) return;
    for (const auto& c : data->categories)
      for (const auto& sub : c.subCategories) {
        api->LoadCategoryImages(sub.subCategoryId, sub.image);
        for (const auto& tag : sub.parentTags) {
          api->LoadCategoryImages(tag.id, tag.image);
          if (!tag.icon.empty()) api->LoadSubCatIcons(tag.id, tag.icon);
        }
      }
    scene->categories.Set(data->categories);
  });
  // The reply callback sets loaded even when the request failed, so a refusal also ends the wait
  // and then shows as an empty category list.
  if (!scene->Pump([&] { return loaded; }) || scene->categories.list->empty()) {
    error = "no categories from the server";
    return;
  }
  // The options take only the address of this object, so it is static and outlives the
  // constructor. A country code without a flag of its own gets the default flag.
  static Varnelo::GlobalLeaderboard::GlobalLeaderboardItem::Sources sources = [] {
    auto s = Varnelo::GlobalLeaderboard::GlobalLeaderboardItem::DefaultSources();
    auto flags = Varnelo::Localization::FlagStore::FromFolder(Varnelo::Localization::FlagStore::kSystemFlagFolder);
    s.flag = [flags](const std::string& code) {
      if (auto f = flags->Get(code)) return f;
      return flags->Get(Varnelo::Localization::FlagStore::kDefaultFlagName);
    };
    return s;
  }();
  GL::GlobalLeaderboardPanelOptions options;
  options.rowSources = &sources;
  scene->Build(options);
}

bool LiveScene::WaitForRows(double seconds) {
  auto* h = scene->handler;
  const bool placed = scene->Pump([h] { return !h->CurrentList().empty() && !h->inflatingLeaderboard; }, seconds);
  // The result is taken before this pause for the pictures, so slow pictures do not turn placed
  // rows into a failure.
  scene->Settle(1.0);
  return placed;
}

}  // namespace gltest
