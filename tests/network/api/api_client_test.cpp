// The REST client's own rules: headers, time-outs, what an error status returns, pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/console.hpp"
#include "engine/image/decode.hpp"
#include "engine/platform/data_folder.hpp"
#include "engine/platform/device.hpp"
#include "network/api/api_client.hpp"
#include "core/logger/log_recorder.hpp"
#include "core/records/api_response.hpp"
#include "support/fake_http.hpp"
#include "network/api/rest_fixture.hpp"

namespace test_support {
namespace {

using namespace Varnelo::Network;

// Drives ApiClient against a scripted FakeHttp server, or the reference server for its real
// pictures, and checks both what goes out and what comes back. ClientFor wraps an identity in a
// client, and Await pumps the fixture until a request has finished and hands over its optional
// result, where none stands for a failed request. Tests with a fake then read its recorded
// requests, which come in call order because each Await ends before the next call starts. The size
// caps and the log outlets are shared static state, so the tests that change them put them back.
struct RestClientTest : RestFixture {
  std::shared_ptr<ApiClient> ClientFor(Varnelo::Utils::UserIdentifier id) {
    return std::make_shared<ApiClient>(std::make_shared<JsonSerializationOption>(std::move(id)));
  }
  template <class T>
  std::optional<T> Await(Pending<T> pending) {
    // The request needs the fixture's pumping to finish, so blocking here without it would wait
    // for nothing.
    EXPECT_TRUE(Pump([&] { return pending.done(); }));
    std::optional<T> out;
    // On a finished Pending the callback has to run inside then(), since out is returned on the
    // next line.
    pending.then([&](std::optional<T> v) { out = std::move(v); });
    return out;
  }
};

// Each given value goes through both rules because they differ: 45 is cut to 30 for PATCH but kept
// for GET, and -100 becomes 30 for PATCH but 0 for GET. Both 0 and -1 mean "do not send" for
// PATCH.
TEST(RestClientRules, TimeOuts) {
  struct Case {
    int given, patch, get;
  };
  // -1 for PATCH: nothing is sent. 0 for GET: no time-out.
  for (const auto& c : std::vector<Case>{{0, -1, 0}, {10, 10, 10}, {45, 30, 45}, {-100, 30, 0}, {-1, -1, 0},
                                         {1, 1, 1}, {30, 30, 30}}) {
    EXPECT_EQ(ApiClient::PatchTimeOut(c.given), c.patch) << c.given;
    EXPECT_EQ(ApiClient::GetTimeOut(c.given), c.get) << c.given;
  }
}

// The word counts in any letter case and anywhere in the address, so a folder named NuLl or the
// longer word nullable is enough, and so is an empty address. The letters must be adjacent:
// n/u/l/l is an ordinary path.
TEST(RestClientRules, NullAddresses) {
  for (const char* url : {"", "http://h/pics/null.png", "NULL", "http://h/NuLl/a.webp", "nullable"})
    EXPECT_TRUE(ApiClient::IsNullAddress(url)) << url;
  for (const char* url : {"http://h/pics/a.png", "http://h/n/u/l/l.png"}) EXPECT_FALSE(ApiClient::IsNullAddress(url)) << url;
}

TEST_F(RestClientTest, EveryRequestCarriesTheSessionHeaders) {
  // The same JSON answers all four calls, the picture included, since only the requests are under
  // test.
  FakeHttp fake([](const FakeRequest&) { return FakeReply{200, R"({"success":true,"data":{}})"}; });
  auto id = IdentityFor(fake.base());
  id.UUID = "";  // the device's own identifier stands in
  auto client = ClientFor(id);
  ASSERT_TRUE(Await(client->Get<APIResponse<JsonValue>>(fake.base() + "g")));
  ASSERT_TRUE(Await(client->Post<APIResponse<JsonValue>>(fake.base() + "p", std::string(R"({"a":1})"))));
  ASSERT_TRUE(Await(client->Patch<APIResponse<JsonValue>>(fake.base() + "x", R"({"b":2})", 5)));
  // The result is left unchecked because the JSON body is no picture; the call is made for its
  // headers.
  Await(client->GetTexture(fake.base() + "pic.png"));
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 4u);
  // The expected value is read from the default data folder, the place where the device's
  // identifier is kept, so it matches whatever this run's folder holds.
  const std::string device = engine::Device::unique_identifier(engine::DataFolder::ensure_default());
  for (const auto& r : requests) {
    SCOPED_TRACE(r.method + " " + r.target);
    EXPECT_EQ(r.headers.at("vno"), "1.0.7");
    EXPECT_EQ(r.headers.at("token"), "test-token-123456");
    EXPECT_EQ(r.headers.at("device-type"), "ANDROID");
    EXPECT_EQ(r.headers.at("uuid"), device);
  }
  EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].body, R"({"a":1})");
  EXPECT_EQ(requests[2].method, "PATCH");
  EXPECT_EQ(requests[2].body, R"({"b":2})");
  EXPECT_EQ(requests[3].headers.count("content-type"), 0u) << "picture downloads have no content type";
}

