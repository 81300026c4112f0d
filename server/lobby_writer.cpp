/*
 * Runs one background thread that swaps the whole queue out under the mutex, writes it as one
 * batch with the lock released, then runs the completions in queue order. While the store works,
 * submit keeps filling the queue for the next pass. The stop flag ends the thread only once the
 * queue is empty.
 */
#include "server/lobby_writer.hpp"

#include <exception>
#include <iostream>

namespace varnelo::server {

LobbyWriter::LobbyWriter(Store& store) : store_(&store) {
  try {
    if ((own_ = store.second_connection())) store_ = own_.get();
  } catch (const std::exception& e) {
    std::cerr << "joins share the main store connection: " << e.what() << "\n";
  }
  // Started last, because run reads store_, which must be settled by then.
  thread_ = std::thread([this] { run(); });
}

LobbyWriter::~LobbyWriter() { stop(); }

void LobbyWriter::submit(std::string lobby_id, LobbyMemberRow row, Done done) {
  {
    std::lock_guard lock(mu_);
    if (!stopping_) {
      queue_.push_back({std::move(lobby_id), std::move(row), std::move(done)});
      wake_.notify_one();
      return;
    }
  }
  // Runs on the caller's thread with mu_ released, so it may call submit again.
  done(false, "the server is stopping");
}

void LobbyWriter::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void LobbyWriter::run() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and nothing left to write
    std::vector<Entry> batch;
    batch.swap(queue_);
    lock.unlock();
    std::vector<std::pair<std::string, LobbyMemberRow>> rows;
    rows.reserve(batch.size());
    for (const auto& e : batch) rows.emplace_back(e.lobby_id, e.row);
    std::vector<bool> saved;
    std::string error;
    try {
      saved = store_->add_lobby_members(rows);
    } catch (const std::exception& e) {
      error = e.what();  // the whole batch was rolled back
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
      try {
        // The error test comes first: after a throw, saved is empty and must not be indexed.
        batch[i].done(error.empty() && saved[i], error);
      } catch (const std::exception& e) {
        std::cerr << "join completion failed: " << e.what() << "\n";
      }
    }
    lock.lock();
  }
}

}  // namespace varnelo::server
