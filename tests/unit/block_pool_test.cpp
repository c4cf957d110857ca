// The pool scene objects and components come from: blocks never overlap, are
// aligned as the general heap's are, and a dropped block serves the next take
// of its size.
#include "platform/core/block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

namespace pool = engine::block_pool;

TEST(BlockPool, BlocksOfEverySizeAreSeparateAlignedAndReused) {
  std::vector<std::pair<char*, std::size_t>> blocks;
  for (int round = 0; round < 3; ++round)
    for (std::size_t size : {1u, 8u, 16u, 17u, 100u, 200u, 1000u, 1024u, 1025u, 5000u}) {
      auto* b = static_cast<char*>(pool::take(size));
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u) << size;
      std::memset(b, static_cast<int>(blocks.size() & 0xff), size);
      blocks.push_back({b, size});
    }
  std::vector<std::pair<char*, std::size_t>> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 1; i < sorted.size(); ++i)
    EXPECT_LE(sorted[i - 1].first + sorted[i - 1].second, sorted[i].first);
  for (std::size_t i = 0; i < blocks.size(); ++i)
    for (std::size_t k = 0; k < blocks[i].second; ++k)
      ASSERT_EQ(blocks[i].first[k], static_cast<char>(i & 0xff)) << "block " << i << " overwritten";
  char* dropped = blocks[4].first;  // 100 bytes
  pool::give(dropped, 100);
  void* again = pool::take(97);  // the same size once rounded
  if (pool::pooled()) {          // sanitiser builds keep the general heap
    EXPECT_EQ(again, dropped);
  }
  blocks[4].first = static_cast<char*>(again);
  for (auto& [b, size] : blocks) pool::give(b, size);
  pool::give(nullptr, 10);  // as delete of a null pointer
}

}  // namespace
