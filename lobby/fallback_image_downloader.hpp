#pragma once
// Keeps the fallback question pictures of the chosen topic at hand: the server's table of
// fallback picture addresses per parent tag is stored and refreshed at most once a day, and
// the pictures of the chosen topic are downloaded into the category store when a game starts.
//
// It lives for the run (the game scene's cards need the pictures that arrive after the switch),
// and its downloads are its own tasks: they end with it, never with the scene that asked.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/singleton.hpp"
#include "engine/task.hpp"
#include "lobby/category_so.hpp"
#include "core/records/rest_records.hpp"

namespace Varnelo::BattleRoyal {

class FallbackImageDownloader : public engine::SceneSingleton<FallbackImageDownloader> {
 public:
  using UtcTime = std::chrono::system_clock::time_point;
  static constexpr std::string_view kFallbackImagesDataKey = "_FALLBACK_IMAGES_DATA_";
  // The game-reader address the stored table came from: a table of another server names that
  // server's pictures, so it counts as absent and is downloaded again.
  static constexpr std::string_view kFallbackImagesServerKey = "_FALLBACK_IMAGES_SERVER_";
  static constexpr auto kRefreshAge = std::chrono::hours(24);
  // Downloads made because the chosen topic had no list; after this many, none at all until
  // the next lobby scene.
  static constexpr std::int32_t kMaxFailureFetches = 2;

  // The run's downloader, made on its own persistent node by the first lobby scene; each lobby
  // scene starts its count of failure downloads afresh.
  static FallbackImageDownloader* ForLobbyScene(engine::Engine& engine);

  CategorySO* _categorySO = &CategorySO::Shared();
  std::int32_t fetchCount = 0;

  // Downloads the address table when it is stale (or, onFailure, because a topic lacked a list).
  void UpdateFallbackData(bool onFailure);
  // Fills the store's FallbackImages for the chosen topic, in arrival order.
  void LoadCurrentFallbackImages();

  // The stored table; none when nothing (readable) is stored.
  static std::optional<Utils::CategoryFallBackImagesPOJO> FallbackImagesData();
  static void SetFallbackImagesData(const Utils::CategoryFallBackImagesPOJO& data);

  // The stored time text: ISO 8601 UTC ("2024-03-01T12:00:00.250Z"); plain Unix milliseconds
  // are read too. None when the text is neither.
  static std::string FormatTime(UtcTime t);
  static std::optional<UtcTime> ParseTime(const std::string& text);

  bool IsDownloadingTable() const { return _downloadingTable; }
  // Pictures asked for by the last LoadCurrentFallbackImages and not yet answered.
  int PendingPictures() const { return _pendingPictures; }

 private:
  static UtcTime Now();
  static std::string CurrentServer();
  static bool StoredFromAnotherServer();
  engine::Task DownloadTable(bool onFailure);
  engine::Task DownloadPicture(std::string url);

  bool _downloadingTable = false;
  int _pendingPictures = 0;
  std::vector<engine::TaskHandle> _pictureDownloads;
};

}  // namespace Varnelo::BattleRoyal
