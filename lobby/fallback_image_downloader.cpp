/*
 * Keeps a stored table of fallback picture addresses per topic and loads the current topic's
 * pictures into the store. UpdateFallbackData decides whether to fetch the table, DownloadTable
 * fetches and saves it, and LoadCurrentFallbackImages then starts one download per address. If the
 * table has no row for the topic, the load asks for another fetch, which ends in a load again;
 * fetchCount is what stops this circle. The table is saved together with the server it came from
 * and is ignored under another one.
 */
#include "lobby/fallback_image_downloader.hpp"

#include <cstdio>
#include <ctime>

#include "network/api/api_handler.hpp"
#include "core/json/my_serializer.hpp"
#include "core/time_format.hpp"
#include "core/logger/my_logger.hpp"
#include "session/preferences.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"
#include "session/user_prefs.hpp"

namespace Varnelo::BattleRoyal {

using Network::APIHandler;
using Network::MyLogger;
using Network::MySerializer;
using Utils::CategoryFallBackImagesPOJO;

FallbackImageDownloader::UtcTime FallbackImageDownloader::Now() {
  if (auto* keeper = Utils::ServerTimeKeeper::Instance()) return keeper->GetUtc();
  return std::chrono::system_clock::now();
}

std::string FallbackImageDownloader::FormatTime(UtcTime t) {
  return Core::FormatTime(t, Core::TimeStyle::Iso8601Millis, Core::TimeZone::Utc);
}

std::optional<FallbackImageDownloader::UtcTime> FallbackImageDownloader::ParseTime(const std::string& text) {
  // Digits alone are read as milliseconds. At most 15 of them always fit the 64-bit result of
  // stoll; a longer run falls through to the date pattern and is rejected there.
  if (text.empty()) return std::nullopt;
  // Both forms go through the server clock's window: a stored time far from now would wrap.
  if (text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 15)
    return Utils::ServerTimeKeeper::FromServerMs(std::stoll(text), "FallbackLastUpdateTime");
  std::tm tm{};
  int millis = 0, consumed = 0;
  // The %n is not counted among the 7 conversions. It is reached only after the closing Z has
  // matched, so a missing Z leaves consumed at 0 and text after the Z makes it differ from the
  // length; both are rejected.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &millis, &consumed) != 7 ||
      static_cast<std::size_t>(consumed) != text.size())
    return std::nullopt;
  if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 60)
    return std::nullopt;
  // The tm structure counts years from 1900 and months from 0: 2024-03 becomes 124 and 2. timegm
  // reads the fields as UTC, where mktime would apply the device's time zone.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  const std::time_t secs = timegm(&tm);
  return Utils::ServerTimeKeeper::FromServerMs(static_cast<std::int64_t>(secs) * 1000 + millis,
                                               "FallbackLastUpdateTime");
}

std::string FallbackImageDownloader::CurrentServer() {
  const auto& identity = Utils::UniversalConstants::UserIdentifier();
  return identity ? identity->gameReader.value_or("") : std::string();
}

bool FallbackImageDownloader::StoredFromAnotherServer() {
  auto& prefs = Utils::Preferences::Get();
  // With no table stored the answer is false. A table saved without a server name counts as
  // foreign as soon as the current name is known.
  return prefs.has_key(kFallbackImagesDataKey) && prefs.get_string(kFallbackImagesServerKey, "") != CurrentServer();
}

std::optional<CategoryFallBackImagesPOJO> FallbackImageDownloader::FallbackImagesData() {
  if (StoredFromAnotherServer()) return std::nullopt;
  const std::string text = Utils::Preferences::Get().get_string(kFallbackImagesDataKey, "");
  std::string error;
  auto data = MySerializer::Deserialize<CategoryFallBackImagesPOJO>(text, error);
  if (!data && !error.empty()) MyLogger::LogError(error + " | " + text.substr(0, 200));
  return data;
}

void FallbackImageDownloader::SetFallbackImagesData(const CategoryFallBackImagesPOJO& data) {
  const std::string text = MySerializer::Serialize(data);
  if (text.empty()) {
    MyLogger::LogError("The fallback picture table could not be written | " + std::to_string(data.fallbackImages.size()));
    // Drops the older table too, so that it is not taken for the one just received.
    Utils::Preferences::Get().delete_key(kFallbackImagesDataKey);
    return;
  }
  Utils::Preferences::Get().set_string(kFallbackImagesDataKey, text);
  Utils::Preferences::Get().set_string(kFallbackImagesServerKey, CurrentServer());
}

