// Monitoring: records in batches of ten, the stored flag, the logger's hand-off from any
// thread, uploads with a refused batch tried again after the others.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "engine/console.hpp"
#include "engine/platform/device.hpp"
#include "core/logger/my_logger.hpp"
#include "network/monitoring/monitoring.hpp"
#include "support/fake_http.hpp"
#include "network/api/rest_fixture.hpp"
#include "session/preferences.hpp"

namespace test_support {
namespace {

using namespace Varnelo::Network;
using Varnelo::Utils::Preferences;

// Drives one monitoring component through a headless engine and reads its state back from three
// places: the open batch and the queue of closed ones returned by Records(), and the flag kept in
// the preferences. Most tests only record and inspect, so the address they sign in with needs no
// server behind it. The two upload tests sign in against a running server or a fake one, call
// PushRecords() and then run frames until IsPushing() turns false. Sign-in comes before the first
// record, because a record carries the member's id and the metadata.
struct MonitoringTest : RestFixture {
  Monitoring* monitoring = nullptr;
  void SetUp() override {
    RestFixture::SetUp();
    monitoring = h.engine().create_node("Monitoring")->add_component<Monitoring>();
    h.step();
  }
  void TearDown() override {
    // Comes before the base teardown because a test's sink may hold references to its locals, such
    // as the vector of lines in the upload test, and those are gone once the test body has
    // returned.
    engine::Console::set_sink({});
    RestFixture::TearDown();
  }
  // Numbering restarts at 0 on every call: a count of 9 with prefix "r" records r0 to r8, and a
  // count of 1 with "eleventh" records "eleventh0".
  void RecordMany(int count, const std::string& prefix) {
    for (int i = 0; i < count; ++i) monitoring->Record("L1", ErrorTypes::SOCKET, JsonValue{{"n", prefix + std::to_string(i)}});
  }
  // The default of -1 keeps a flag that was never stored apart from one cleared to 0.
  int Flag() const { return Preferences::Get().get_int(Monitoring::IsMonitoringDataAvailableKey, -1); }
};

// A full batch stays open until the next record arrives: 1 + 9 records leave ten in RecordData and
// an empty queue, and one more moves those ten to the queue and starts a new batch with itself.
TEST_F(MonitoringTest, TheEleventhRecordClosesABatchOfTen) {
  SignIn(IdentityFor("http://127.0.0.1:1/"));
  JsonValue payload = {{"LOG", "first"}};
  monitoring->Record("L7", ErrorTypes::API_CALL, payload);
  payload["LOG"] = "changed later";
  EXPECT_EQ(Flag(), 1);
  RecordMany(9, "r");
  auto records = monitoring->Records();
  EXPECT_EQ(records.RecordData->size(), 10u);
  EXPECT_TRUE(records.RecordDataQueue->empty());
  RecordMany(1, "eleventh");
  records = monitoring->Records();
  ASSERT_EQ(records.RecordDataQueue->size(), 1u);
  EXPECT_EQ(records.RecordDataQueue->front().size(), 10u);
  ASSERT_EQ(records.RecordData->size(), 1u);
  EXPECT_NE(records.RecordData->front().find("eleventh0"), std::string::npos);

  // The ordered variant keeps the keys as written in the text; plain nlohmann::json would sort
  // them, and the check of their order below would mean nothing.
  auto first = nlohmann::ordered_json::parse(records.RecordDataQueue->front().front());
  std::vector<std::string> keys;
  for (auto& [k, v] : first.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"lobbyId", "memberId", "type", "rawData", "metaData"}));
  EXPECT_EQ(first["lobbyId"], "L7");
  EXPECT_EQ(first["memberId"], 4242);
  EXPECT_EQ(first["type"], "API_CALL");
  EXPECT_EQ(first["rawData"]["LOG"], "first") << "the text is taken when recorded";
  EXPECT_EQ(first["metaData"]["vNo"], "1.0.7");
  EXPECT_TRUE(first["metaData"].contains("scene"));
  EXPECT_TRUE(first["metaData"].contains("screen"));
}

