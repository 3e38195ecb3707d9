// Bullet's memory comes from the recycling heap (core/RecyclingHeap), so the world's churn (bodies and shapes
// coming and going, pair caches, contact manifolds, broadphase proxies and tree nodes) stops reaching the
// system heap once play has warmed up, and a reloaded scene builds its new world from the blocks the old one
// gave back.
#pragma once

namespace eng::phys {

// Routes Bullet's allocations here; call before Bullet allocates anything (the first physics world does).
void installBulletMemory();

}  // namespace eng::phys
