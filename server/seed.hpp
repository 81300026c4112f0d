#pragma once
// Fills a store with members and finished games, so that the leaderboards have something to
// rank on a fresh machine: `varnelo-server seed --players N --games M`.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "server/content.hpp"
#include "server/store.hpp"

namespace varnelo::server {

struct SeedOptions {
  int players = 200;
  int games = 100;
  std::uint32_t seed = 1;
  // Games are spread over this many months before now, so month and year filters have data.
  int months = 18;
  std::vector<std::pair<std::string, double>> prizes = {{"1st", 50.0}, {"2nd", 20.0}, {"3rd", 10.0}};
};

struct SeedSummary {
  int members_created = 0;
  int members_found = 0;
  int games = 0;
  int results = 0;
};

// Members are named "<name>_<n>" and found again on a second run; every run adds new games.
SeedSummary seed_store(Store& store, const Content& content, const SeedOptions& options, std::int64_t now_ms);

}  // namespace varnelo::server
