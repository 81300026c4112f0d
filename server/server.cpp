#include "server/server.hpp"

#include <atomic>
#include <random>

#include "server/api.hpp"
#include "server/clock.hpp"
#include "server/content.hpp"
#include "server/game.hpp"
#include "server/pictures.hpp"
#include "server/store.hpp"
#include "server/transport.hpp"

namespace varnelo::server {

// Members are destroyed in reverse: the transport goes first, while the rules it calls exist.
struct Server::Impl {
  Settings settings;
  SystemClock system_clock;
  const Clock* clock;
  std::uint32_t seed;
  Store store;
  Content content;
  std::unique_ptr<PictureCache> pictures;
  std::unique_ptr<Game> game;
  std::unique_ptr<Api> api;
  Transport transport;
  std::atomic<bool> serving{false};

  Impl(Settings s, const Clock* c, std::uint32_t sd)
      : settings(std::move(s)), clock(c ? c : &system_clock), seed(sd), transport(settings, *clock) {}
};

Server::Server(Settings settings, const Clock* clock, std::uint32_t seed)
    : impl_(std::make_unique<Impl>(std::move(settings), clock, seed)) {}

Server::~Server() { stop(); }

std::string Server::start() {
  auto& d = *impl_;
  if (d.settings.data_dir.empty()) d.settings.data_dir = default_data_dir();
  if (auto err = d.store.open(d.settings.data_dir); !err.empty()) return err;
  if (auto err = d.content.load(VARNELO_ISO_CODES_DIR_PATH, VARNELO_FLAGS_DIR_PATH); !err.empty()) return err;
  if (auto err = d.transport.bind(); !err.empty()) return err;
  d.settings.port = d.transport.port();  // addresses handed out name the real port
  d.pictures = std::make_unique<PictureCache>(VARNELO_FLAGS_DIR_PATH);
  d.game = std::make_unique<Game>(d.settings, d.store, d.content, *d.clock,
                                  [&d](std::uint64_t m, const std::string& t) {
                                    if (m == Game::kEveryone) return d.transport.send_to({}, std::make_shared<const std::string>(t));
                                    d.transport.send(m, t);
                                  },
                                  d.seed ? d.seed : std::random_device{}());
  d.game->set_fanout([&d](const std::vector<std::uint64_t>& m, const std::shared_ptr<const std::string>& t) { d.transport.send_to(m, t); });
  d.api = std::make_unique<Api>(d.settings, d.store, d.content, *d.pictures, *d.game, *d.clock);
  d.api->on_revoked = [&d](std::uint64_t member) { d.transport.close_member(member); };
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
  d.transport.run(std::move(hooks));
  d.serving = true;
  return {};
}

void Server::stop() {
  auto& d = *impl_;
  if (!d.serving.exchange(false)) return;
  d.transport.stop();
  // Joins still being written answer into the stopped loop, which must still exist then.
  if (d.game) d.game->stop_writer();
}

int Server::port() const { return impl_->transport.port(); }
std::string Server::limits() const { return impl_->transport.limits(); }
const Settings& Server::settings() const { return impl_->settings; }
Game& Server::game() { return *impl_->game; }
Store& Server::store() { return impl_->store; }
std::size_t Server::socket_count() const { return impl_->transport.socket_count(); }

}  // namespace varnelo::server