FallbackImageDownloader* FallbackImageDownloader::ForLobbyScene(engine::Engine& engine) {
  if (!Instance()) {
    engine::Node* node = engine.create_node("FallbackImageDownloader");
    node->add_component<engine::PersistAcrossScenes>();
    node->add_component<FallbackImageDownloader>();
  }
  // Each call for the lobby allows a new round of failure fetches, also when the downloader has
  // survived from an earlier scene.
  if (auto* downloader = Instance()) downloader->fetchCount = 0;
  return Instance();
}

void FallbackImageDownloader::UpdateFallbackData(bool onFailure) {
  const std::string last = Utils::UserPrefs::FallbackLastUpdateTime();
  // The age matters only for a routine call with a saved time and a table of this server; a
  // failure, a missing time or a foreign table goes straight to the download. Past the fetch limit
  // nothing is downloaded, whatever the age. An unreadable time leaves the age at its maximum, so
  // it counts as stale.
  if ((!onFailure && !last.empty() && !StoredFromAnotherServer()) || fetchCount > kMaxFailureFetches) {
    auto age = UtcTime::duration::max();
    if (auto when = ParseTime(last)) age = Now() - *when;
    else MyLogger::Log("FORMAT EXCEPTION: the last update time \"" + last + "\" is not a date");
    if (age < kRefreshAge || fetchCount > kMaxFailureFetches) return;
  }
  if (!APIHandler::Instance()) return;
  _downloadingTable = true;
  start_task("FallbackTable", DownloadTable(onFailure));
}

engine::Task FallbackImageDownloader::DownloadTable(bool onFailure) {
  bool ok = false;
  std::optional<CategoryFallBackImagesPOJO> data;
  // Awaited as part of this task, so the answer reaches this component or nobody.
  co_await APIHandler::Instance()->GetFallBackImageTask([&](bool success, std::optional<CategoryFallBackImagesPOJO> d) {
    ok = success;
    data = std::move(d);
  });
  // Cleared before the load below, which may start another table fetch and set it again.
  _downloadingTable = false;
  // Counted whether or not the fetch succeeded, since a good table may still lack the topic. The
  // limit is tested with >, so a limit of 3 would allow four such fetches, at counts 0 to 3.
  if (onFailure) ++fetchCount;
  if (ok && data) {
    SetFallbackImagesData(*data);
    const std::string now = FormatTime(Now());
    Utils::UserPrefs::SetFallbackLastUpdateTime(now);
    MyLogger::Log("UserPrefs.FallbackLastUpdateTime: " + now);
  }
  LoadCurrentFallbackImages();
}

void FallbackImageDownloader::LoadCurrentFallbackImages() {
  auto data = FallbackImagesData();
  const std::int32_t tag = _categorySO->CurrentParentTag();
  const std::vector<std::string>* list = nullptr;
  if (data) list = data->fallbackImages.find(tag);
  // The pictures loaded earlier stay in the store while the table is fetched again. A row that
  // exists but is empty does not come here: it clears them and starts nothing.
  if (!list) {
    UpdateFallbackData(true);
    return;
  }
  _categorySO->FallbackImages.clear();
  // Pictures of an earlier load that arrive late are not mixed into this one.
  for (auto& download : _pictureDownloads) download.stop();
  _pictureDownloads.clear();
  // Stopped downloads never reach their own decrement, so the count starts again from 0.
  _pendingPictures = 0;
  if (!APIHandler::Instance()) return;
  for (const auto& url : *list) {
    ++_pendingPictures;
    // The list points into the local data, which is gone when this method returns; DownloadPicture
    // therefore takes its address by value.
    _pictureDownloads.push_back(start_task("FallbackPicture", DownloadPicture(url)));
  }
}

engine::Task FallbackImageDownloader::DownloadPicture(std::string url) {
  // The wait also ends when the handler disappears; the picture then stays empty and the task
  // still counts itself off below.
  co_await engine::until([] {
    auto* api = APIHandler::Instance();
    return !api || api->Client();
  });
  auto* api = APIHandler::Instance();
  std::optional<engine::TexturePtr> picture;
  if (auto client = api ? api->Client() : nullptr) picture = co_await client->GetTexture(std::move(url), Network::PictureKind::Question);
  --_pendingPictures;
  // Pictures are added as they arrive, so their order may differ from the table's; a failed one
  // leaves no gap.
  if (picture && *picture) _categorySO->FallbackImages.push_back(std::move(*picture));
}

}  // namespace Varnelo::BattleRoyal
