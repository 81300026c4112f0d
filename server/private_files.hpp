#pragma once
// The data folder and the store's files, made readable by their owner only.
#include <string>

namespace varnelo::server {

// Creates dir (0700 when this call creates it) and the database file at db_path (0600), and
// takes group and other access away from an existing database and its journal files. An
// error text, empty on success.
std::string prepare_private_files(const std::string& dir, const std::string& db_path);

}  // namespace varnelo::server
