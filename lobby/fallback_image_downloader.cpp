#include "lobby/fallback_image_downloader.hpp"

#include <cstdio>
#include <ctime>

#include "network/api/api_handler.hpp"
#include "core/json/my_serializer.hpp"
#include "core/time_format.hpp"
#include "core/logger/my_logger.hpp"
#include "session/preferences.hpp"
#include "session/server_time_keeper.hpp"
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
  if (text.empty()) return std::nullopt;
  // Both forms go through the server clock's window: a stored time far from now would wrap.
  if (text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 15)
    return Utils::ServerTimeKeeper::FromServerMs(std::stoll(text), "FallbackLastUpdateTime");
  std::tm tm{};
  int millis = 0, consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, &millis, &consumed) != 7 ||
      static_cast<std::size_t>(consumed) != text.size())
    return std::nullopt;
  if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
      tm.tm_sec > 60)
    return std::nullopt;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  const std::time_t secs = timegm(&tm);
  return Utils::ServerTimeKeeper::FromServerMs(static_cast<std::int64_t>(secs) * 1000 + millis,
                                               "FallbackLastUpdateTime");
}

std::optional<CategoryFallBackImagesPOJO> FallbackImageDownloader::FallbackImagesData() {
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
    Utils::Preferences::Get().delete_key(kFallbackImagesDataKey);
    return;
  }
  Utils::Preferences::Get().set_string(kFallbackImagesDataKey, text);
}

void FallbackImageDownloader::UpdateFallbackData(bool onFailure) {
  const std::string last = Utils::UserPrefs::FallbackLastUpdateTime();
  if ((!onFailure && !last.empty()) || fetchCount > kMaxFailureFetches) {
    auto age = UtcTime::duration::max();
    if (auto when = ParseTime(last)) age = Now() - *when;
    else MyLogger::Log("FORMAT EXCEPTION: the last update time \"" + last + "\" is not a date");
    if (age < kRefreshAge || fetchCount > kMaxFailureFetches) return;
  }
  auto* api = APIHandler::Instance();
  if (!api) return;
  _downloadingTable = true;
  api->GetFallBackImage(this, [this, onFailure](bool ok, std::optional<CategoryFallBackImagesPOJO> data) {
    _downloadingTable = false;
    if (onFailure) ++fetchCount;
    if (ok && data) {
      SetFallbackImagesData(*data);
      const std::string now = FormatTime(Now());
      Utils::UserPrefs::SetFallbackLastUpdateTime(now);
      MyLogger::Log("UserPrefs.FallbackLastUpdateTime: " + now);
    }
    LoadCurrentFallbackImages();
  });
}

void FallbackImageDownloader::LoadCurrentFallbackImages() {
  auto data = FallbackImagesData();
  const std::int32_t tag = _categorySO->CurrentParentTag();
  const std::vector<std::string>* list = nullptr;
  if (data) list = data->fallbackImages.find(tag);
  if (!list) {
    UpdateFallbackData(true);
    return;
  }
  _categorySO->FallbackImages.clear();
  auto* api = APIHandler::Instance();
  if (!api) return;
  // Pictures of an earlier load that arrive late are not mixed into this one.
  const std::uint64_t generation = ++_loadGeneration;
  _pendingPictures = 0;
  for (const auto& url : *list) {
    ++_pendingPictures;
    api->GetTextureFromUrl(this, url, [this, generation](engine::TexturePtr picture) {
      if (generation != _loadGeneration) return;
      --_pendingPictures;
      if (picture) _categorySO->FallbackImages.push_back(std::move(picture));
    });
  }
}

}  // namespace Varnelo::BattleRoyal
