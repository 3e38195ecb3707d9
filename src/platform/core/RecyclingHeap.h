// The one small-block allocator: size-class free lists that take blocks from the system only when they hold
// none of the size asked for, and keep what comes back for the next request, so steady play and a level
// reload stop reaching the system heap once they have warmed up. Scene objects, components and their lists,
// routine frames, and the libraries that churn blocks during play (Bullet, SQLite) all use it. Blocks are
// never handed back to the system; 16-byte aligned (or as asked; up to 64 bytes pooled). For one thread, the
// game's. Under the address sanitizer every block comes from the system and goes back to it, so it still
// sees a block used after its end.
#pragma once
#include <cstddef>
#include <new>
#include <vector>

namespace eng::heap {

void* take(size_t size, size_t alignment = 16);
void give(void* block);
// What a block can hold (at least the size it was taken for).
size_t capacity(const void* block);
// The capacity a request of `size` gets.
size_t roundUp(size_t size);

struct Stats {
  size_t heapBlocks = 0;  // blocks taken from the system so far
  size_t heapBytes = 0;
  size_t inUse = 0;       // blocks handed out now
  size_t takes = 0;       // blocks handed out so far, recycled ones included
};
Stats stats();

// For the small lists every object holds (its children, its components).
template <class T>
struct Allocator {
  static_assert(alignof(T) <= 16);
  using value_type = T;
  Allocator() = default;
  template <class U>
  Allocator(const Allocator<U>&) {}
  T* allocate(size_t n) {
    if (void* p = take(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) noexcept { give(p); }
  template <class U>
  bool operator==(const Allocator<U>&) const { return true; }
};

}  // namespace eng::heap

namespace eng {
template <class T>
using PooledVector = std::vector<T, heap::Allocator<T>>;
}  // namespace eng
