// Question pictures: a batch decoded off the main thread, each card taking its own, category
// pictures for missing or undecodable ones with their monitoring records, the next batch at
// the threshold.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "engine/engine.hpp"
#include "engine/ui/drawables.hpp"
#include "gameplay/battle_royal_handler.hpp"
#include "gameplay/card.hpp"
#include "gameplay/game_stage.hpp"
#include "gameplay/webp_fixture.hpp"
#include "lobby/category_so.hpp"
#include "network/monitoring/monitoring.hpp"
#include "session/universal_constants.hpp"

namespace gameplay_test {
namespace {

using namespace Varnelo;
using nlohmann::json;

std::map<std::int32_t, std::string> Batch(std::initializer_list<int> ids) {
  std::map<std::int32_t, std::string> out;
  for (int id : ids) out[id] = WebpBase64(32, 24, 0x3366CC + static_cast<unsigned>(id));
  return out;
}

// Collects the picture records from both places monitoring keeps them, the current batch and the
// queued ones, either of which may be absent.
std::vector<json> ImageRecords() {
  std::vector<json> out;
  auto data = Network::Monitoring::Instance()->Records();
  auto take = [&](const std::vector<std::string>& batch) {
    for (const auto& text : batch) {
      // With exceptions off, bad text parses to a discarded value, which the object check then
      // skips. Searching the dumped text finds "subType" at whatever depth it sits.
      json r = json::parse(text, nullptr, false);
      if (r.is_object() && r.dump().find("subType") != std::string::npos) out.push_back(r);
    }
  };
  if (data.RecordData) take(*data.RecordData);
  if (data.RecordDataQueue)
    for (const auto& b : *data.RecordDataQueue) take(b);
  return out;
}

// Depth-first search through nested objects; arrays are not entered. A missing key gives JSON
// null, and so does a key whose value is null, so callers cannot tell the two apart.
json Find(const json& record, const std::string& key) {
  if (record.is_object()) {
    if (record.contains(key)) return record[key];
    for (const auto& [k, v] : record.items())
      if (auto found = Find(v, key); !found.is_null()) return found;
  }
  return nullptr;
}

// The category object is shared by all tests. Each starts with a known 1 by 1 category picture and
// no fallback list, and the stage, local to the test body, is gone before TearDown clears them.
struct Pictures : ::testing::Test {
  void SetUp() override {
    auto& category = BattleRoyal::CategorySO::Shared();
    category.CurrentCategoryImage = engine::Texture::from_rgba(1, 1, {1, 2, 3, 255});
    category.FallbackImages.clear();
  }
  void TearDown() override {
    BattleRoyal::CategorySO::Shared().CurrentCategoryImage.reset();
    BattleRoyal::CategorySO::Shared().FallbackImages.clear();
  }
};

TEST_F(Pictures, ABatchDecodesOffTheMainThreadAndEachCardTakesItsOwn) {
  GameStage::Options o;
  o.images = Batch({41, 42, 43, 44, 45, 46});
  o.holdDecodes = true;
  GameStage s(o);
  auto* constants = Utils::UniversalConstants::Instance();
  s.Frames(3);
  // Frames go on while the worker has not run: nothing is decoded on the main thread.
  EXPECT_TRUE(s.handler()->IsDecoding());
  EXPECT_TRUE(constants->GameplayImagesDict.empty());
  // One job covers the whole batch of six, not one job per picture.
  ASSERT_EQ(s.decodeJobs.size(), 1u);
  std::thread worker(s.decodeJobs[0]);
  // Joined before the next frame, so the stage and the worker never run at the same time and the
  // result is ready for that frame to publish.
  worker.join();
  s.Frames(1);
  EXPECT_FALSE(s.handler()->IsDecoding());
  EXPECT_EQ(constants->GameplayImagesDict.size(), 6u);
  EXPECT_TRUE(constants->GameplayImagesDict64.empty());
  s.RaiseQuestion(GameStage::Question(42, T0 + 1000, 0, {2, 2, 2, 3}));
  s.RunToServerMs(T0 + 1000);
  s.Frames(12);
  ASSERT_NE(s.card(), nullptr);
  ASSERT_NE(s.card()->rawImage->texture, nullptr);
  EXPECT_EQ(s.card()->rawImage->texture->width, 32);
  // The card takes its picture out of the buffer, which leaves 6 - 1 = 5.
  EXPECT_EQ(constants->GameplayImagesDict.count(42), 0u);
  EXPECT_EQ(s.batchRequests, 0) << "five left is above the threshold";
  EXPECT_TRUE(ImageRecords().empty());
}

TEST_F(Pictures, TheNextBatchIsFetchedAtTheThreshold) {
  GameStage::Options o;
  o.images = Batch({41, 42, 43});
  // Four new pictures on top of the two left make six, so the refill does not bring on a second
  // request.
  o.batch = [] { return std::optional(Batch({44, 45, 46, 47})); };
  GameStage s(o);
  s.Frames(6);
  s.RaiseQuestion(GameStage::Question(41, T0 + 1000, 0, {2, 2, 2, 3}));
  s.RunToServerMs(T0 + 1000);
  s.Frames(8);
  // Two left, at most the threshold (3 or 4): the next batch came and is decoded in its turn.
  EXPECT_EQ(s.batchRequests, 1);
  EXPECT_EQ(Utils::UniversalConstants::Instance()->GameplayImagesDict.count(47), 1u);
}

TEST_F(Pictures, AMissingPictureShowsAFallbackReportsTheBufferAndFetchesAtOnce) {
  GameStage::Options o;
  o.images = Batch({50, 51, 52, 53, 54, 55});
  GameStage s(o);
  // Lets the six pictures decode first, so the miss below is a true miss and not a picture still
  // waiting its turn.
  s.Frames(8);
  auto fallbackA = engine::Texture::from_rgba(2, 2, std::vector<std::uint8_t>(16, 200));
  // With a single entry in the list the expected fallback is certain.
  BattleRoyal::CategorySO::Shared().FallbackImages = {fallbackA};
  s.RaiseQuestion(GameStage::Question(41, T0 + 1000, 0, {2, 2, 2, 3}));
  s.RunToServerMs(T0 + 1000);
  s.Frames(12);
  EXPECT_EQ(s.card()->rawImage->texture, fallbackA);
  // No batch answer is set, so the request is counted but never completed, and the buffer keeps
  // its six pictures.
  EXPECT_EQ(s.batchRequests, 1) << "forced, though six are buffered";
  auto records = ImageRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(Find(records[0], "subType"), "KEY_NOT_FOUND");
  EXPECT_EQ(Find(records[0], "questionId"), 41);
  // Question 41 took nothing out, so the record lists all six ids from 50 to 55.
  EXPECT_EQ(Find(records[0], "keysInBuffer").size(), 6u);
}

TEST_F(Pictures, UndecodablePicturesGetFallbacksAndParsingErrorRecords) {
  GameStage::Options o;
  // The first text fails as base64 already, the second comes from the broken WebP fixture; both
  // must end in the same kind of record.
  o.images = {{41, "not base64 at all!"}, {42, BrokenWebpBase64()}};
  GameStage s(o);
  s.Frames(4);
  // Indexing the map with a missing id would insert a null texture, which differs from the
  // category picture, so a picture that was never stored still fails these checks.
  auto* constants = Utils::UniversalConstants::Instance();
  // No fallback list: the category picture stands in, stored for each question.
  EXPECT_EQ(constants->GameplayImagesDict[41], BattleRoyal::CategorySO::Shared().CurrentCategoryImage);
  EXPECT_EQ(constants->GameplayImagesDict[42], BattleRoyal::CategorySO::Shared().CurrentCategoryImage);
  auto records = ImageRecords();
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    EXPECT_EQ(Find(r, "subType"), "PARSING_ERROR");
    EXPECT_FALSE(Find(r, "imageString").get<std::string>().empty());
    EXPECT_FALSE(Find(r, "errorMessage").get<std::string>().empty());
  }
}

TEST_F(Pictures, ACardBeforeThePassReachedItsPictureDecodesItAtOnce) {
  GameStage::Options o;
  o.images = Batch({41, 42, 43, 44, 45, 46, 47, 48});
  // No held decodes here: the pass goes through the eight pictures over the frames, and 48, the
  // highest id, is the one asked for early.
  GameStage s(o);
  // Already due as the scene comes up: the pass has decoded only the first pictures.
  s.RaiseQuestion(GameStage::Question(48, T0 - 500, 0, {2, 2, 2, 3}));
  s.Frames(12);
  ASSERT_NE(s.card(), nullptr);
  ASSERT_NE(s.card()->rawImage->texture, nullptr);
  EXPECT_EQ(s.card()->rawImage->texture->width, 32) << "its own picture, not a fallback";
  // Being early is not a miss: no KEY_NOT_FOUND or PARSING_ERROR record may be left behind.
  EXPECT_TRUE(ImageRecords().empty());
}

TEST_F(Pictures, AnEmptyBatchDoesNotAskAgainAtOnce) {
  GameStage::Options o;
  // An optional holding an empty map is a successful answer without pictures; an unset one would
  // report a failed request instead.
  o.batch = [] { return std::optional(std::map<std::int32_t, std::string>{}); };
  GameStage s(o);
  // The scene found no batch and asked once; the empty answer starts no storm of requests.
  s.Frames(30);
  // The buffer stays empty, thus below the threshold, for all 30 frames, so a handler that asked
  // again on each frame would push the count far past 1.
  EXPECT_EQ(s.batchRequests, 1);
}

TEST_F(Pictures, FallbacksAlternateAndASingleOneAlwaysReturns) {
  GameStage s;
  auto* h = s.handler();
  auto a = engine::Texture::from_rgba(1, 1, {1, 1, 1, 255});
  auto b = engine::Texture::from_rgba(1, 1, {2, 2, 2, 255});
  auto& fallbacks = BattleRoyal::CategorySO::Shared().FallbackImages;
  fallbacks = {a};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(h->GetFallBackImage(), a);
  fallbacks = {a, b};
  // Which of the two comes first depends on the calls made before, so only the change from one
  // call to the next is checked.
  auto previous = h->GetFallBackImage();
  for (int i = 0; i < 6; ++i) {
    auto next = h->GetFallBackImage();
    EXPECT_NE(next, previous);
    previous = next;
  }
  fallbacks.clear();
  // With the list empty, the category picture from SetUp is the last resort.
  EXPECT_EQ(h->GetFallBackImage(), BattleRoyal::CategorySO::Shared().CurrentCategoryImage);
}

}  // namespace
}  // namespace gameplay_test
