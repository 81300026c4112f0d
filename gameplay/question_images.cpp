// The round engine's question pictures: the waiting batch decoded on a worker thread, each
// card taking its own, the next batch fetched when few remain, and category pictures for
// questions whose picture is missing or undecodable, each case reported to monitoring.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/engine.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/webp_text.hpp"
#include "network/api/api_handler.hpp"
#include "core/logger/my_logger.hpp"
#include "network/monitoring/monitoring.hpp"
#include "session/game_status_so.hpp"
#include "session/server_time_keeper.hpp"
#include "session/universal_constants.hpp"

namespace Varnelo {

using Network::JsonValue;
using Network::MyLogger;
using Utils::UniversalConstants;

namespace {
UniversalConstants* Constants() { return UniversalConstants::Instance(); }
}  // namespace

// Starts a pass over the waiting batch, or asks for a batch when none waits. The answer comes back
// here only with a batch that isn't empty, so the two methods do not call each other in circles.
void BattleRoyalHandler::ParseAndStoreImages() {
  auto* constants = Constants();
  if (!constants || constants->GameplayImagesDict64.empty()) {
    CheckAndFetchMoreImages(true);
    return;
  }
  _decodingHandle.stop();
  _decodingHandle = start_task("DecodingPass", DecodingPass());
}

// Moves pictures from GameplayImagesDict64 (text) to GameplayImagesDict (textures). Both maps are
// touched on the main thread only; the worker sees just its own copy of the batch and the locked
// list in Job.
engine::Task BattleRoyalHandler::DecodingPass() {
  auto* constants = Constants();
  if (!constants) co_return;
  // Ready pictures of the previous batch are dropped here, not merged with the new ones.
  constants->GameplayImagesDict.clear();
  // The batch decodes on a worker; each frame the main thread only takes what is done. The
  // textures go to the renderer when first drawn.
  struct Job {
    std::mutex lock;
    std::vector<std::pair<std::int32_t, WebpText>> done;
    std::atomic<bool> cancelled{false};
  };
  // Shared ownership, because the detached worker may still be decoding one picture after this
  // coroutine is gone.
  auto job = std::make_shared<Job>();
  // A copy, since GetNextImage may erase entries from the waiting map while the worker reads.
  auto batch = std::make_shared<std::vector<std::pair<std::int32_t, std::string>>>(
      constants->GameplayImagesDict64.begin(), constants->GameplayImagesDict64.end());
  const std::size_t total = batch->size();
  auto work = [job, batch] {
    for (const auto& [id, text] : *batch) {
      if (job->cancelled.load()) return;
      // Decoded before the lock is taken, so the main thread waits at most for a list append,
      // never for a picture.
      WebpText picture = DecodeWebpText(text);
      std::lock_guard guard(job->lock);
      job->done.emplace_back(id, std::move(picture));
    }
  };
  // A pass stopped early (a new batch, the scene gone) tells the worker to stop too.
  struct Cancel {
    std::shared_ptr<Job> job;
    ~Cancel() { job->cancelled.store(true); }
  } cancel{job};
  if (RunDecode) RunDecode(work);
  else std::thread(work).detach();
  std::size_t taken = 0;
  while (taken < total) {
    co_await engine::next_frame();
    std::vector<std::pair<std::int32_t, WebpText>> done;
    {
      std::lock_guard guard(job->lock);
      // Swapped out under the lock and handled after it, which keeps reporting and fallback choice
      // out of the worker's way.
      done.swap(job->done);
    }
    for (auto& [id, picture] : done) {
      // Counted before the skip below: failed and already taken pictures count too, otherwise the
      // loop would never reach total.
      ++taken;
      // A card that came before its picture was done decoded and took it already.
      auto waiting = constants->GameplayImagesDict64.find(id);
      if (waiting == constants->GameplayImagesDict64.end() || constants->GameplayImagesDict.count(id)) continue;
      constants->GameplayImagesDict[id] =
          picture.texture ? picture.texture : UndecodedPicture(id, waiting->second, picture.notBase64, picture.error);
    }
  }
  // Kept until now so that a card arriving mid-pass could still find its text.
  constants->GameplayImagesDict64.clear();
}

// Decodes on the calling thread, for a card that cannot wait for the pass.
engine::TexturePtr BattleRoyalHandler::LoadWebp(std::int32_t key, const std::string& imageAsBase64String) {
  WebpText picture = DecodeWebpText(imageAsBase64String);
  if (picture.texture) return picture.texture;
  return UndecodedPicture(key, imageAsBase64String, picture.notBase64, picture.error);
}

// Logs and records the failure, then gives a category picture, so callers store the result like a
// decoded one. It may be null when there is no category.
engine::TexturePtr BattleRoyalHandler::UndecodedPicture(std::int32_t key, const std::string& imageAsBase64String,
                                                        bool notBase64, const std::string& error) {
  const std::string line = notBase64 ? "Error Parsing! " + std::to_string(key) + " : "
                                     : "Webp Load Error " + std::to_string(key) + ": ";
  MyLogger::LogError(line + error, Network::ErrorTypes::IMAGE_PARSE);
  _monitoringDataDict = JsonValue::object();
  _monitoringDataDict["imageString"] = imageAsBase64String;
  _monitoringDataDict["errorMessage"] = error;
  RecordMonitoringData("PARSING_ERROR");
  return GetFallBackImage();
}

// Hands out the current question's picture once and removes it from the buffer, so the size
// checked afterwards counts only pictures still to come.
engine::TexturePtr BattleRoyalHandler::GetNextImage() {
  auto* constants = Constants();
  bool force = false;
  auto* images = constants ? &constants->GameplayImagesDict : nullptr;
  // Still waiting in the batch (the card came before the pass reached it): decoded now.
  if (images && !images->count(_currentQuestionId) && constants->GameplayImagesDict64.count(_currentQuestionId)) {
    auto waiting = constants->GameplayImagesDict64.find(_currentQuestionId);
    (*images)[_currentQuestionId] = LoadWebp(_currentQuestionId, waiting->second);
    constants->GameplayImagesDict64.erase(waiting);
  }
  if (images && images->count(_currentQuestionId)) {
    _cachedCurrentImage = (*images)[_currentQuestionId];
    images->erase(_currentQuestionId);
  } else {
    MyLogger::Log("Key not present: " + std::to_string(_currentQuestionId));
    _monitoringDataDict = JsonValue::object();
    JsonValue keys = JsonValue::array();
    if (images)
      for (const auto& [id, picture] : *images) keys.push_back(id);
    _monitoringDataDict["keysInBuffer"] = keys;
    RecordMonitoringData("KEY_NOT_FOUND");
    _cachedCurrentImage = GetFallBackImage();
    // A miss asks for a new batch however many other pictures are ready.
    force = true;
  }
  // The picture is already held in _cachedCurrentImage, so a new pass clearing the buffer cannot
  // take it away.
  CheckAndFetchMoreImages(force);
  ++count;
  MyLogger::Log("Question Count: " + std::to_string(count));
  return _cachedCurrentImage;
}

// Any running pass ends here, even when nothing is fetched; texts it had not handed over stay in
// the waiting map, where GetNextImage decodes them on demand.
void BattleRoyalHandler::CheckAndFetchMoreImages(bool force) {
  _decodingHandle.stop();
  _threshold = std::uniform_int_distribution<int>(3, 4)(_random);
  auto* constants = Constants();
  // Only decoded pictures count. With a threshold of 3, four ready ones are enough and three cause
  // a request.
  if (!force && constants && static_cast<int>(constants->GameplayImagesDict.size()) > _threshold) return;
  auto done = [this](bool ok, std::optional<std::map<std::int32_t, std::string>> images) {
    // A failed request leaves both maps as they are.
    if (!ok || !images) return;
    auto* c = Constants();
    if (!c) return;
    // An empty batch would only ask again at once; the next card without a picture asks.
    if (images->empty()) {
      MyLogger::Log("IMAGE Keys Updated: []");
      return;
    }
    c->GameplayImagesDict64.clear();
    c->GameplayImagesDict64 = std::move(*images);
    JsonValue ids = JsonValue::array();
    for (const auto& [id, text] : c->GameplayImagesDict64) ids.push_back(id);
    MyLogger::Log("IMAGE Keys Updated: " + ids.dump());
    ParseAndStoreImages();
  };
  // When set, RequestImages takes the place of the API call and answers through the same callback.
  if (RequestImages) return RequestImages(done);
  auto* api = Network::APIHandler::Instance();
  if (!api) return;
  api->GetGameplayImages(this, [done](bool ok, std::optional<Network::GameplayImagesBufferPOJO> batch) {
    if (!ok || !batch) return done(false, std::nullopt);
    std::map<std::int32_t, std::string> images;
    for (auto& [id, text] : batch->images) images[id] = std::move(text);
    done(true, std::move(images));
  });
}

engine::TexturePtr BattleRoyalHandler::GetFallBackImage() {
  if (!_categorySO) return nullptr;
  const auto& list = _categorySO->FallbackImages;
  if (list.empty()) return _categorySO->CurrentCategoryImage;
  int index = 0;
  if (list.size() > 1) {
    const int n = static_cast<int>(list.size());
    const bool excluding = prevRandomIndexForFallbackImages >= 0 && prevRandomIndexForFallbackImages < n;
    // Draws from one fewer and steps over the previous index, so no picture comes twice running.
    // With 4 pictures and previous 1, the draw is 0 to 2: 0 stays 0, 1 becomes 2, 2 becomes 3. A
    // previous index outside the list, as after it shrinks, excludes nothing.
    index = std::uniform_int_distribution<int>(0, excluding ? n - 2 : n - 1)(_random);
    if (excluding && index >= prevRandomIndexForFallbackImages) ++index;
  }
  prevRandomIndexForFallbackImages = index;
  const auto& picture = list[static_cast<std::size_t>(index)];
  // An empty slot in the list falls back to the category's own picture.
  return picture ? picture : _categorySO->CurrentCategoryImage;
}

// Adds the common fields to _monitoringDataDict, which the caller must first reset and fill, or
// fields of the last report would stay in. Without a time keeper the device clock gives the stamp.
void BattleRoyalHandler::RecordMonitoringData(const std::string& type) {
  _monitoringDataDict["subType"] = type;
  _monitoringDataDict["questionId"] = _currentQuestionId;
  auto* keeper = Utils::ServerTimeKeeper::Instance();
  _monitoringDataDict["timeStampUTC"] =
      Utils::ServerTimeKeeper::FormatUtc(keeper ? keeper->GetUtc() : std::chrono::system_clock::now());
  if (auto* monitoring = Network::Monitoring::Instance())
    monitoring->Record(Utils::GameStatusSO::Shared().LobbyId.Get(), Network::ErrorTypes::IMAGE_PARSE,
                       _monitoringDataDict);
}

}  // namespace Varnelo
