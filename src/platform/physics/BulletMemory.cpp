/*
 * Plugs the recycling heap into Bullet's aligned allocation hooks, once per process.
 */
#include "platform/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include "platform/core/RecyclingHeap.h"

namespace eng::phys {

namespace {
// A zero or negative alignment falls back to 16 bytes.
void* allocate(size_t size, int alignment) { return heap::take(size, alignment > 0 ? size_t(alignment) : 16); }
void release(void* block) { heap::give(block); }
}  // namespace

void installBulletMemory() {
  static const bool installed = [] {
    btAlignedAllocSetCustomAligned(allocate, release);
    return true;
  }();
  (void)installed;
}

}  // namespace eng::phys
