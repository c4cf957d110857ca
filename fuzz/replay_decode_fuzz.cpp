// libFuzzer target: any bytes as a replay file or a replay link. The decoder must
// refuse what is not a whole, sane replay with a reason (no crash, no sanitizer
// report, no runaway memory), and what it accepts must write back and read back as the same drive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::string why;
  if (const auto replay = engine::decode_replay(bytes, &why)) {
    // What was read writes back (the same drive, in its own shortest bytes) and
    // reads back the same, step for step.
    const std::vector<std::uint8_t> again = engine::encode_replay(*replay);
    const auto back = engine::decode_replay(again, &why);
    if (again.empty() || !back || back->steps.size() != replay->steps.size() ||
        engine::encode_replay(*back) != again)
      std::abort();
  } else if (why.empty()) {
    std::abort();  // a refusal always says why
  }
  // The same bytes as a link's text.
  std::vector<std::uint8_t> from_link;
  if (engine::from_base64url(std::string_view(reinterpret_cast<const char*>(data), size),
                             &from_link))
    engine::decode_replay(from_link, &why);
  return 0;
}
