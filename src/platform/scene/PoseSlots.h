// The part of a placement that a position tween writes every frame, kept densely outside the scene objects:
// objects sit hundreds of bytes apart, so writing a position into each one costs a cache line per object,
// while here four placements share one. Slots never move (they come in fixed chunks, kept for the process),
// a freed one is reused, and the lowest free slot is handed out first, so objects made in a row get
// neighbouring slots and a pass over their tweens walks memory in order.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/core/Math.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENG_POSE_SLOTS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENG_POSE_SLOTS_ASAN 1
#endif
#endif
#ifdef ENG_POSE_SLOTS_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace eng {

struct alignas(16) PoseSlot {
  Vec3 pos{0.f};  // the local position
};
static_assert(sizeof(PoseSlot) == 16);

class PoseSlots {
 public:
  // The process's slots; made at first use and never destroyed (an object may be freed by a static's
  // destructor).
  static PoseSlots& instance() { return gInstance ? *gInstance : make(); }

  // A cleared slot: the lowest free one.
  PoseSlot* take(uint32_t& index) {
    // No word below cursor_ has a free slot; the one at it mostly has.
    if (cursor_ < free_.size() && free_[cursor_]) {
      uint64_t& word = free_[cursor_];
      index = static_cast<uint32_t>(cursor_ * 64 + size_t(__builtin_ctzll(word)));
      word &= word - 1;
      if (!word) summary_[cursor_ / 64] &= ~(uint64_t(1) << (cursor_ % 64));
      return taken(index);
    }
    return takeFurther(index);
  }
  void give(uint32_t index) {
    const size_t w = index / 64;
    free_[w] |= uint64_t(1) << (index % 64);
    summary_[w / 64] |= uint64_t(1) << (w % 64);
    if (w < cursor_) cursor_ = w;
    --live_;
    poison(slot(index), 1);
  }
  size_t liveCount() const { return live_; }

 private:
  static constexpr size_t kChunkShift = 10, kChunkSlots = size_t(1) << kChunkShift;
  static PoseSlots& make();
  PoseSlot* slot(uint32_t index) { return chunks_[index >> kChunkShift] + (index & (kChunkSlots - 1)); }
  PoseSlot* taken(uint32_t index) {
    PoseSlot* p = slot(index);
    unpoison(p);
    ++live_;
    return new (p) PoseSlot{};
  }
  PoseSlot* takeFurther(uint32_t& index);
  void grow();
  // Under the address sanitizer a free slot is poisoned, so a use through a stale slot is still caught.
  static void poison([[maybe_unused]] PoseSlot* p, [[maybe_unused]] size_t n) {
#ifdef ENG_POSE_SLOTS_ASAN
    ASAN_POISON_MEMORY_REGION(p, n * sizeof(PoseSlot));
#endif
  }
  static void unpoison([[maybe_unused]] PoseSlot* p) {
#ifdef ENG_POSE_SLOTS_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, sizeof(PoseSlot));
#endif
  }

  static PoseSlots* gInstance;
  std::vector<PoseSlot*> chunks_;
  std::vector<uint64_t> free_;     // a bit per slot, set while it is free
  std::vector<uint64_t> summary_;  // a bit per word of free_, set while that word has a free slot
  size_t cursor_ = 0;              // the lowest word of free_ that may have a free slot
  size_t live_ = 0;
};

}  // namespace eng