TEST_F(RestClientTest, ErrorStatusesReturnTheirEnvelopeButNotOtherBodies) {
  FakeHttp fake([](const FakeRequest& r) {
    // This body has no data member, and the client must still return it as an envelope.
    if (r.target == "/400") return FakeReply{400, R"({"success":false,"message":"m","display":true})"};
    if (r.target == "/500") return FakeReply{500, "<html><body>Internal</body></html>", "text/html"};
    return FakeReply{200, "{\"success\":true,\"data\":"};  // cut short
  });
  auto client = ClientFor(IdentityFor(fake.base()));
  auto envelope = Await(client->Get<APIResponse<JsonValue>>(fake.base() + "400"));
  ASSERT_TRUE(envelope);
  EXPECT_FALSE(envelope->success);
  EXPECT_EQ(envelope->message, "m");
  EXPECT_TRUE(envelope->display);
  // None here means that no envelope could be read: the 500 carries HTML, and the POST below gets
  // status 200 with JSON that stops after "data":. A good status alone is not enough.
  EXPECT_FALSE(Await(client->Get<APIResponse<JsonValue>>(fake.base() + "500")));
  EXPECT_FALSE(Await(client->Post<APIResponse<JsonValue>>(fake.base() + "cut", std::string("{}"))));
}

