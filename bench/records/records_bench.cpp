// Reading socket messages and a large REST body into typed records, beside two baselines on the
// same text: nlohmann's plain document and simdjson's DOM.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <nlohmann/json.hpp>
#include <string>

#include "core/records/api_response.hpp"
#include "core/records/rest_records.hpp"
#include "core/records/socket_events.hpp"
#include "core/records/socket_records.hpp"

namespace {

using namespace Varnelo;
using Network::MySerializer;

// The adjacent literals join into one line of compact JSON, with the question record under data
// and the envelope's other fields after it. The time value is too large for 32 bits.
const std::string kQuestionMessage =
    R"({"data":{"question1":{"question":"The Eiffel Tower was completed in 1889 for the World's Fair.","id":4172,)"
    R"("image":"https://cdn.example.invalid/questions/4172.webp"},"playerCount":86,)"
    R"("tools":{"freeze":1,"pass":2,"show":1,"life":3},"nextQuesTime":1717171717000,"count":12,)"
    R"("currentRound":4,"questionStats":{"leftCount":31,"rightCount":55}},"metaData":null,)"
    R"("eventName":"QUESTION","code":200})";

// Nests a whole next question inside the answer's data, one level deeper than the message above,
// and adds fractional scores, so it exercises more of the typed reading.
const std::string kAnswerMessage =
    R"({"data":{"qusId":4172,"isCorrect":1,"playerId":"200017","tools":{"freeze":1,"pass":2,"show":1,"life":3},)"
    R"("score":1520.5,"scoreThisQuestion":112.25,"questionData":{"question1":{"question":)"
    R"("Mount Everest is the tallest mountain measured from base to peak.","id":4173,)"
    R"("image":"https://cdn.example.invalid/questions/4173.webp"},"playerCount":80,)"
    R"("tools":{"freeze":1,"pass":2,"show":1,"life":3},"nextQuesTime":1717171729000,"count":13,)"
    R"("currentRound":5,"questionStats":{"leftCount":0,"rightCount":0}}},"metaData":null,)"
    R"("eventName":"ANSWER","code":200})";

// A batch of question pictures: 40 base64 pictures of 128 KiB, about 5 MB.
const std::string& ImagesBody() {
  // Built on the first call and kept for the rest of the program. The callers fetch it before
  // their timed loops, so building it is not measured.
  static const std::string body = [] {
    std::string b = R"({"success":true,"message":"","display":false,"data":{"images":{)";
    std::string picture(128 * 1024, 'A');
    for (int i = 0; i < 40; ++i) {
      if (i) b += ',';
      // The letter is never set back, so the pictures all differ: the first starts BAA, the second
      // BBA, the third BBB. Their length stays 131,072 characters, and 40 of them make 5,242,880.
      picture[static_cast<std::size_t>(i)] = 'B';
      b += "\"" + std::to_string(1000 + i) + "\":\"" + picture + "\"";
    }
    b += "}}}";
    return b;
  }();
  return body;
}

// Reads envelope and data together in a single parse. Compared with TypedViaHub on the same text,
// it shows what the detour through a separate data text costs.
template <class T>
void TypedOnePass(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto m = MySerializer::Deserialize<Network::TypedSocketMessage<T>>(text);
    // Makes the result count as used, so that the compiler cannot drop the parse being timed.
    benchmark::DoNotOptimize(m);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// What a hub observer pays today: envelope to kind and data text, then the data to its record.
template <class T>
void TypedViaHub(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    auto m = Network::DecodeIncoming(text);
    // The data is read a second time here, from the text that the first step took out. The byte
    // count below still takes the message once, so the rates compare directly with the single
    // pass.
    auto record = MySerializer::Deserialize<T>(m.data);
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void NlohmannDocument(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // The last argument turns exceptions off: text that does not parse gives a discarded value
    // instead of a throw.
    auto doc = nlohmann::json::parse(text, nullptr, false);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void SimdjsonDom(benchmark::State& state, const std::string& text) {
  // The parser stays outside the loop so that its buffers are reused from one pass to the next.
  // The padded copy is also made once, because simdjson may read a little past the end of its
  // input; neither cost is in the loop.
  simdjson::dom::parser parser;
  simdjson::padded_string padded(text);
  for (auto _ : state) {
    // The document lives in the parser's own memory, so it is valid only until the next parse.
    // Errors come back in the result.
    auto doc = parser.parse(padded);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Question_Typed(benchmark::State& s) { TypedOnePass<Network::QuestionEvent>(s, kQuestionMessage); }
void BM_Question_TypedViaHub(benchmark::State& s) { TypedViaHub<Network::QuestionEvent>(s, kQuestionMessage); }
void BM_Question_Nlohmann(benchmark::State& s) { NlohmannDocument(s, kQuestionMessage); }
void BM_Question_Simdjson(benchmark::State& s) { SimdjsonDom(s, kQuestionMessage); }
void BM_Answer_Typed(benchmark::State& s) { TypedOnePass<Network::ValidateAnswerEvent>(s, kAnswerMessage); }
void BM_Answer_TypedViaHub(benchmark::State& s) { TypedViaHub<Network::ValidateAnswerEvent>(s, kAnswerMessage); }
void BM_Answer_Nlohmann(benchmark::State& s) { NlohmannDocument(s, kAnswerMessage); }
void BM_Answer_Simdjson(benchmark::State& s) { SimdjsonDom(s, kAnswerMessage); }

// Has a loop of its own because a REST body is wrapped in APIResponse, while TypedOnePass expects
// the socket envelope.
void BM_Images_Typed(benchmark::State& state) {
  const std::string& text = ImagesBody();
  for (auto _ : state) {
    auto r = MySerializer::Deserialize<Network::APIResponse<Utils::GameplayImagesBufferPOJO>>(text);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void BM_Images_Nlohmann(benchmark::State& s) { NlohmannDocument(s, ImagesBody()); }
void BM_Images_Simdjson(benchmark::State& s) { SimdjsonDom(s, ImagesBody()); }

// The answer is filled once, outside the loop; wrapping it in the event and writing the text are
// both timed. 1520.5 is exact in a float, so no rounding enters the number written.
void BM_AnswerOut_Write(benchmark::State& state) {
  Network::AnswerEvent answer{4172, 1, "", 1520.5f, "L-20240531-17", 200017, true, 4};
  for (auto _ : state) {
    auto text = MySerializer::Serialize(Network::SocketMessageEvent(Network::SocketEvents::ANSWER, answer));
    benchmark::DoNotOptimize(text);
  }
}
void BM_AnswerOut_NlohmannDump(benchmark::State& state) {
  for (auto _ : state) {
    // Building the document belongs to the timed work, as wrapping the answer does above, and it
    // holds the same answer values. The ordered type keeps the keys as listed here, where the
    // plain one would sort them.
    nlohmann::ordered_json j = {{"data",
                                 {{"qusId", 4172}, {"answer", 1}, {"tool", ""}, {"time", 1520.5}, {"lobbyId", "L-20240531-17"},
                                  {"playerId", 200017u}, {"getQuestion", true}, {"currentRound", 4}}},
                                {"metaData", nullptr}, {"eventName", "VERIFY_ANSWER"}, {"code", 200}};
    auto text = j.dump();
    benchmark::DoNotOptimize(text);
  }
}

BENCHMARK(BM_Question_Typed);
BENCHMARK(BM_Question_TypedViaHub);
BENCHMARK(BM_Question_Nlohmann);
BENCHMARK(BM_Question_Simdjson);
BENCHMARK(BM_Answer_Typed);
BENCHMARK(BM_Answer_TypedViaHub);
BENCHMARK(BM_Answer_Nlohmann);
BENCHMARK(BM_Answer_Simdjson);
// Milliseconds suit a body of 5 MB; the short messages keep the default nanoseconds.
BENCHMARK(BM_Images_Typed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Images_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Images_Simdjson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnswerOut_Write);
BENCHMARK(BM_AnswerOut_NlohmannDump);

}  // namespace

BENCHMARK_MAIN();