TEST_F(MonitoringTest, MetaDataSaysWhatThePlatformAndTheLinkSay) {
  const engine::PlatformDescription before = engine::Device::platform();
  engine::PlatformDescription phone;
  phone.device_type = "Handheld";
  phone.graphics_device_name = "SDL opengles2 renderer, accelerated (android)";
  phone.graphics_device_type = "opengles2";
  phone.graphics_device_version = "SDL 2.26.5";
  phone.install_mode = "Installed";
  phone.installer_name = "org.example.store";
  engine::Device::set_platform(phone);
  // The platform description is shared by the whole process, so the destructor puts the earlier
  // one back however the test is left, and later tests don't see the phone.
  struct Restore {
    engine::PlatformDescription d;
    ~Restore() { engine::Device::set_platform(d); }
  } restore{before};
  // The metadata is gathered at the first record.
  SignIn(IdentityFor("http://127.0.0.1:1/"));
  monitoring->Record("L1", ErrorTypes::GENERAL, JsonValue{{"n", 1}});
  auto record = nlohmann::json::parse(monitoring->Records().RecordData->back());
  const auto& meta = record["metaData"];
  EXPECT_EQ(meta["deviceType"], "Handheld");
  EXPECT_EQ(meta["graphicsDeviceName"], phone.graphics_device_name);
  EXPECT_EQ(meta["graphicsDeviceType"], "opengles2");
  EXPECT_EQ(meta["graphicsDeviceVersion"], "SDL 2.26.5");
  EXPECT_EQ(meta["installMode"], "Installed");
  EXPECT_EQ(meta["installerName"], "org.example.store");
}

// An open socket decides first, then a rest value of 1, even with the link down. A rest value of
// 0, or a socket tried but not open, gives "NotReachable" although the link is up. Only with the
// socket untried and rest at -1 does linkUp decide.
TEST(MonitoringReachability, FromTheSocketTheRestAnswersAndTheLink) {
  struct Case {
    bool socketOpen, socketTried;
    int rest;
    bool linkUp;
    std::string_view want;
  };
  constexpr std::string_view yes = "ReachableViaLocalAreaNetwork", no = "NotReachable";
  for (const Case& c :
       {Case{true, true, -1, false, yes}, Case{false, false, 1, false, yes}, Case{false, true, 1, false, yes},
        Case{false, true, -1, true, no}, Case{false, false, 0, true, no}, Case{false, false, -1, true, yes},
        Case{false, false, -1, false, no}}) {
    EXPECT_EQ(Monitoring::InternetReachability(c.socketOpen, c.socketTried, c.rest, c.linkUp), c.want)
        << c.socketOpen << c.socketTried << c.rest << c.linkUp;
  }
}

TEST_F(MonitoringTest, LongTextsInADirectRecordAreCutWithTheirLength) {
  SignIn(IdentityFor("http://127.0.0.1:1/"));
  // 5 << 20 is 5 * 1048576 = 5242880 bytes, the length the cut text must still name.
  const std::string body(5 << 20, 'b');
  monitoring->Record("L1", ErrorTypes::IMAGE_PARSE,
                     JsonValue{{"qusId", 7}, {"body", body}, {"nested", {{"list", {"short", body}}}}});
  const auto records = monitoring->Records();
  ASSERT_EQ(records.RecordData->size(), 1u);
  const std::string& text = records.RecordData->front();
  // The body occurs twice, each cut to at most kLineLimit, which leaves one more limit's worth for
  // the other fields and the metadata.
  EXPECT_LT(text.size(), 3 * engine::Console::kLineLimit);
  const auto raw = nlohmann::ordered_json::parse(text)["rawData"];
  EXPECT_EQ(raw["qusId"], 7);
  EXPECT_EQ(raw["nested"]["list"][0], "short");
  for (const auto& cut : {raw["body"], raw["nested"]["list"][1]}) {
    const std::string value = cut.get<std::string>();
    EXPECT_LE(value.size(), engine::Console::kLineLimit);
    EXPECT_NE(value.find("(5242880 bytes in all)"), std::string::npos);
  }
}