TEST_F(RestClientTest, PatchWithoutTimeSendsNothingAndATimeOutEndsInNone) {
  FakeHttp fake([](const FakeRequest& r) {
    // The sleep of 2.5 s outlasts the 1 s time-out given below, so the client has to give up
    // first.
    if (r.target == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    return FakeReply{200, R"({"success":true,"data":1})"};
  });
  auto client = ClientFor(IdentityFor(fake.base()));
  auto none = client->Patch<APIResponse<JsonValue>>(fake.base() + "x", "{}", 0);
  // Checked before any pumping: a time of 0 turns into -1 by PatchTimeOut, and the result is ready
  // when Patch returns.
  EXPECT_TRUE(none.done()) << "answered at once";
  EXPECT_FALSE(Await(none));
  EXPECT_FALSE(Await(client->Patch<APIResponse<JsonValue>>(fake.base() + "slow", "{}", 1)));
  // The single request is the slow one; the PATCH without time never reached the server.
  EXPECT_EQ(fake.requests().size(), 1u);
}

// Reads a whole file as raw bytes. The file must exist, because its size is taken from the stream
// position; the callers assert that save_png succeeded first.
std::string FileBytes(const std::string& path) {
  // Opening at the end makes tellg() give the size, and seekg(0) then goes back for the read.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

TEST_F(RestClientTest, PicturesDecodeByTheirAddress) {
  // A 3 x 2 PNG made here; the WebP decoder refuses it.
  auto picture = engine::Texture::from_rgba(3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 200));
  const std::string png = (session.folder() / "p.png").string();
  // save_png returns an error text, so an empty string means success.
  ASSERT_EQ(engine::image::save_png(*picture, png), "");
  const std::string bytes = FileBytes(png);
  FakeHttp fake([bytes](const FakeRequest& r) {
    if (r.target.find("missing") != std::string::npos) return FakeReply{404, "not here", "text/plain"};
    return FakeReply{200, bytes, "image/png"};
  });
  auto client = ClientFor(IdentityFor(fake.base()));
  struct Case {
    std::string path;
    bool decoded;
  };
  // The server sends the same PNG bytes for the first three addresses, so any difference between
  // them comes from the address alone: c.webp goes to the WebP decoder and fails.
  for (const auto& c : std::vector<Case>{{"a.png", true},
                                         {"b.WEBP", true},  // not taken for WebP: decoded by its bytes
                                         {"c.webp", false},
                                         {"missing.png", false},
                                         {"null.png", false}}) {
    SCOPED_TRACE(c.path);
    auto got = Await(client->GetTexture(fake.base() + c.path));
    ASSERT_TRUE(got.has_value() == c.decoded);
    if (c.decoded) {
      EXPECT_EQ((*got)->width, 3);
    }
  }
  // Five addresses give four requests: the 404 for missing.png was asked for, null.png was not.
  EXPECT_EQ(fake.requests().size(), 4u) << "an address naming null is never asked for";
}

// A server that never ends its answer, or declares a picture of gigabytes in a few bytes, gets
// a failed request: the JSON, translation and picture caps and the picture limits by kind.
TEST_F(RestClientTest, OversizedAnswersAndPicturesFailAsAnyFailedRequest) {
  // The settings belong to the class, not to one client, so they are kept here and restored at the
  // end for the tests that follow.
  const ApiClientSettings saved = ApiClient::Settings();
  ApiClientSettings small = saved;
  // The caps are 262144 bytes for JSON and 65536 for translations and pictures. The table below
  // holds 102400 letters, which puts it between the two.
  small.maxJsonBytes = 256 << 10;
  small.maxTranslationBytes = 64 << 10;
  small.maxPictureBytes = 64 << 10;
  ApiClient::Configure(small);
  // A 3 x 2 PNG whose header is rewritten to say 2000 x 2000 (and its CRC left alone: the
  // header is refused before the decoder would look).
  auto picture = engine::Texture::from_rgba(3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 200));
  const std::string png = (session.folder() / "p.png").string();
  ASSERT_EQ(engine::image::save_png(*picture, png), "");
  const std::string bytes = FileBytes(png);
  std::string big = bytes;
  // In a PNG the width fills bytes 16 to 19 and the height 20 to 23, highest byte first. For 3 x 2
  // the upper two bytes are already 0, so setting the lower two gives 7 * 256 + 208 = 2000.
  big[18] = big[22] = static_cast<char>(0x07);  // 0x7d0 = 2000
  big[19] = big[23] = static_cast<char>(0xd0);
  const std::string table = R"({"success":true,"data":{"k":")" + std::string(100 << 10, 'v') + R"("}})";
  FakeHttp fake([&](const FakeRequest& r) {
    FakeReply reply;
    // One piece is a little over 8 KiB, far below the JSON cap, so the cap is reached only as the
    // stream goes on.
    if (r.target == "/endless") reply.stream = R"({"success":true,"data":")" + std::string(8 << 10, 'x');
    else if (r.target == "/table") reply.body = table;
    else if (r.target == "/small.png") reply = FakeReply{200, bytes, "image/png"};
    else if (r.target == "/big.png") reply = FakeReply{200, big, "image/png"};
    else if (r.target == "/endless.png") reply.stream = bytes;
    return reply;
  });
  auto client = ClientFor(IdentityFor(fake.base()));
  EXPECT_FALSE(Await(client->Get<APIResponse<JsonValue>>(fake.base() + "endless")));
  // The same body fails as Translations and passes as plain JSON on the next line, which shows
  // that the cap follows the kind of answer.
  EXPECT_FALSE(Await(client->Get<APIResponse<JsonValue>>(fake.base() + "table", 30, AnswerKind::Translations)));
  EXPECT_TRUE(Await(client->Get<APIResponse<JsonValue>>(fake.base() + "table"))) << "a JSON answer may be larger";
  EXPECT_FALSE(Await(client->GetTexture(fake.base() + "endless.png")));
  EXPECT_FALSE(Await(client->GetTexture(fake.base() + "big.png", PictureKind::Avatar)));
  EXPECT_FALSE(Await(client->GetTexture(fake.base() + "big.png", PictureKind::Question)));
  // The untouched PNG still passes under the lowered caps, so the refusals above are due to the
  // size of the stream and of the declared picture.
  auto topic = Await(client->GetTexture(fake.base() + "small.png", PictureKind::Avatar));
  ASSERT_TRUE(topic);
  EXPECT_EQ((*topic)->width, 3);
  ApiClient::Configure(saved);
}

