// libFuzzer target: any bytes as a file in the cache folder, through every reader
// of one: the file's frame (length and checksum) read from disk as a start reads
// it, then each kind's own reader (program binaries, font atlases) on the bytes as
// they are and on what the frame held. A reader must refuse what is not its own:
// no crash, no sanitizer report, no runaway memory. A payload framed and read back
// must come back whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/render/disk_cache.h"
#include "platform/render/gl_program.h"
#include "platform/ui/ui_atlas_cache.h"

namespace {

void read_as_each_kind(const std::vector<char>& bytes) {
  std::uint32_t format = 0;
  std::vector<char> binary;
  engine::gl_parse_program_binary(bytes, &format, &binary);
  engine::AtlasImage atlas;
  for (std::size_t glyphs : {0u, 1u, 96u, 224u}) engine::parse_atlas(bytes, glyphs, &atlas);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string dir = [] {
    char tmpl[] = "/tmp/kerbside-cache-fuzz-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    setenv("XDG_CACHE_HOME", made, 1);
    return std::string(made);
  }();
  const std::vector<char> bytes(reinterpret_cast<const char*>(data),
                                reinterpret_cast<const char*>(data) + size);
  // From disk, as a start reads it.
  const std::string name = "program-fuzz.bin";
  {
    std::ofstream out(dir + "/kerbside/" + name, std::ios::binary | std::ios::trunc);
    if (!out) {
      engine::write_cached(name, {});  // makes the folder
      out.open(dir + "/kerbside/" + name, std::ios::binary | std::ios::trunc);
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<char> payload;
  if (engine::read_cached(name, &payload)) read_as_each_kind(payload);
  read_as_each_kind(bytes);
  // The frame keeps what it is given.
  std::vector<char> back;
  if (!engine::unframe_cached(engine::frame_cached(bytes), &back) || back != bytes) std::abort();
  return 0;
}