TEST_F(MonitoringTest, LoggedLinesArriveFromAnyThread) {
  auto id = IdentityFor("http://127.0.0.1:1/");
  id.isLoggingEnabled = 1;
  id.sendLogsToServer = 1;
  SignIn(id);
  engine::Console::set_sink([](engine::ConsoleLevel, const std::string&) {});
  std::thread other([] {
    for (int i = 0; i < 50; ++i) MyLogger::Log("from the socket " + std::to_string(i), ErrorTypes::SOCKET);
  });
  for (int i = 0; i < 50; ++i) MyLogger::LogError("from the main thread", ErrorTypes::GENERAL);
  // After the join no line is still on its way, and no frame runs before Records(), so the
  // hand-off can't depend on one.
  other.join();
  auto records = monitoring->Records();
  std::size_t total = records.RecordData->size();
  // Closed batches have to be added in: 100 records make nine batches of ten in the queue and ten
  // records still open.
  for (const auto& batch : *records.RecordDataQueue) total += batch.size();
  EXPECT_EQ(total, 100u);
  auto last = nlohmann::json::parse(records.RecordData->back());
  EXPECT_TRUE(last["rawData"].contains("timeStampUTC"));
}

// 25 records close two batches and leave five open, hence two "Data Pushed" lines. The flag drops
// to 0 although those five remain.
TEST_F(MonitoringTest, UploadsEveryFullBatchAndClearsTheFlag) {
  if (!test_support::ServerProcess::available()) GTEST_SKIP() << "no server in this build";
  test_support::ServerProcess server;
  SignIn(server.session("erin"));
  std::vector<std::string> lines;
  engine::Console::set_sink([&](engine::ConsoleLevel, const std::string& l) { lines.push_back(l); });
  RecordMany(25, "x");
  monitoring->PushRecords();
  EXPECT_TRUE(monitoring->IsPushing());
  ASSERT_TRUE(Pump([&] { return !monitoring->IsPushing(); }));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Data Pushed"), 2);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "IsMonitoringDataAvailableKey: 1  ||  _records.RecordDataQueue.Count: 2"),
            lines.end());
  EXPECT_EQ(Flag(), 0);
  EXPECT_EQ(monitoring->Records().RecordData->size(), 5u) << "the batch being filled waits until it is full";
}

TEST_F(MonitoringTest, ARefusedBatchIsTriedAgainAfterTheOthers) {
  int refusals = 1;
  // Only the first request sees refusals above zero and gets the 500; each later one gets the 200.
  FakeHttp fake([&refusals](const FakeRequest&) {
    if (refusals-- > 0) return FakeReply{500, R"({"success":false,"message":"later","display":false})"};
    return FakeReply{200, R"({"success":true,"data":{}})"};
  });
  SignIn(IdentityFor(fake.base()));
  RecordMany(10, "A");
  RecordMany(10, "B");
  RecordMany(10, "C");
  // Closes the C batch, which would otherwise stay open and not be uploaded.
  RecordMany(1, "open");
  monitoring->PushRecords();
  monitoring->PushRecords();  // already running: starts nothing
  ASSERT_TRUE(Pump([&] { return !monitoring->IsPushing(); }, 20));
  std::vector<std::string> order;
  for (const auto& r : fake.requests()) {
    auto body = nlohmann::json::parse(r.body);
    EXPECT_EQ(body["data"].size(), 10u);
    // Each element of "data" is itself a JSON text, so it is parsed a second time. The first
    // letter of "n" names the batch: "A0" gives "A".
    auto first = nlohmann::json::parse(body["data"][0].get<std::string>());
    order.push_back(first["rawData"]["n"].get<std::string>().substr(0, 1));
  }
  // A is refused, B and C go through, then A is sent again. A second run started by the repeated
  // PushRecords() would show up here as extra requests.
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "A"}));
  EXPECT_EQ(Flag(), 0);
}

}  // namespace
}  // namespace test_support
