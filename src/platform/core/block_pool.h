#pragma once
// Memory for scene objects and components. Every load builds a scene of a few
// thousand of them and drops the last one whole, and they come in a few sizes:
// free lists per size hand the dropped blocks to the next build at once, where
// the general heap would sort and merge each of them again. Blocks are kept for
// reuse, never handed back; each thread keeps its own lists, so no locks.
#include <cstddef>
#include <new>

namespace engine::block_pool {

void* take(std::size_t size);
void give(void* block, std::size_t size) noexcept;
// False where every block comes from the general heap (sanitiser builds).
bool pooled() noexcept;

// For the lists a scene object keeps (its children, its components).
template <class T>
struct Allocator {
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const Allocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace engine::block_pool

// Class-level operators that route a class (and what derives from it) through
// the pool; over-aligned types keep the general heap.
#define KERB_POOLED_ALLOCATION                                                             \
  static void* operator new(std::size_t size) {                                            \
    return ::engine::block_pool::take(size);                                               \
  }                                                                                        \
  static void operator delete(void* block, std::size_t size) noexcept {                    \
    ::engine::block_pool::give(block, size);                                               \
  }                                                                                        \
  static void* operator new(std::size_t size, std::align_val_t align) {                    \
    return ::operator new(size, align);                                                    \
  }                                                                                        \
  static void operator delete(void* block, std::size_t, std::align_val_t align) noexcept { \
    ::operator delete(block, align);                                                       \
  }
