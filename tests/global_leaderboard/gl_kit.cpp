/*
 * Answers leaderboard requests in-process with computed players and sets up the small lobby in
 * which the panel runs. The callback from Fetch notes the address, then either holds the request,
 * fails it once, or parses its query and completes it with the matching page. That callback points
 * back at its board, so the board must be alive whenever a request is made. The scene's
 * constructor prepares preferences, language tables and overlays; Build then adds the panel and
 * keeps its handler, which Expand, Collapse and ScrollTo use, so Build has to come before them.
 */
#include "global_leaderboard/gl_kit.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/node.hpp"
#include "support/step_until.hpp"
#include "engine/ui/drawables.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "localization/flag_store.hpp"
#include "localization/localization_system.hpp"
#include "session/preferences.hpp"
#include "session/game_events.hpp"
#include "session/universal_constants.hpp"
#include "ui/overlay_builders.hpp"
#include "core/ui/toast.hpp"
#include "ui/touch_gesture.hpp"
#include "ui/ui_style.hpp"

namespace gltest {

using Varnelo::Network::APIResponse;
using Varnelo::Network::Pending;

// A missing key gives -999, which tests can tell from the -1 that means no filter. Page compares
// with -1, so a query without pid, scid or month counts as filtered. Text that is not a number
// gives 0.
int Query::Int(const std::string& key) const {
  auto it = values.find(key);
  return it == values.end() ? -999 : std::atoi(it->second.c_str());
}

std::string Query::Str(const std::string& key) const {
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

// Splits at the first '=' of each pair and keeps values as written, without decoding them. Pairs
// without '=' are skipped, a repeated key keeps its last value, and an address without '?' gives
// an empty query.
Query ParseQuery(const std::string& url) {
  Query q;
  const auto at = url.find('?');
  if (at == std::string::npos) return q;
  std::size_t pos = at + 1;
  // After the last pair pos becomes size + 1, which ends the loop. With a trailing '&' pos equals
  // size, still a valid start for substr, and the empty pair is skipped.
  while (pos <= url.size()) {
    const auto end = std::min(url.find('&', pos), url.size());
    const std::string pair = url.substr(pos, end - pos);
    const auto eq = pair.find('=');
    if (eq != std::string::npos) q.values[pair.substr(0, eq)] = pair.substr(eq + 1);
    pos = end + 1;
  }
  return q;
}

FakeBoard::FakeBoard(int players, std::uint64_t self, int pageSize) : players_(players), self_(self), pageSize_(pageSize) {}

// The page depends only on the query and the board's sizes, so the same request gets the same rows
// each time. With 100 players and pages of 20, page 2 holds ranks 21 to 40.
GL::GlobalLeaderboardPOJO FakeBoard::Page(const Query& q) const {
  GL::GlobalLeaderboardPOJO page;
  const int p = std::max(1, q.Int("page"));
  const std::string metric = q.Str("type");
  // A narrower filter ranks fewer players, so tests see that the filter reached the board.
  int count = players_;
  // The cuts add up: 100 players become 50 with a category and, with a month as well, 40.
  if (q.Int("pid") != -1 || q.Int("scid") != -1) count = players_ / 2;
  if (q.Int("month") != -1) count = std::min(count, 40);
  // Past the last page the first rank is already above count, so no row is made: page 6 of 100
  // players would start at rank 101.
  for (int rank = (p - 1) * pageSize_ + 1; rank <= std::min(count, p * pageSize_); ++rank) {
    GL::LeaderboardHistory row;
    row.playerId = PlayerAt(rank);
    row.name = "player_" + std::to_string(rank);
    row.image = "avatar://" + std::to_string(rank);
    // Values fall by 10 per rank and end at 10 for the last player: with 30 players, rank 4 gets
    // (30 - 4 + 1) * 10 = 270.
    const long long value = static_cast<long long>(count - rank + 1) * 10;
    row.value = metric == "amount" ? std::to_string(value) + ".00" : std::to_string(value);
    row.mostPlayedclubId = 101 + rank % 3;
    // Each seventh rank has no country code, so the rows also meet the case of a flag that cannot
    // be looked up.
    row.flagCode = rank % 7 == 0 ? "" : (rank % 2 ? "DE" : "FR");
    page.LeaderboardHistory.push_back(row);
  }
  if (self_ != 0) {
    // Reverses PlayerAt: id 1040 is rank 40. An id outside the ranked players leaves selfData
    // unfilled, which also happens when a filter shrinks count below the player's rank.
    const int selfRank = static_cast<int>(self_ - 1000);
    if (selfRank >= 1 && selfRank <= count) {
      page.selfData.playerId = self_;
      page.selfData.name = "player_" + std::to_string(selfRank);
      page.selfData.rank = std::to_string(selfRank);
      page.selfData.value = std::to_string((count - selfRank + 1) * 10);
      page.selfData.rankChange = 3;
      page.selfData.flagCode = "DE";
    }
  }
  page.filter.metrics = metric;
  page.filter.parentTagId = q.Int("pid");
  // A parent tag takes precedence: when pid is set the echoed filter reports no subcategory, even
  // if the request carried one.
  page.filter.subCategoryId = q.Int("pid") != -1 ? -1 : q.Int("scid");
  page.filter.CategoryId = q.Int("cid");
  page.filter.month = q.Int("allTime") == 1 ? -1 : q.Int("month");
  page.filter.year = q.Int("allTime") == 1 ? -1 : q.Int("year");
  page.currentPage = p;
  const int pages = (count + pageSize_ - 1) / pageSize_;
  // An empty page reports -1 rather than the page count, which the panel takes as the end of the
  // list. The count itself rounds up: 101 players in pages of 20 make 6.
  page.pageCap = page.LeaderboardHistory.empty() ? -1 : pages;
  return page;
}

GL::GlobalLeaderboardAPI::Fetch FakeBoard::Fetch() {
  return [this](std::string url) {
    urls_.push_back(url);
    Pending<GL::GlobalLeaderboardAPI::Answer> pending;
    // Holding is tested before failing, so a failure armed with FailNext is not used up by a held
    // request but waits for the next one that is answered.
    if (hold_) {
      held_.emplace_back(url, pending);
      return pending;
    }
    if (fail_ == 1) {
      fail_ = 0;
      pending.complete(std::nullopt, "connection refused");
      return pending;
    }
    GL::GlobalLeaderboardAPI::Answer answer;
    if (fail_ == 2) {
      fail_ = 0;
      answer.success = false;
      answer.display = failDisplay_;
      answer.message = failMessage_;
    } else {
      answer.success = true;
      answer.data = Page(ParseQuery(url));
    }
    pending.complete(std::move(answer));
    return pending;
  };
}

void FakeBoard::ReleaseHeld() {
  // The list is moved out first because completing a request may lead to a new one, which could be
  // appended to held_ during the loop. Holding itself stays on until Hold(false).
  auto held = std::move(held_);
  held_.clear();
  for (auto& [url, pending] : held) {
    GL::GlobalLeaderboardAPI::Answer answer;
    answer.success = true;
    answer.data = Page(ParseQuery(url));
    pending.complete(std::move(answer));
  }
}

void FakeBoard::FailNext(bool noEnvelope, bool display, std::string message) {
  fail_ = noEnvelope ? 1 : 2;
  failDisplay_ = display;
  failMessage_ = std::move(message);
}

GL::LeaderboardCategorySource CategoryHolder::Source() const {
  GL::LeaderboardCategorySource source;
  // The lambda shares the list with the holder, so a later Set reaches a panel that is already
  // built. An empty list is reported as null, meaning that no categories have arrived yet.
  auto kept = list;
  source.categories = [kept]() -> const std::vector<Varnelo::Utils::Category>* { return kept->empty() ? nullptr : kept.get(); };
  return source;
}

std::vector<Varnelo::Utils::Category> CategoryHolder::Sample() {
  using namespace Varnelo::Utils;
  Category geo;
  geo.category = "Geography";
  geo.categoryId = 1;
  SubCategory flags;
  flags.subCategory = "Flags";
  flags.subCategoryId = 10;
  flags.parentTags = {{101, "Flags of Europe", "", "", true}, {102, "Flags of Asia", "", "", true},
                      {103, "Hidden tag", "", "", false}};
  SubCategory codes;
  codes.subCategory = "Country codes";
  codes.subCategoryId = 11;
  codes.parentTags = {{104, "Hidden one", "", "", false}};
  geo.subCategories = {flags, codes};
  return {geo};
}

void SignInOffline(std::uint64_t playerId) {
  Varnelo::Utils::UserIdentifier id;
  id.token = "test-token-123456";
  id.gameReader = id.gameWriter = id.affiliateReader = id.affiliateWriter = "http://127.0.0.1:9/";
  id.playerId = playerId;
  id.userName = "tester";
  Varnelo::Utils::UniversalConstants::SetUserIdentifier(id);
}

Scene::Scene() {
  auto& e = h.engine();
  // Preferences and language tables are shared by the whole process, so both are reset before any
  // component that might read them is created.
  Varnelo::Utils::Preferences::UseFolder(prefs.path());
  Varnelo::Localization::LocalizationSystem::ResetTables();
  hub = e.create_node("GameEvents")->add_component<Varnelo::Utils::GameEvents>();
  // The built-in English table; the fetches fail, as offline.
  auto* loc = e.create_node("LocalizationSystem")->add_component<Varnelo::Localization::LocalizationSystem>();
  Varnelo::Localization::LanguageSource offline;
  offline.GetLanguageList = [](Varnelo::Localization::LanguageSource::ListDone done) { done(false, ""); };
  offline.GetLanguageData = [](const std::string&, Varnelo::Localization::LanguageSource::TableDone done) {
    done(false, {});
  };
  loc->SetLanguageSource(offline);
  lobby = e.create_node("Lobby");
  lobby->stretch();
  lobby->add_component<engine::Image>()->color = Varnelo::Utils::UiStyle::Current().background;
  gesture = lobby->add_component<Varnelo::Utils::TouchGesture>();
  Varnelo::Utils::AddToast(e);
  Varnelo::Utils::AddLoadingIndicatorLogo(e);
  h.step();
  h.step();
}

GL::GlobalLeaderboardHandler* Scene::Build(GL::GlobalLeaderboardPanelOptions options) {
  // Only options without a category source get the scene's own; it may still be empty now and be
  // filled later by Set.
  if (!options.categories.categories) options.categories = categories.Source();
  handler = GL::BuildGlobalLeaderboardPanel(lobby, std::move(options));
  h.step();
  return handler;
}

std::string Scene::ToastText() const {
  auto* toast = Varnelo::Utils::Toast::Current();
  return toast && toast->IsShowing() && toast->text ? toast->text->text : std::string();
}

bool Scene::Pump(const std::function<bool()>& condition, double seconds) {
  return test_support::step_until(h, condition, seconds);
}

// Waits on the real clock and has no condition to end it early; the short sleep leaves time for
// work outside the frame loop.
void Scene::Settle(double seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    h.step();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void Scene::Expand() {
  handler->expandShrinkBody(GL::Gesture::SWIPE_UP);
  h.advance(0.6);
}

void Scene::Collapse() {
  handler->expandShrinkBody(GL::Gesture::SWIPE_DOWN);
  h.advance(0.6);
}

void Scene::ScrollTo(float offset) {
  auto* content = handler->listContent;
  content->set_anchored_position({content->anchored_position().x, offset});
  // Stops movement left from an earlier scroll, which would carry the content away from the offset
  // just set.
  handler->scrollView->stop_movement();
  h.step();
  // The value-changed event follows the move in the scroll view's late update.
  h.step();
}

void Scene::Pull(float distance) {
  h.drag({0, -300}, {0, -300 + distance}, 8);
}

const GL::GlobalLeaderboardItem::Sources& OfflineSources() {
  // Built once and kept for the whole run, so tests can hand its address to the panel's options
  // without keeping a copy.
  static const GL::GlobalLeaderboardItem::Sources sources = [] {
    GL::GlobalLeaderboardItem::Sources s;
    s.avatar = [](const std::string&, std::function<void(engine::TexturePtr)> done) { done(nullptr); };
    auto flags = Varnelo::Localization::FlagStore::FromFolder(Varnelo::Localization::FlagStore::kSystemFlagFolder);
    s.flag = [flags](const std::string& code) {
      if (auto f = flags->Get(code)) return f;
      return flags->Get(Varnelo::Localization::FlagStore::kDefaultFlagName);
    };
    s.clubIcon = [](std::int32_t, engine::TexturePtr*) { return false; };
    s.ownAvatar = [] { return engine::TexturePtr(); };
    return s;
  }();
  return sources;
}

}  // namespace gltest
