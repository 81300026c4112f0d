// Fallback question pictures against the reference server: the address table is downloaded
// when stale or unreadable and kept when fresh, the chosen topic's pictures arrive in the
// store, and a topic without a list asks again at most three times.
#include <gtest/gtest.h>

#include "engine/node.hpp"
#include "engine/ui/drawables.hpp"
#include "lobby/category_list_item.hpp"
#include "lobby/fallback_image_downloader.hpp"
#include "lobby/lobby_fixture.hpp"
#include "session/preferences.hpp"
#include "session/user_prefs.hpp"

namespace {

using namespace Varnelo::BattleRoyal;
using Varnelo::Utils::UserPrefs;
using Downloader = FallbackImageDownloader;

// Checks both directions on one instant, with 250 ms in it so that a loss of the fraction would
// show, and then the texts that must give no time at all.
TEST(FallbackTime, WrittenAndReadBack) {
  const auto t = Downloader::UtcTime{} + std::chrono::milliseconds(1709294400250);
  EXPECT_EQ(Downloader::FormatTime(t), "2024-03-01T12:00:00.250Z");
  EXPECT_EQ(Downloader::ParseTime("2024-03-01T12:00:00.250Z"), t);
  EXPECT_EQ(Downloader::ParseTime("1709294400250"), t) << "plain Unix milliseconds";
  // Covers empty text, words, a month 13 and text after a complete time. A signed 64-bit count of
  // nanoseconds ends near 9.22e12 ms, so 10000000000000 is already beyond it.
  for (const char* bad : {"", "yesterday", "2024-13-01T12:00:00.000Z", "2024-03-01T12:00:00.250Z trailing",
                          // past what the clock's nanoseconds hold, or before the server clock's window
                          "999999999999999", "10000000000000", "9999-12-31T23:59:59.999Z", "1969-12-31T23:59:59.000Z"})
    EXPECT_FALSE(Downloader::ParseTime(bad)) << bad;
}

// Gives each test its own store and a downloader wired to it. The skip in SetUp keeps the test
// body from running, so the tests can use server without checking it for null.
class FallbackTest : public test_support::LobbyFixture {
 protected:
  void SetUp() override {
    if (!StartServer()) GTEST_SKIP() << "no reference server in this build";
    downloader = h.engine().create_node("Fallback")->add_component<Downloader>();
    downloader->_categorySO = &store;
    h.step();
  }
  // Counts the console lines that announce a request for the table. The count covers everything
  // captured so far, so a test that wants its own share takes the difference.
  int TableDownloads() { return console.Count("CALLING: " + server->base_url() + "/game-reader/api/fallback-images"); }

