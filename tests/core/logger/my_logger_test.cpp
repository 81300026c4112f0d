/*
 * Drives the logger's static calls and checks what comes out on three outlets: the console, the
 * day file and the upload event. A test makes an identity current to set the switches, logs, then
 * compares the captured console, the file read back from disk and the records gathered by a
 * subscription on the hub. Folder, clocks, opener and limits are static settings that outlive a
 * test, so the fixture clears them afterwards; a new override needs its reset there too.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "engine/headless.hpp"
#include "core/json/my_serializer.hpp"
#include "core/logger/log_recorder.hpp"
#include "core/logger/my_logger.hpp"
#include "core/logger/secret_mask.hpp"
#include "session/game_events.hpp"
#include "session/game_status_so.hpp"
#include "session/server_time_keeper.hpp"
#include "support/state_scopes.hpp"

namespace fs = std::filesystem;
using std::chrono::system_clock;
using Varnelo::Network::ErrorTypes;
using Varnelo::Network::JsonValue;
using Varnelo::Network::LogRecorder;
using Varnelo::Network::MyLogger;
using Varnelo::Utils::GameEvents;
using Varnelo::Utils::GameStatusSO;
using Varnelo::Utils::Subscription;
using Varnelo::Utils::UniversalConstants;
using Varnelo::Utils::UserIdentifier;

namespace {

// 2024-03-01 10:00:00 UTC; the tests run in UTC so file names and stamps are exact.
const system_clock::time_point kDay1 = system_clock::time_point(std::chrono::seconds(1709287200));
// 5.25 seconds after kDay1, so a stamp shows which clock it came from: file lines read 10:00:00,
// upload records 10:00:05.250.
const system_clock::time_point kServerNow = system_clock::time_point(std::chrono::milliseconds(1709287205250));

// One upload hand-off. The payload is kept as dumped text because the logger reuses its payload
// object, so a reference held after the callback could show a later line.
struct Record {
  std::string lobbyId;
  ErrorTypes type;
  std::string payload;
};

// Members are built from top to bottom and need that order: folder uses session, hub uses h, sub
// uses hub. They are destroyed in reverse, so sub goes before the records its callback writes to.
struct Logger : ::testing::Test {
  test_support::SessionScope session{"varnelo-logger"};
  fs::path folder = session.folder() / "data";
  test_support::ConsoleCapture console;
  engine::Headless h;
  GameEvents* hub = h.engine().create_node("GameEvents")->add_component<GameEvents>();
  std::vector<Record> records;
  Subscription sub = hub->OnRecordLogForUpload.Add([this](const std::string& lobby, ErrorTypes type, const JsonValue& d) {
    records.push_back({lobby, type, d.dump()});
  });
  // The recorder's clock reads this member when it is called, so a test moves to another day by
  // adding to it.
  system_clock::time_point now = kDay1;

  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    LogRecorder::SetFolder(folder);
    LogRecorder::SetClock([this] { return now; });
    MyLogger::SetUtcClock([] { return kServerNow; });
    GameStatusSO::Shared().LobbyId = "lobby-1";
  }
  // The recorder's clock captures the fixture, so it has to be taken out before the fixture is
  // destroyed.
  void TearDown() override {
    LogRecorder::SetFolder(std::nullopt);
    LogRecorder::SetClock({});
    LogRecorder::SetOpener({});
    MyLogger::SetUtcClock({});
    LogRecorder::SetLimits({});
  }

  // The switches are raw integers so that values other than 0 and 1 can be tried. An empty token
  // argument leaves the token member as constructed instead of storing an empty text.
  static UserIdentifier Switches(int logging, int file, int upload, std::string token = "") {
    UserIdentifier id;
    id.isLoggingEnabled = logging;
    id.saveLogsToFile = file;
    id.sendLogsToServer = upload;
    if (!token.empty()) id.token = token;
    return id;
  }
  // Binary mode keeps line ends as written. A file that cannot be opened reads as an empty text,
  // so checking that something is absent needs a second check that the file has content.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string FileText(const char* date = "2024-03-01") { return Read(folder / (std::string("logsData_") + date + ".txt")); }
  bool ConsoleHas(const std::string& text) { return console.all().find(text) != std::string::npos; }
};

// Logging gates the other two switches: at 0, and also at 2, nothing comes out although file and
// upload are on. With logging at 1, the four combinations of file and upload show that neither
// affects the other.
TEST_F(Logger, TheThreeSwitches) {
  struct Case {
    const char* name;
    int logging, file, upload;
    bool toConsole, toFile, toMonitoring;
  };
  const std::vector<Case> cases = {
      {"logging off beats the rest", 0, 1, 1, false, false, false},
      {"logging 2 counts as off", 2, 1, 1, false, false, false},
      {"console and monitoring, no file", 1, 0, 1, true, false, true},
      {"console and file, no upload", 1, 1, 0, true, true, false},
      {"console only", 1, 0, 0, true, false, false},
      {"everything", 1, 1, 1, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All three outlets are emptied first, so a result belongs to the current case. With the
    // folder gone, the file cases also need the recorder to create it again.
    fs::remove_all(folder);
    console.clear();
    records.clear();
    UniversalConstants::SetUserIdentifier(Switches(c.logging, c.file, c.upload));
    MyLogger::Log("hello", ErrorTypes::SOCKET);
    EXPECT_EQ(ConsoleHas("hello"), c.toConsole);
    EXPECT_EQ(fs::exists(folder / "logsData_2024-03-01.txt"), c.toFile);
    EXPECT_EQ(records.size(), c.toMonitoring ? 1u : 0u);
  }
}

TEST_F(Logger, LevelsShapeTheConsoleTheFileAndTheRecord) {
  struct Case {
    void (*log)(std::string_view, ErrorTypes);
    engine::ConsoleLevel level;
    const char* fileLine;
    const char* payload;
  };
  const std::vector<Case> cases = {
      {&MyLogger::Log, engine::ConsoleLevel::Info, "2024-03-01 10:00:00 || LOG || API_CALL || msg\n",
       R"({"timeStampUTC":"2024-03-01T10:00:05.250Z","LOG":"msg"})"},
      {&MyLogger::LogError, engine::ConsoleLevel::Error, "2024-03-01 10:00:00 || ERROR || API_CALL || msg\n",
       R"({"timeStampUTC":"2024-03-01T10:00:05.250Z","LOGERROR":"msg"})"},
      {&MyLogger::LogWarning, engine::ConsoleLevel::Warning, "2024-03-01 10:00:00 || WARNING || API_CALL || msg\n",
       R"({"timeStampUTC":"2024-03-01T10:00:05.250Z","LOGWARNING":"msg"})"},
  };
  UniversalConstants::SetUserIdentifier(Switches(1, 1, 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileLine);
    fs::remove_all(folder);
    console.clear();
    records.clear();
    c.log("msg", ErrorTypes::API_CALL);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].level, c.level);
    // The console gets the bare message with the level beside it, while the file line carries
    // stamp, level word and type in its text.
    EXPECT_EQ(console.lines()[0].text, "msg");
    EXPECT_EQ(FileText(), c.fileLine);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].lobbyId, "lobby-1");
    EXPECT_EQ(records[0].type, ErrorTypes::API_CALL);
    EXPECT_EQ(records[0].payload, c.payload);
  }
}

// There is no restart between the days: the file name follows the clock at the time of the write,
// so 24 hours later the same call starts a second file and leaves the first unchanged.
TEST_F(Logger, TwoDaysGoToTwoFiles) {
  UniversalConstants::SetUserIdentifier(Switches(1, 1, 0));
  MyLogger::Log("first day");
  now += std::chrono::hours(24);
  MyLogger::Log("second day");
  EXPECT_EQ(FileText("2024-03-01"), "2024-03-01 10:00:00 || LOG || GENERAL || first day\n");
  EXPECT_EQ(FileText("2024-03-02"), "2024-03-02 10:00:00 || LOG || GENERAL || second day\n");
}

TEST_F(Logger, InitMarksTheSessionAndReportsTheSwitches) {
  UniversalConstants::SetUserIdentifier(Switches(1, 1, 0));
  MyLogger::Init();
  // This matches the whole file, so it also shows that the report of the switches goes to the
  // console and not to the file.
  EXPECT_EQ(FileText(), "\n ------- Session Start  2024-03-01 10:00:00 ------- \n");
  EXPECT_TRUE(ConsoleHas("Logging : true, Writing To File : true, Recording For Upload : false"));
  // Without file writing there is no banner.
  fs::remove_all(folder);
  UniversalConstants::SetUserIdentifier(Switches(1, 0, 1));
  MyLogger::Init();
  EXPECT_FALSE(fs::exists(folder / "logsData_2024-03-01.txt"));
  // The first report is still in the captured console, but its true and false words differ, so it
  // cannot satisfy this check.
  EXPECT_TRUE(ConsoleHas("Logging : true, Writing To File : false, Recording For Upload : true"));
}

TEST_F(Logger, FilesAreOwnerOnly) {
  UniversalConstants::SetUserIdentifier(Switches(1, 1, 0));
  MyLogger::Log("one");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // st_mode also holds the file type, so the mask leaves just the permission bits to compare.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder / "logsData_2024-03-01.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A file an older run left readable by others is narrowed on the next write.
  fs::permissions(folder / "logsData_2024-03-01.txt", fs::perms(0644));
  MyLogger::Log("two");
  ASSERT_EQ(::stat((folder / "logsData_2024-03-01.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(FileText(), "2024-03-01 10:00:00 || LOG || GENERAL || one\n2024-03-01 10:00:00 || LOG || GENERAL || two\n");
}

// A link stands where the day's file belongs. The write has to fail as a whole: the target keeps
// its text, the link is not replaced by a new file, and the console tells why.
TEST_F(Logger, PlantedLinkAtTheLogPathIsNotFollowed) {
  UniversalConstants::SetUserIdentifier(Switches(1, 1, 1));
  fs::create_directories(folder);
  const fs::path target = session.folder() / "elsewhere.txt";
  { std::ofstream(target) << "precious\n"; }
  fs::create_symlink(target, folder / "logsData_2024-03-01.txt");
  MyLogger::Log("must not land elsewhere");
  EXPECT_EQ(Read(target), "precious\n");
  EXPECT_TRUE(fs::is_symlink(folder / "logsData_2024-03-01.txt"));
  EXPECT_TRUE(ConsoleHas("symbolic link LoggerHandel LOG Exception")) << console.all();
  // A failed file step skips the hand-off for that line, and the caller never sees the failure.
  EXPECT_TRUE(records.empty());
}

// A regular file takes the folder's path, so no log file can be made below it whatever rights the
// user has. Permission bits would not do for this, since root passes over them.
TEST_F(Logger, UnwritableFolderIsReportedWithTheLevelsWords) {
  UniversalConstants::SetUserIdentifier(Switches(1, 1, 0));
  { std::ofstream(folder) << "a file where the folder should be"; }
  MyLogger::LogError("x");
  EXPECT_TRUE(ConsoleHas("LoggerHandel ERROR Exception ")) << console.all();
  MyLogger::LogWarning("y");
  EXPECT_TRUE(ConsoleHas("LoggerHandel WARNING Exception")) << console.all();
}

TEST_F(Logger, OpenLogFileOpensTheDaysFileOrSaysThereIsNone) {
  UniversalConstants::SetUserIdentifier(Switches(1, 1, 0));
  std::vector<fs::path> opened;
  // Notes the path instead of starting a program. The callback refers to a local vector, so it
  // must not be called once the test body has ended; TearDown then removes it.
  LogRecorder::SetOpener([&](const fs::path& p) {
    opened.push_back(p);
    return true;
  });
  LogRecorder::OpenLogFile();
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(ConsoleHas("No File Created at " + (folder / "logsData_2024-03-01.txt").string())) << console.all();
  MyLogger::Log("now there is one");
  LogRecorder::OpenLogFile();
  EXPECT_EQ(opened, (std::vector<fs::path>{folder / "logsData_2024-03-01.txt"}));
}

// Lines logged from several threads at once reach monitoring whole: the reused payload is
// filled and handed over under the one lock.
TEST_F(Logger, HandOffFromSeveralThreadsKeepsEachLineWhole) {
  UniversalConstants::SetUserIdentifier(Switches(1, 0, 1));
  // The thread number has to stay a single digit, because the check below reads it from one
  // character: in t2-17, index 1 holds the 2.
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) MyLogger::Log("t" + std::to_string(t) + "-" + std::to_string(i), ErrorTypes::SOCKET);
    });
  // The callback appends to records without a lock of its own and relies on the logger's, so the
  // threads must be finished before the vector is read here.
  for (auto& t : threads) t.join();
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const Record& r : records) {
    const JsonValue payload = JsonValue::parse(r.payload);
    ASSERT_EQ(payload.size(), 2u) << r.payload;
    const std::string line = payload.at("LOG").get<std::string>();
    const int t = line[1] - '0';
    // Each thread's lines arrive in its own order.
    EXPECT_EQ(line, "t" + std::to_string(t) + "-" + std::to_string(next[t]++));
  }
}

// The second subscriber logs from inside the hand-off. Were that line handed off too, it would
// call the subscriber again without end or overwrite the payload still being read.
TEST_F(Logger, AnObserverThatLogsDoesNotFeedItself) {
  UniversalConstants::SetUserIdentifier(Switches(1, 0, 1));
  Subscription chatty = hub->OnRecordLogForUpload.Add([](const std::string&, ErrorTypes, const JsonValue& d) {
    MyLogger::Log("observer saw " + d.at("LOG").get<std::string>());
  });
  MyLogger::Log("outer");
  // The observer's own line reaches the console only; the record it was reading is intact.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].payload, R"({"timeStampUTC":"2024-03-01T10:00:05.250Z","LOG":"outer"})");
  EXPECT_TRUE(ConsoleHas("observer saw outer"));
  // The block on nested hand-offs must end with the outer call: this line is recorded again, and
  // adds one record, not two.
  MyLogger::Log("next");
  EXPECT_EQ(records.size(), 2u);
}

// The four random values are written without leading zeros, so the length varies, up to 4 + 4 * 8
// = 36 characters.
std::string UniqueToken() {
  std::random_device rd;
  std::ostringstream out;
  out << "tok-" << std::hex << rd() << rd() << rd() << rd();
  return out.str();
}

// A whole logged session with a fresh token: the token is found on no outlet.
TEST_F(Logger, TheTokenLeavesOnNoOutlet) {
  const std::string token = UniqueToken();
  UserIdentifier id = Switches(1, 1, 1, token);
  id.playerId = 2000;
  id.userName = "Ann";
  const std::string record = Varnelo::Network::MySerializer::Serialize(id);
  // Without the token in clear text here, the lines built from this record would prove nothing.
  ASSERT_NE(record.find(token), std::string::npos);

  MyLogger::Init();  // before the identity exists: nothing is logged, the console is guarded already
  // The current identity does not hold this token yet, so its value cannot be recognised; the
  // masking has to go by the token member of the JSON text.
  engine::Console::log("Setting Value from Native " + record);
  UniversalConstants::SetUserIdentifier(id);
  MyLogger::Init();
  MyLogger::Log("Setting Value from Native " + record);
  MyLogger::LogError("Request failed, headers: token: " + token + "; vNo: 1", ErrorTypes::API_CALL);
  MyLogger::LogWarning(token, ErrorTypes::API_CLIENT);
  engine::Console::log("{\"eventName\":\"PLAYER_DETAILS\",\"data\":{\"token\":\"" + token + "\"}}");
  std::thread([&] { MyLogger::Log("socket thread sees " + token, ErrorTypes::SOCKET); }).join();
  // A broken record reported by the JSON reader goes through the console too.
  (void)Varnelo::Network::MySerializer::Deserialize<UserIdentifier>("{\"token\":\"" + token + "\",");
  auto* stk = h.engine().create_node("ServerTimeKeeper")->add_component<Varnelo::Utils::ServerTimeKeeper>();
  stk->UpdateServerTime(1709287205250);
  h.step();

  const std::string consoleText = console.all();
  const std::string fileText = FileText();
  std::string monitoring;
  for (const Record& r : records) monitoring += r.payload + "\n";
  // The lines did go out, masked to a short prefix.
  EXPECT_NE(consoleText.find("tok-" + std::string(Varnelo::Network::SecretMask::kMarker)), std::string::npos);
  EXPECT_NE(fileText.find("Setting Value from Native"), std::string::npos);
  // The four are the Log, LogError and LogWarning calls after the second Init and the one from the
  // thread. Lines written straight to the console and Init's report are not handed off.
  EXPECT_EQ(records.size(), 4u);
  EXPECT_EQ(consoleText.find(token), std::string::npos) << consoleText;
  EXPECT_EQ(fileText.find(token), std::string::npos) << fileText;
  EXPECT_EQ(monitoring.find(token), std::string::npos) << monitoring;
}

// A body of megabytes logged whole filled the disk and the upload: each outlet gets the line cut
// to the console's limit, with its full length, and a token the cut would split is masked first.
TEST_F(Logger, AHugeLineIsCutOnEveryOutletWithItsLength) {
  const std::string token = UniqueToken();
  UniversalConstants::SetUserIdentifier(Switches(1, 1, 1, token));
  const std::size_t limit = engine::Console::kLineLimit;
  std::string line = "Success: /game-reader/x | ";
  // The opening text has 26 characters and the padding brings it to limit - 36, so a token of the
  // full 36 characters ends exactly at the limit. Another 10485760 characters follow.
  line += std::string(limit - 36 - line.size(), 'x') + token + std::string(10 << 20, 'y');
  MyLogger::Log(line, ErrorTypes::API_CALL);

  ASSERT_EQ(console.lines().size(), 1u);
  ASSERT_EQ(records.size(), 1u);
  const std::string file = FileText();
  const std::string outlets[] = {console.lines()[0].text, file, records[0].payload};
  for (const std::string& out : outlets) {
    SCOPED_TRACE(out.substr(0, 60));
    // The 100 spare characters leave room for what surrounds the cut text: the note of the full
    // length, the file's stamp and level, the JSON of the record.
    EXPECT_LE(out.size(), limit + 100);
    EXPECT_NE(out.find("Success: /game-reader/x | xxx"), std::string::npos);
    EXPECT_NE(out.find(" bytes in all)"), std::string::npos);
    // Eight characters are tok- and four random ones. Masking may show the first four, so finding
    // all eight means the cut was made before the masking.
    EXPECT_EQ(out.find(token.substr(0, 8)), std::string::npos) << "a cut token shows more than its masked prefix";
  }
}

TEST_F(Logger, AFullDayFileMovesAsideAndTheDayGoesOn) {
  UniversalConstants::SetUserIdentifier(Switches(1, 1, 0));
  // The first limit is for one day file, the second for the log files of the folder together. This
  // run writes about 4500 bytes, so the second plays no part.
  LogRecorder::SetLimits({1000, 100000});
  for (int i = 0; i < 30; ++i) MyLogger::Log("line " + std::to_string(i) + " " + std::string(100, '-'));
  const fs::path day = folder / "logsData_2024-03-01.txt";
  const fs::path aside = folder / "logsData_2024-03-01.1.txt";
  EXPECT_LE(fs::file_size(day), 1000u);
  EXPECT_LE(fs::file_size(aside), 1000u);
  // The newest lines are kept: the last in the day's file, the ones before it moved aside.
  EXPECT_NE(FileText().find("line 29 "), std::string::npos);
  EXPECT_NE(Read(aside).find("line 22 "), std::string::npos);
  EXPECT_EQ(Read(aside).find("line 0 "), std::string::npos);
  EXPECT_EQ(Read(aside).substr(0, 20), "2024-03-01 10:00:00 ") << "whole lines move aside";
}

TEST_F(Logger, OldLogFilesGoOldestFirstOnceTheFolderIsFull) {
  UniversalConstants::SetUserIdentifier(Switches(1, 1, 0));
  // Three old files of 1000 bytes exceed the 2500 for the folder. Without the oldest, 2000 remain
  // and today's 47 bytes fit beside them.
  LogRecorder::SetLimits({1000, 2500});
  fs::create_directories(folder);
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  const std::vector<std::string> old = {"logsData_2024-02-01.txt", "logsData_2024-02-02.1.txt", "logsData_2024-02-02.txt"};
  for (std::size_t i = 0; i < old.size(); ++i) {
    { std::ofstream(folder / old[i]) << std::string(1000, 'o'); }
    // Set after the stream has closed, since writing would renew the time.
    fs::last_write_time(folder / old[i], base + std::chrono::hours(static_cast<int>(i)));
  }
  { std::ofstream(folder / "notes.txt") << std::string(5000, 'n'); }  // not a log file: never counted or removed

  MyLogger::Log("today");
  EXPECT_FALSE(fs::exists(folder / old[0]));
  EXPECT_TRUE(fs::exists(folder / old[1]));
  EXPECT_TRUE(fs::exists(folder / old[2]));
  // Its 5000 bytes alone exceed the folder limit, so if they counted, the other old logs would
  // have been removed as well.
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
  EXPECT_EQ(FileText(), "2024-03-01 10:00:00 || LOG || GENERAL || today\n");

  // A new day sweeps again: three files of the limit's size no longer fit.
  now += std::chrono::hours(24);
  // This line takes 942 bytes, which with the 47 of the day before and the two old files makes
  // 2989. Without the older of the two it is 1989, so one removal is enough.
  MyLogger::Log(std::string(900, 'z'));
  MyLogger::Log("more");
  EXPECT_FALSE(fs::exists(folder / old[1]));
  EXPECT_TRUE(fs::exists(folder / old[2]));
  EXPECT_TRUE(fs::exists(folder / "logsData_2024-03-01.txt"));
}

}  // namespace
