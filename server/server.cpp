/*
 * Builds the parts of a running server in dependency order and joins them with callbacks, as a
 * whole game in one process or as a cluster's gateway or coordinator. Requests and socket texts
 * enter through the transport's hooks and go on to the Api and the rules; messages from the rules
 * come back through lambdas that call the transport. Those lambdas capture a reference to the
 * Impl, so it must outlive whatever may still call them. Starting ends at the first step that
 * reports an error, and serving is set after the last step, which is what arms stop.
 */
#include "server/server.hpp"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <random>

#include "server/api.hpp"
#include "server/clock.hpp"
#include "server/content.hpp"
#include "server/game.hpp"
#include "server/pictures.hpp"
#include "server/store.hpp"
#include "server/transport.hpp"
#ifdef VARNELO_CLUSTER
#include "server/bus.hpp"
#include "server/cluster.hpp"
#include "server/pg_store.hpp"
#endif

namespace varnelo::server {

// Members are destroyed in reverse: the transport goes first, while the rules it calls exist.
struct Server::Impl {
  Settings settings;
  SystemClock system_clock;
  // Either the caller's clock or system_clock above. In the second case it points into this
  // object, which keeps its address because Server holds it through a unique_ptr.
  const Clock* clock;
  std::uint32_t seed;
  std::unique_ptr<Store> store = std::make_unique<Store>();
  Content content;
  std::unique_ptr<PictureCache> pictures;
#ifdef VARNELO_CLUSTER
  std::unique_ptr<Bus> bus;
  std::unique_ptr<cluster::RemoteRules> remote;
  // Built from the bus, so it is declared after it and destroyed before it.
  std::unique_ptr<cluster::Coordinator> coordinator;
#endif
  std::unique_ptr<Game> game;
  std::unique_ptr<Api> api;
  Transport transport;
  // Set at the end of a successful start and cleared by the first stop, whose atomic exchange lets
  // a single caller do the shutdown.
  std::atomic<bool> serving{false};

