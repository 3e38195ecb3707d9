// Bullet's memory: every block it asks for comes from size-class free lists of our own and goes back to them,
// so the world's churn (bodies and shapes coming and going, pair caches, contact manifolds, broadphase
// proxies and tree nodes) stops reaching the heap once play has warmed up, and a reloaded scene builds its new
// world from the blocks the old one gave back. Blocks are never handed back to the system.
#pragma once
#include <cstddef>

namespace eng::phys {

// Routes Bullet's allocations here; call before Bullet allocates anything (the first physics world does).
void installBulletMemory();

struct BulletMemoryStats {
  size_t heapBlocks = 0;  // blocks taken from the heap so far
  size_t heapBytes = 0;
  size_t inUse = 0;       // blocks Bullet holds now
};
BulletMemoryStats bulletMemoryStats();

}  // namespace eng::phys
