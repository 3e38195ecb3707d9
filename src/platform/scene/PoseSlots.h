// The part of a placement that a position tween writes every frame, kept densely outside the scene objects:
// objects sit hundreds of bytes apart, so writing a position into each one costs a cache line per object,
// while here four placements share one. Slots never move (they come in fixed chunks, kept for the process),
// a freed one is reused, and the lowest free slot is handed out first, so objects made in a row get
// neighbouring slots and a pass over their tweens walks memory in order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace eng {

enum PoseFlag : uint8_t {
  kPoseWorldValid = 1 << 0,  // the world pose worked out from it is current (a write must invalidate it)
  kPoseDestroyed = 1 << 1,   // its object is marked for destruction
  kPoseHasParent = 1 << 2,   // its object has a parent (else its world position is its local one)
};

struct alignas(16) PoseSlot {
  Vec3 pos{0.f};  // the local position
  uint8_t flags = 0;
};
static_assert(sizeof(PoseSlot) == 16);

class PoseSlots {
 public:
  // The process's slots; made once and never destroyed (an object may be freed by a static's destructor).
  static PoseSlots& instance();

  // A cleared slot: the lowest free one.
  PoseSlot* take(uint32_t& index);
  void give(uint32_t index);
  size_t liveCount() const { return live_; }

 private:
  static constexpr size_t kChunkShift = 10, kChunkSlots = size_t(1) << kChunkShift;
  PoseSlot* slot(uint32_t index) { return chunks_[index >> kChunkShift] + (index & (kChunkSlots - 1)); }
  void grow();

  std::vector<PoseSlot*> chunks_;
  std::vector<uint64_t> free_;     // a bit per slot, set while it is free
  std::vector<uint64_t> summary_;  // a bit per word of free_, set while that word has a free slot
  size_t firstSummary_ = 0;        // no summary word below this one has a free slot
  size_t live_ = 0;
};

}  // namespace eng