  // The transport is built from settings and *clock, so both must stay declared above it: members
  // are initialised in declaration order, whatever the order written here.
  Impl(Settings s, const Clock* c, std::uint32_t sd)
      : settings(std::move(s)), clock(c ? c : &system_clock), seed(sd), transport(settings, *clock) {}
};

Server::Server(Settings settings, const Clock* clock, std::uint32_t seed)
    : impl_(std::make_unique<Impl>(std::move(settings), clock, seed)) {}

Server::~Server() { stop(); }

std::string Server::start() {
  auto& d = *impl_;
  if (!d.settings.cluster.role.empty()) return start_cluster();
  if (d.settings.data_dir.empty()) d.settings.data_dir = default_data_dir();
  if (auto err = d.store->open(d.settings.data_dir); !err.empty()) return err;
  if (auto err = d.content.load(VARNELO_ISO_CODES_DIR_PATH, VARNELO_FLAGS_DIR_PATH); !err.empty()) return err;
  // Bound before the game and the Api are built, because both are handed the settings that the
  // next line corrects.
  if (auto err = d.transport.bind(); !err.empty()) return err;
  d.settings.port = d.transport.port();  // addresses handed out name the real port
  d.pictures = std::make_unique<PictureCache>(VARNELO_FLAGS_DIR_PATH);
  // A message for kEveryone becomes one send_to with an empty member list. A seed of 0 is replaced
  // by a random one, while a seed of 7 reaches the game as 7 and can be repeated.
  d.game = std::make_unique<Game>(d.settings, *d.store, d.content, *d.clock,
                                  [&d](std::uint64_t m, const std::string& t) {
                                    if (m == Game::kEveryone) return d.transport.send_to({}, std::make_shared<const std::string>(t));
                                    d.transport.send(m, t);
                                  },
                                  d.seed ? d.seed : std::random_device{}());
  d.game->set_fanout([&d](const std::vector<std::uint64_t>& m, const std::shared_ptr<const std::string>& t) { d.transport.send_to(m, t); });
  d.api = std::make_unique<Api>(d.settings, *d.store, d.content, *d.pictures, *d.game, *d.clock);
  d.api->on_revoked = [&d](std::uint64_t member) { d.transport.close_member(member); };
  // An exception from the game's start becomes an error text, so callers have one way to learn of
  // it; the transport is not running yet at this point.
  try {
    d.game->start();
  } catch (const std::exception& e) {
    return std::string("cannot start the game: ") + e.what();
  }
  TransportHooks hooks;
  hooks.authenticate = [&d](const std::string& token) { return d.api->authenticate(token); };
  hooks.http = [&d](const HttpRequest& r) { return d.api->begin(r); };
  hooks.socket_text = [&d](std::uint64_t member, const std::string& text) { d.game->on_socket_text(member, text); };
  hooks.tick = [&d] { d.game->tick(); };
  hooks.next_due_ms = [&d] { return d.game->next_due_ms(); };
  // Comes last because the hooks use d.api and d.game, which must exist before the first request
  // or tick arrives.
  d.transport.run(std::move(hooks));
  d.serving = true;
  return {};
}

#ifdef VARNELO_CLUSTER
// A gateway: the transport and the REST side over the shared store, the rules asked over the
// bus. A coordinator: no port, the rules of the games it owns.
std::string Server::start_cluster() {
  auto& d = *impl_;
  const auto& c = d.settings.cluster;
  if (c.role != "gateway" && c.role != "coordinator") return "unknown cluster role " + c.role + " (gateway or coordinator)";
  if (c.postgres.empty()) return "a " + c.role + " needs the PostgreSQL store (--postgres or cluster.postgres)";
  if (c.nats_url.empty()) return "a " + c.role + " needs NATS (--nats or cluster.natsUrl)";
  const bool gateway = c.role == "gateway";
  auto pg = std::make_unique<PgStore>();
  // A gateway opens at least one connection, so a setting of 0 gives 1 and 8 gives 8; a
  // coordinator takes 2 whatever the setting says.
  if (auto err = pg->open_pg(c.postgres, gateway ? std::max(1, c.store_connections) : 2); !err.empty()) return err;
  // Keeps the concrete type for the coordinator. Moving the unique_ptr on the next line does not
  // move the store itself, so the reference stays valid.
  PgStore& store = *pg;
  d.store = std::move(pg);
  if (auto err = d.content.load(VARNELO_ISO_CODES_DIR_PATH, VARNELO_FLAGS_DIR_PATH); !err.empty()) return err;
  const std::string node = cluster::node_name(d.settings);
  std::string err;
  d.bus = connect_nats(c.nats_url, c.role + " " + node, err);
  if (!d.bus) return err;
  // A coordinator is finished here: it gets no bound port, pictures or Api, and stop relies on
  // d.coordinator to tell it from a gateway.
  if (!gateway) {
    d.coordinator = std::make_unique<cluster::Coordinator>(d.settings, store, d.content, *d.clock, *d.bus);
    d.coordinator->start();
    d.serving = true;
    return {};
  }
  if (auto bind_err = d.transport.bind(); !bind_err.empty()) return bind_err;
  d.settings.port = d.transport.port();
  d.pictures = std::make_unique<PictureCache>(VARNELO_FLAGS_DIR_PATH);
  d.remote = std::make_unique<cluster::RemoteRules>(
      d.settings, *d.bus, [&d](std::uint64_t m, const std::string& t) { d.transport.send(m, t); });
  d.api = std::make_unique<Api>(d.settings, *d.store, d.content, *d.pictures, *d.remote, *d.clock);
  // The member may have sockets on other gateways, so the close is also published, with the id as
  // decimal text that the subscription below parses back.
  d.api->on_revoked = [&d](std::uint64_t member) {
    d.transport.close_member(member);
    d.bus->publish(cluster::kCloseSubject, std::to_string(member));
  };
  try {
    // Each gateway hands the owner's messages to the sockets it holds; one publish reaches all.
    d.bus->subscribe(cluster::kOutSubject, "", [&d](std::string payload, Bus::Reply) {
      std::vector<std::uint64_t> members;
      std::string text;
      // A payload that cannot be unpacked is dropped. One recipient takes the plain send; any
      // other list shares one string, and an empty list is passed on in the form start uses for
      // everyone.
      if (!cluster::unpack_out(payload, members, text)) return;
      if (members.size() == 1) return d.transport.send(members[0], text);
      d.transport.send_to(members, std::make_shared<const std::string>(std::move(text)));
    });
    d.bus->subscribe(cluster::kCloseSubject, "", [&d](std::string payload, Bus::Reply) {
      d.transport.close_member(std::strtoull(payload.c_str(), nullptr, 10));
    });
  } catch (const std::exception& e) {
    return e.what();
  }
  TransportHooks hooks;
  hooks.authenticate = [&d](const std::string& token) { return d.api->authenticate(token); };
  hooks.http = [&d](const HttpRequest& r) { return d.api->begin(r); };
  hooks.socket_text = [&d](std::uint64_t member, const std::string& text) { d.remote->on_socket_text(member, text); };
  hooks.tick = [] {};
  // No game runs in a gateway, so its tick is empty and the next due time is the largest value
  // there is, meaning never.
  hooks.next_due_ms = [] { return std::numeric_limits<std::int64_t>::max(); };
  d.transport.run(std::move(hooks));
  d.serving = true;
  return {};
}
#else
std::string Server::start_cluster() {
  return "cluster mode (" + impl_->settings.cluster.role +
         ") is not in this build: it was built without libpq (libpq-dev) or libnats (libnats-dev)";
}
#endif

void Server::stop() {
  auto& d = *impl_;
  if (!d.serving.exchange(false)) return;
#ifdef VARNELO_CLUSTER
  // The coordinator or the transport stops before the bus closes, since both still lead to calls
  // on it. A coordinator then returns, having no game writer to stop.
  if (d.coordinator) d.coordinator->stop();
  if (!d.coordinator) d.transport.stop();
  if (d.bus) d.bus->close();
  if (d.coordinator) return;
#else
  d.transport.stop();
#endif
  // Joins still being written answer into the stopped loop, which must still exist then.
  if (d.game) d.game->stop_writer();
}

int Server::port() const { return impl_->transport.port(); }
std::string Server::limits() const { return impl_->transport.limits(); }
const Settings& Server::settings() const { return impl_->settings; }
// Valid after a successful start in one process; the cluster roles leave d.game null.
Game& Server::game() { return *impl_->game; }
Store& Server::store() { return *impl_->store; }
std::size_t Server::socket_count() const { return impl_->transport.socket_count(); }

}  // namespace varnelo::server
