#pragma once
// Files the game keeps in the user's cache folder to start faster (program binaries,
// generated textures). Anything read back may be stale or damaged: callers check
// what they get and rebuild, so losing the folder only costs time.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// $XDG_CACHE_HOME/kerbside, else ~/.cache/kerbside; empty when neither is known.
std::filesystem::path cache_dir();

// A short stable name for a key (hex of a 64-bit hash), for file names.
std::string cache_key(const std::string& text);

// False when the file is missing or unreadable.
bool read_cached(const std::string& name, std::vector<char>* bytes);
// Written beside and renamed into place, so a second game starting at the same
// moment, or a crash mid-write, never leaves half a file under the real name.
// Failures are ignored (the cache is only a shortcut).
void write_cached(const std::string& name, const std::vector<char>& bytes);
// Removes a file that turned out to be useless.
void drop_cached(const std::string& name);

}  // namespace engine
