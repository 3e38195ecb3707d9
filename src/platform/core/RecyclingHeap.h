// Memory for the libraries that churn blocks during play (Bullet, SQLite): size-class free lists that take
// blocks from the heap only when they hold none of the size asked for, and keep what comes back for the next
// request, so steady play stops reaching the system heap once it has warmed up. Blocks are never handed back
// to the system; 16-byte aligned (or as asked). Thread-safe.
#pragma once
#include <cstddef>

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

}  // namespace eng::heap