  CategorySO store;
  Downloader* downloader = nullptr;
};

TEST_F(FallbackTest, AFreshTableIsKeptAStaleOrUnreadableTimeDownloadsIt) {
  // Two hours old counts as fresh, so the call below must not start a download.
  UserPrefs::SetFallbackLastUpdateTime(Downloader::FormatTime(std::chrono::system_clock::now() - std::chrono::hours(2)));
  downloader->UpdateFallbackData(false);
  EXPECT_FALSE(downloader->IsDownloadingTable());

  UserPrefs::SetFallbackLastUpdateTime("not a date");
  // Chosen before the update because the finished download goes on to the pictures of the topic in
  // the store.
  store.currentCategoryAndParentTagItem.parentTagItemId = 102;
  downloader->UpdateFallbackData(false);
  EXPECT_TRUE(console.Contains("FORMAT EXCEPTION: "));
  ASSERT_TRUE(Pump([&] { return !downloader->IsDownloadingTable(); }));
  auto table = Downloader::FallbackImagesData();
  ASSERT_TRUE(table);
  // Checked before the next line dereferences what find returns.
  ASSERT_TRUE(table->fallbackImages.find(102));
  EXPECT_EQ(table->fallbackImages.find(102)->size(), 3u);
  // The stored text was "not a date"; that it parses now shows that the download wrote a new time.
  EXPECT_TRUE(Downloader::ParseTime(UserPrefs::FallbackLastUpdateTime()));
  // The download goes on to the chosen topic's pictures.
  ASSERT_TRUE(Pump([&] { return store.FallbackImages.size() == 3; }));
  for (const auto& picture : store.FallbackImages) EXPECT_GT(picture->width, 0);
}

TEST_F(FallbackTest, ATopicWithoutAListAsksAgainAtMostThreeTimes) {
  // Text that is not JSON leaves no usable table, so loading has to begin with a download.
  Varnelo::Utils::Preferences::Get().set_string(Downloader::kFallbackImagesDataKey, "{not json");
  store.currentCategoryAndParentTagItem.parentTagItemId = 999;  // no such topic on the server
  const int before = TableDownloads();
  downloader->LoadCurrentFallbackImages();
  // Both conditions are needed: the count alone could reach 3 with the third download still under
  // way.
  ASSERT_TRUE(Pump([&] { return downloader->fetchCount == 3 && !downloader->IsDownloadingTable(); }));
  // Twenty more frames give a fourth request the chance to appear before the requests are counted.
  Settle(20);
  EXPECT_EQ(TableDownloads() - before, 3);
  EXPECT_TRUE(store.FallbackImages.empty());
  // Not even the daily refresh runs now, however old the table.
  UserPrefs::SetFallbackLastUpdateTime("2000-01-01T00:00:00.000Z");
  downloader->UpdateFallbackData(false);
  EXPECT_FALSE(downloader->IsDownloadingTable());
}

TEST_F(FallbackTest, ATableFromAnotherServerIsDownloadedAgainFromTheCurrentOne) {
  store.currentCategoryAndParentTagItem.parentTagItemId = 102;
  downloader->LoadCurrentFallbackImages();
  ASSERT_TRUE(Pump([&] { return store.FallbackImages.size() == 3; }));
  const std::string oldBase = server->base_url() + "/";

  // The next run: a new server on another port, the same data folder, the table a day fresh.
  test_support::ServerProcess second;
  ASSERT_NE(second.port(), server->port());
  server->kill();
  SignIn(second.session("lobbyist"));
  // A new run has a new REST handler, which takes the new server's addresses.
  api->node().destroy();
  h.step();
  api = h.engine().create_node("APIHandler")->add_component<Varnelo::Network::APIHandler>();
  store.FallbackImages.clear();
  downloader->LoadCurrentFallbackImages();
  ASSERT_TRUE(Pump([&] { return store.FallbackImages.size() == 3 && !downloader->IsDownloadingTable(); }, 20));
  const auto table = Downloader::FallbackImagesData();
  ASSERT_TRUE(table && table->fallbackImages.find(102));
  for (const auto& url : *table->fallbackImages.find(102)) {
    EXPECT_EQ(url.rfind(second.base_url() + "/", 0), 0u) << url;
    EXPECT_EQ(url.find(oldBase), std::string::npos) << url;
  }
  // The daily refresh, too, sees the table as this server's now.
  downloader->UpdateFallbackData(false);
  EXPECT_FALSE(downloader->IsDownloadingTable());
}

TEST_F(FallbackTest, CardsShowTheirPictureAndIconOnceDownloaded) {
  auto* card = h.engine().create_node("Card")->add_component<CatergoryListItem>();
  card->_image = card->node().add_child("Picture")->add_component<engine::Image>();
  card->icon = card->node().add_child("Icon")->add_component<engine::Image>();
  // Starts hidden, so that finding it active later proves the download showed it.
  card->icon->node().set_active(false);
  card->_categorySO = &store;
  CategoryAndParentTagItem record;
  record.parentTagItemId = 101;
  card->Init(record, nullptr, nullptr, {});
  Settle(5);
  // Init alone brings no picture; it has to come from the requests below, which carry the card's
  // tag id 101.
  EXPECT_FALSE(card->HasPicture());
  const std::string media = server->base_url() + "/media/";
  api->LoadCategoryImages(101, media + "categories/101.webp");
  api->LoadSubCatIcons(101, media + "icons/101.webp");
  ASSERT_TRUE(Pump([&] { return card->HasPicture() && card->HasIcon(); }));
  EXPECT_TRUE(card->icon->node().active_self());
  // Moves the manual clock on so that the fade-in can finish before the alpha is compared with 1.
  h.advance(0.3);
  EXPECT_FLOAT_EQ(card->_image->color.a, 1) << "faded in";

  // A broken icon address never shows an icon.
  auto* other = h.engine().create_node("Other")->add_component<CatergoryListItem>();
  other->icon = other->node().add_child("Icon")->add_component<engine::Image>();
  other->icon->node().set_active(false);
  CategoryAndParentTagItem none;
  none.parentTagItemId = 555;
  other->Init(none, nullptr, nullptr, {});
  api->LoadSubCatIcons(555, media + "icons/none.webp");
  // There is no event to wait for when nothing should happen, so the test runs a fixed 60 frames
  // and then looks.
  Settle(60);
  EXPECT_FALSE(other->icon->node().active_self());
}

}  // namespace
