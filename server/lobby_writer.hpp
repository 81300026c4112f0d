#pragma once
// Lobby joins reach the disk in group commits: every join that arrived while the previous
// commit was syncing goes into the next transaction, so a crowd joining at once costs a few
// syncs a second rather than one each. The writer has a database connection of its own, so
// sign-ins and other reads go on while it syncs. A join is answered only from its
// completion, once it is on disk.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/store.hpp"

namespace varnelo::server {

class LobbyWriter {
public:
  // saved: the row is on disk. Not saved with an empty error: the lobby was no longer open.
  using Done = std::function<void(bool saved, const std::string& error)>;

  // Opens a second connection to the store's database; without one it writes through store.
  explicit LobbyWriter(Store& store);
  ~LobbyWriter();
  LobbyWriter(const LobbyWriter&) = delete;
  LobbyWriter& operator=(const LobbyWriter&) = delete;

  // Queues the member's join; done runs on the writer's thread once the commit is over.
  void submit(std::string lobby_id, LobbyMemberRow row, Done done);
  // Commits what is queued, runs its completions and ends the thread. Later joins fail at once.
  void stop();

private:
  struct Entry {
    std::string lobby_id;
    LobbyMemberRow row;
    Done done;
  };
  void run();

  std::unique_ptr<Store> own_;
  Store* store_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::vector<Entry> queue_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace varnelo::server
