// varnelo-server: the reference game server, and its `session` command that signs a member
// in and prints the session record the client takes from its host.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "server/content.hpp"
#include "server/names.hpp"
#include "server/seed.hpp"
#include "server/session_record.hpp"
#include "server/settings.hpp"
#include "server/store.hpp"
#include "server/server.hpp"
#ifdef VARNELO_CLUSTER
#include "server/pg_store.hpp"
#endif
#include "varnelo/build_info.hpp"

namespace {

// Turns the command line into one Settings object, then takes one of three paths: print a session
// record, fill the store with sample games, or run the server until a signal arrives. The settings
// file is read before the options are applied, and the data folder's default is filled in last,
// before a path is chosen. Both commands reach the store through open_store and end by themselves,
// while the server path sleeps until g_stop is set. Errors go to standard error, with status 2 for
// a rejected option, name or settings file and 1 for a failure while doing the work.
volatile std::sig_atomic_t g_stop = 0;
// Does nothing but set the flag, because very little is allowed inside a signal handler. The
// signal also ends pause(), so main's loop sees the flag and calls stop() in ordinary code.
void on_signal(int) { g_stop = 1; }

// Printed as it stands, so a new option needs both a branch in main's chain and an entry here.
const char* kHelp = R"(usage: varnelo-server [options]
       varnelo-server session --name NAME [--guest] [--new-user] [--tier TIER] [--lang CODE] [options]
       varnelo-server seed [--players N] [--games M] [options]

Serves the game's REST endpoints, pictures and WebSocket on one port.

options:
  --port N           port to listen on (default 8640; 0 picks a free one)
  --host ADDRESS     address to bind (default 127.0.0.1)
  --data DIR         data folder for the store (default $XDG_DATA_HOME/varnelo-server
                     or ~/.local/share/varnelo-server)
  --config FILE      JSON settings file (timings, bots, prefixes, economy, TLS)
  --profile NAME     fast: short timings and quick bots, for tests and the bot;
                     person: the game's own pace (the defaults: 8 s start countdown,
                     10 s answers, 3 lives)
  --bots N           bots joining each lobby
  --lobby-seconds N  seconds between one game and the next lobby's start (after --profile)
  --threads N        network threads (default 2)
  --tls-cert FILE    certificate chain (PEM); with --tls-key serves HTTPS and WSS only
  --tls-key FILE     private key (PEM)
  --public-base URL  base address put into session records (default http://HOST:PORT)
  --version          the version and the commit it was built from
  --help             this text

cluster (instead of one process with SQLite; also the settings file's "cluster" object):
  --role ROLE        gateway: REST and sockets, several behind a TCP load balancer;
                     coordinator: the rules, run by the one holding the game schedule's
                     lease (the others wait and take over when it dies)
  --nats URL         NATS servers, comma-separated (cluster.natsUrl), e.g. nats://127.0.0.1:4222
  --postgres CONN    PostgreSQL connection string (cluster.postgres), e.g.
                     "host=/run/varnelo dbname=varnelo user=varnelo"; with session and seed,
                     the store they write to
  --node NAME        this process's name in leases and logs (default host name and pid)
  --lease-ms N       how long a coordinator's lease lasts without renewal (default 3000)
  Give every gateway and coordinator the same --public-base: the load balancer's address.

session command (prints a session record as JSON and exits):
  --name NAME        member's user name (found, or created when missing)
  --guest            a guest member
  --new-user         always create a new member, flagged as new
  --tier TIER        FREE, NOTIER, ENTRY, BRONZE, SILVER, GOLD, PLATINUM or DIAMOND
  --lang CODE        language of the record, e.g. en, de_DE (default en)

seed command (adds members and finished games to the store, for the leaderboards):
  --players N        members taking part (default 200; found again by name on a second run)
  --games M          games to add (default 100), spread over the last 18 months
)";

// The SQLite store in the data folder, or a cluster's PostgreSQL store when one is named.
std::string open_store(const varnelo::server::Settings& s, std::unique_ptr<varnelo::server::Store>& out) {
  using namespace varnelo::server;
  // A connection string, from the settings file or the command line, decides the store; the role
  // plays no part. `out` is assigned only after a successful open, so a caller that gets an error
  // text still holds its null pointer.
  if (!s.cluster.postgres.empty()) {
#ifdef VARNELO_CLUSTER
    auto pg = std::make_unique<PgStore>();
    if (auto err = pg->open_pg(s.cluster.postgres, 1); !err.empty()) return err;
    out = std::move(pg);
    return {};
#else
    // An error instead of a fall back to SQLite, which would put the data in a different store
    // from the one named.
    return "this build has no PostgreSQL store (built without libpq-dev and libnats-dev)";
#endif
  }
  auto sqlite = std::make_unique<Store>();
  if (auto err = sqlite->open(s.data_dir); !err.empty()) return err;
  out = std::move(sqlite);
  return {};
}

// The match is exact and case-sensitive: GOLD passes, gold does not.
bool valid_tier(const std::string& t) {
  for (const char* k : {"FREE", "NOTIER", "ENTRY", "BRONZE", "SILVER", "GOLD", "PLATINUM", "DIAMOND"})
    if (t == k) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varnelo::server;
  std::vector<std::string> args(argv + 1, argv + argc);
  bool session = false, seed = false;
  // The command word counts only in first place. In `--port 1 seed` the word reaches the option
  // loop and is refused as an unknown option.
  if (!args.empty() && (args[0] == "session" || args[0] == "seed")) {
    (args[0] == "session" ? session : seed) = true;
    args.erase(args.begin());
  }
  SeedOptions seed_opt;
  Settings s;
  SessionOptions opt;
  bool name_given = false;
  // The settings file comes first so that the command line overrides it.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--config") {
      // This pass stops one short of the end, so args[i + 1] exists. A `--config` in last place is
      // passed over here and reported by value() in the loop below, which otherwise just skips the
      // file's name.
      if (auto err = load_settings_file(s, args[i + 1]); !err.empty()) {
        std::cerr << "varnelo-server: " << err << "\n";
        return 2;
      }
    }
  // Options apply from left to right, so the last of a repeated option such as `--port` wins, and
  // `--lobby-seconds` has to follow `--profile` to override its timings.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the loop's own index onto the value, so the loop's next step lands on the following
    // option. `a` stays bound to the option itself, which is why messages can still name it.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= args.size()) {
        std::cerr << "varnelo-server: " << a << " needs " << what << "\n";
        std::exit(2);
      }
      return args[++i];
    };
    auto number = [&](const char* what) {
      const std::string v = value(what);
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      // An empty value needs its own test, since strtol gives 0 for it with nothing left over;
      // `*end` catches trailing text, as in 80x. The upper limit suits ports but holds for every
      // numeric option, so `--lease-ms` cannot pass 65535.
      if (v.empty() || *end || n < 0 || n > 65535) {
        std::cerr << "varnelo-server: " << a << " needs " << what << ", not " << v << "\n";
        std::exit(2);
      }
      return static_cast<int>(n);
    };
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    } else if (a == "--version") {
      std::cout << "varnelo-server " << varnelo_build::kVersion << " (commit " << varnelo_build::kCommit << ")\n";
      return 0;
    } else if (a == "--port") s.port = number("a port number");
    else if (a == "--host") s.host = value("an address");
    else if (a == "--data") s.data_dir = value("a folder");
    else if (a == "--config") value("a file");
    else if (a == "--profile") {
      const std::string p = value("a profile name");
      if (!apply_profile(s, p)) {
        std::cerr << "varnelo-server: unknown profile " << p << " (fast or person)\n";
        return 2;
      }
    } else if (a == "--bots") s.bots.count = number("a count");
    else if (a == "--lobby-seconds") {
      // Long enough for a person to pick a topic and join; the first lobby waits as long.
      s.timings.lobby_gap_ms = 1000 * std::max(1, number("a count of seconds"));
      // With `--lobby-seconds 30` both timings become 30000 ms, and 0 is raised to one second. The
      // largest accepted value, 65535, gives 65535000, which still fits a 32-bit int.
      s.timings.lobby_countdown_ms = s.timings.lobby_gap_ms;
    }
    else if (a == "--threads") s.threads = std::max(1, number("a count"));
    else if (a == "--tls-cert") s.tls_cert = value("a file");
    else if (a == "--tls-key") s.tls_key = value("a file");
    else if (a == "--public-base") s.public_base = value("an address");
    else if (a == "--role") {
      s.cluster.role = value("gateway or coordinator");
      if (s.cluster.role != "gateway" && s.cluster.role != "coordinator") {
        std::cerr << "varnelo-server: unknown role " << s.cluster.role << " (gateway or coordinator)\n";
        return 2;
      }
    } else if (a == "--nats") s.cluster.nats_url = value("a NATS address");
    else if (a == "--postgres") s.cluster.postgres = value("a PostgreSQL connection string");
    else if (a == "--node") s.cluster.node = value("a name");
    else if (a == "--lease-ms") s.cluster.lease_ms = std::max(500, number("a count of milliseconds"));
    else if (session && a == "--name") {
      opt.name = value("a name");
      // Tells a missing option from an empty name: the first gets the message that `--name` is
      // required, the second goes on to check_name.
      name_given = true;
    } else if (session && a == "--guest") opt.guest = true;
    else if (session && a == "--new-user") opt.new_user = true;
    else if (session && a == "--tier") {
      opt.tier = value("a tier");
      if (!valid_tier(opt.tier)) {
        std::cerr << "varnelo-server: unknown tier " << opt.tier << "\n";
        return 2;
      }
    } else if (session && a == "--lang") opt.lang = value("a language code");
    else if (seed && a == "--players") seed_opt.players = number("a count");
    else if (seed && a == "--games") seed_opt.games = number("a count");
    else {
      // Options of one command used without it end here too, such as `--tier` without `session` or
      // `--players` without `seed`.
      std::cerr << "varnelo-server: unknown option " << a << " (see --help)\n";
      return 2;
    }
  }
  // Applies only when neither the settings file nor `--data` gave a folder.
  if (s.data_dir.empty()) s.data_dir = default_data_dir();

  if (session) {
    if (!name_given) {
      std::cerr << "varnelo-server session: --name NAME (1 to 32 characters) is required\n";
      return 2;
    }
    // Checked before the store is opened, so a refused name never touches it.
    if (const NameCheck name = check_name(opt.name); !name.ok()) {
      std::cerr << "varnelo-server session: " << name.error << "\n";
      return 2;
    }
    std::unique_ptr<Store> store;
    if (auto err = open_store(s, store); !err.empty()) {
      std::cerr << "varnelo-server: " << err << "\n";
      return 1;
    }
    try {
      // The text is complete before anything is printed, so an exception leaves standard output
      // empty. The record's default base address comes from these settings, so a server that
      // picked a free port needs that port passed here as `--port`.
      std::cout << make_session_record(*store, s, opt).dump(2) << "\n";
    } catch (const std::exception& e) {
      std::cerr << "varnelo-server: " << e.what() << "\n";
      return 1;
    }
    return 0;
  }

  if (seed) {
    std::unique_ptr<Store> store;
    Content content;
    if (auto err = open_store(s, store); !err.empty()) {
      std::cerr << "varnelo-server: " << err << "\n";
      return 1;
    }
    // Both folders are fixed when the program is built; no option changes them.
    if (auto err = content.load(VARNELO_ISO_CODES_DIR_PATH, VARNELO_FLAGS_DIR_PATH); !err.empty()) {
      std::cerr << "varnelo-server: " << err << "\n";
      return 1;
    }
    try {
      // Prizes come from the settings, not from a seed option, so they are copied once all parsing
      // is done.
      seed_opt.prizes = s.prizes;
      const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
      const SeedSummary done = seed_store(*store, content, seed_opt, now);
      std::cout << "seeded " << done.members_created << " new and " << done.members_found << " existing players, "
                << done.games << " games, " << done.results << " results\n";
    } catch (const std::exception& e) {
      std::cerr << "varnelo-server: " << e.what() << "\n";
      return 1;
    }
    return 0;
  }

  Server server(s);
  // start() must succeed before server.port() is read below.
  if (auto err = server.start(); !err.empty()) {
    std::cerr << "varnelo-server: " << err << "\n";
    return 1;
  }
  // Set before the coordinator's branch, which goes straight into its wait.
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  if (s.cluster.role == "coordinator") {
    while (!g_stop) pause();
    server.stop();
    return 0;
  }
  const bool tls = !s.tls_cert.empty();
  // A coordinator has returned by now, so of the two roles `--role` accepts only the gateway gets
  // here.
  if (!s.cluster.role.empty()) std::cout << "gateway ";
  // Asks the server for its port because s.port is still 0 after `--port 0`. std::endl flushes, so
  // a process reading through a pipe gets the line before the wait begins.
  std::cout << "listening on " << (tls ? "https" : "http") << "://" << s.host << ":" << server.port() << "/" << std::endl;
  if (s.cluster.role.empty()) std::cout << "data folder " << server.settings().data_dir << std::endl;
  std::cout << server.limits() << std::endl;
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  while (!g_stop) pause();
  server.stop();
  return 0;
}
