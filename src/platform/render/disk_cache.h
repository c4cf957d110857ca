#pragma once
// Files the game keeps in the user's cache folder to start faster (program binaries,
// generated textures, font atlases, warm-up stamps). Each file is written with a
// header holding its length and a checksum of its bytes, and read back only when
// both agree: a damaged, cut or foreign file is dropped (and so rebuilt by its
// caller), and a directory, FIFO or device in a cache file's place is never opened
// for reading. What cannot be read or written is skipped with one log line; losing
// the folder only costs time.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// $XDG_CACHE_HOME/kerbside, else ~/.cache/kerbside; empty when neither is known.
std::filesystem::path cache_dir();

// A short stable name for a key (hex of a 64-bit hash), for file names.
std::string cache_key(const std::string& text);

// False when the file is missing, not a regular file, or does not verify.
bool read_cached(const std::string& name, std::vector<char>* bytes);
// Written beside and renamed into place, so a second game starting at the same
// moment, or a crash mid-write, never leaves half a file under the real name.
// Failures are logged once and otherwise ignored (the cache is only a shortcut).
void write_cached(const std::string& name, const std::vector<char>& bytes);
// Removes a file that turned out to be useless.
void drop_cached(const std::string& name);

// The stored form of `payload` (header and bytes), and the way back: false when
// `file` is not one whole stored file.
std::vector<char> frame_cached(const std::vector<char>& payload);
bool unframe_cached(const std::vector<char>& file, std::vector<char>* payload);

// Before the window opens: checks that the cache folders (the game's, and the
// driver's own shader cache, which lives under the same folder unless
// MESA_SHADER_CACHE_DIR moves it) take writes with room to spare. A driver whose
// cache folder is full or refuses writes can crash inside a compile, so its cache
// is turned off for this run (MESA_SHADER_CACHE_DISABLE); the game's own cache
// skips its writes. Returns the line to log, empty when all is well.
std::string check_cache_folders();

}  // namespace engine
