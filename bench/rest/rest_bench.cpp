// The main thread's longest frame while a 5 MB batch of question pictures arrives over REST
// and is parsed. The parse runs on the transport's worker before the hand-over, so the frame
// that receives the batch only moves it. Goal: under 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/headless.hpp"
#include "network/api/api_client.hpp"
#include "core/records/api_response.hpp"
#include "core/records/rest_records.hpp"
#include "support/fake_http.hpp"

namespace {

using namespace Varnelo::Network;

std::string Batch(std::size_t bytes) {
  // Base64-looking pictures of 100 kB each, under question ids.
  std::string body = R"({"success":true,"message":"","display":false,"data":{"images":{)";
  const std::string picture(100 * 1024, 'Q');
  for (int id = 1; body.size() < bytes; ++id) {
    if (id > 1) body += ',';
    body += '"' + std::to_string(id) + "\":\"" + picture + '"';
  }
  body += "}}}";
  return body;
}

void BM_LongestFrameWhileABatchArrives(benchmark::State& state) {
  const std::string body = Batch(5 * 1024 * 1024);
  test_support::FakeHttp server([&body](const test_support::FakeRequest&) { return test_support::FakeReply{200, body}; });
  engine::Headless h;
  Varnelo::Utils::UserIdentifier id;
  id.token = "bench";
  auto client = std::make_shared<ApiClient>(std::make_shared<JsonSerializationOption>(id));
  double longest = 0;
  std::size_t images = 0;
  for (auto _ : state) {
    auto pending = client->Get<APIResponse<Varnelo::Utils::GameplayImagesBufferPOJO>>(server.base() + "batch");
    while (!pending.done()) {
      auto start = std::chrono::steady_clock::now();
      h.step();
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    pending.then([&](auto answer) { images = answer ? answer->data.images.size() : 0; });
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["images"] = static_cast<double>(images);
}
BENCHMARK(BM_LongestFrameWhileABatchArrives)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
