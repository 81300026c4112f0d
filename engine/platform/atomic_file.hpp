#pragma once
// Whole-file writes that a crash or a kill can never leave half done: the new contents go to a
// temporary file beside the target, reach the disk, and only then take the target's name.
// Readers see the old file or the new one, nothing in between.
#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

enum class AtomicWrite {
  replace,       // the new contents take the place of whatever is there
  keep_existing  // only writes when nothing is there yet (two first runs agree on one file)
};

struct AtomicWriteResult {
  bool ok = false;
  bool already_existed = false;  // keep_existing found a file and left it alone
  std::string error;             // what went wrong, for the caller's message
};

// Writes `contents` to `file` with owner-only permissions. The temporary file is opened with
// O_EXCL|O_NOFOLLOW, so nothing planted at its name (a symlink, a stale file) is written through.
AtomicWriteResult write_file_atomically(const std::filesystem::path& file, std::string_view contents,
                                        AtomicWrite mode = AtomicWrite::replace);

// The temporary name this process uses for `file`; one per process, writes are serialised.
std::filesystem::path atomic_temp_path(const std::filesystem::path& file);

// Removes temporaries beside `file` left by processes that were killed mid-write.
void remove_stale_atomic_temps(const std::filesystem::path& file);

}  // namespace engine
