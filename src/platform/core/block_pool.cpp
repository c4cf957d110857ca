#include "platform/core/block_pool.h"

#include <cstdint>

namespace engine::block_pool {

namespace {

constexpr std::size_t kGrain = 16;        // sizes are rounded up to this
constexpr std::size_t kLargest = 1024;    // anything larger goes to the general heap
constexpr std::size_t kSlab = 64 * 1024;  // blocks are cut from slabs this big
constexpr std::size_t kClasses = kLargest / kGrain;

struct FreeBlock {
  FreeBlock* next;
};

struct Lists {
  FreeBlock* free[kClasses];
  char* cut;  // the rest of the current slab
  char* end;
};

// Trivially made and dropped: no guard on each use. A thread's lists outlive
// nothing but the thread; what they hold then is not reused.
thread_local constinit Lists lists{};

// A sanitiser must see each block's life through the general heap.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

}  // namespace

void* take(std::size_t size) {
  if (!kPooled || size == 0 || size > kLargest) return ::operator new(size);
  const std::size_t c = (size - 1) / kGrain;
  Lists& l = lists;
  if (FreeBlock* b = l.free[c]) {
    l.free[c] = b->next;
    return b;
  }
  const std::size_t bytes = (c + 1) * kGrain;
  if (static_cast<std::size_t>(l.end - l.cut) < bytes) {
    // The slab's rest (less than one block) is left unused.
    l.cut = static_cast<char*>(::operator new(kSlab));
    l.end = l.cut + kSlab;
  }
  void* b = l.cut;
  l.cut += bytes;
  return b;
}

bool pooled() noexcept {
  return kPooled;
}

void give(void* block, std::size_t size) noexcept {
  if (!block) return;
  if (!kPooled || size == 0 || size > kLargest) {
    ::operator delete(block);
    return;
  }
  const std::size_t c = (size - 1) / kGrain;
  Lists& l = lists;
  auto* b = static_cast<FreeBlock*>(block);
  b->next = l.free[c];
  l.free[c] = b;
}

}  // namespace engine::block_pool