TEST_F(RestClientTest, TheServersPicturesDecode) {
  if (!test_support::ServerProcess::available()) GTEST_SKIP() << "no server in this build";
  test_support::ServerProcess server;
  auto id = Varnelo::Network::MySerializer::Deserialize<Varnelo::Utils::UserIdentifier>(server.session("dora"));
  ASSERT_TRUE(id);
  auto client = ClientFor(*id);
  // The path is appended without a leading slash, so gameReader has to end in one.
  auto cats = Await(client->Get<APIResponse<Varnelo::Utils::CategoryPOJO>>(*id->gameReader +
                                                                           "api/parenttags/getpublishedparentTags?lang=en"));
  ASSERT_TRUE(cats && cats->success);
  const auto& sub = cats->data.categories.at(0).subCategories.at(0);
  // One address comes from a subcategory and one from its first tag. Their sizes are the server's
  // choice, so only a width above 0 is asked for.
  for (const std::string& url : {sub.image, sub.parentTags.at(0).image}) {
    SCOPED_TRACE(url);
    auto got = Await(client->GetTexture(url));
    ASSERT_TRUE(got);
    EXPECT_GT((*got)->width, 0);
  }
}

// Bodies of megabytes in both directions are logged cut, with their length, on the console, in
// the log file and in the records handed to monitoring.
TEST_F(RestClientTest, HugeBodiesAreLoggedCutOnEveryOutlet) {
  // 3 << 20 is 3145728 letters, sent by the server in both answers and by the client in the POST.
  const std::string big(3 << 20, 'x');
  FakeHttp fake([&](const FakeRequest&) { return FakeReply{200, R"({"success":true,"data":")" + big + R"("})"}; });
  auto id = IdentityFor(fake.base());
  // All three switches are needed, one for each outlet: console, file and upload.
  id.isLoggingEnabled = id.saveLogsToFile = id.sendLogsToServer = 1;
  SignIn(id);
  const auto logs = session.folder() / "logs";
  LogRecorder::SetFolder(logs);
  // Lines and records may arrive from other threads than the test's, so both lists are guarded by
  // this lock.
  std::mutex lock;
  std::vector<std::string> lines, records;
  engine::Console::set_sink([&](engine::ConsoleLevel, const std::string& line) {
    std::lock_guard guard(lock);
    lines.push_back(line);
  });
  auto sub = hub->OnRecordLogForUpload.Add([&](const std::string&, ErrorTypes, const JsonValue& payload) {
    std::lock_guard guard(lock);
    records.push_back(payload.dump());
  });

  auto client = ClientFor(id);
  EXPECT_TRUE(Await(client->Get<APIResponse<JsonValue>>(fake.base() + "g")));
  EXPECT_TRUE(Await(client->Post<APIResponse<JsonValue>>(fake.base() + "p", R"({"a":")" + big + R"("})")));
  // The sink refers to local variables, so it is removed before they go, and the log folder is
  // released before its files are measured.
  engine::Console::set_sink({});
  LogRecorder::SetFolder(std::nullopt);

  std::lock_guard guard(lock);
  int cut = 0;
  for (const auto& line : lines) {
    EXPECT_LE(line.size(), engine::Console::kLineLimit);
    // The find result is compared first, so each line with the cut mark adds 1.
    cut += line.find(" bytes in all)") != std::string::npos;
  }
  EXPECT_GE(cut, 3) << "the request body, both answers and the echo";
  // The records are measured as dumped JSON; the extra 200 leaves room for what surrounds the cut
  // text.
  for (const auto& r : records) EXPECT_LT(r.size(), engine::Console::kLineLimit + 200);
  std::uintmax_t written = 0;
  for (const auto& f : std::filesystem::directory_iterator(logs)) written += f.file_size();
  // Without this lower bound an empty log folder would satisfy the limit below.
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, 8 * engine::Console::kLineLimit);
}

}  // namespace
}  // namespace test_support
