#include "platform/scene/PoseSlots.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define POSE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POSE_ASAN 1
#endif
#endif
#ifdef POSE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace eng {

namespace {
// Under the address sanitizer a free slot is poisoned, so a write through a stale slot is still caught.
void poison(PoseSlot* p, size_t n) {
#ifdef POSE_ASAN
  ASAN_POISON_MEMORY_REGION(p, n * sizeof(PoseSlot));
#else
  (void)p;
  (void)n;
#endif
}
void unpoison(PoseSlot* p) {
#ifdef POSE_ASAN
  ASAN_UNPOISON_MEMORY_REGION(p, sizeof(PoseSlot));
#else
  (void)p;
#endif
}
constexpr uint64_t kAll = ~uint64_t(0);
}  // namespace

PoseSlots& PoseSlots::instance() {
  static PoseSlots* slots = new PoseSlots;
  return *slots;
}

void PoseSlots::grow() {
  // Kept for the life of the process, like the object pools.
  auto* chunk = static_cast<PoseSlot*>(::operator new(kChunkSlots * sizeof(PoseSlot), std::align_val_t(64)));
  poison(chunk, kChunkSlots);
  chunks_.push_back(chunk);
  const size_t firstWord = free_.size();
  free_.resize(firstWord + kChunkSlots / 64, kAll);
  summary_.resize((free_.size() + 63) / 64, 0);
  for (size_t w = firstWord; w < free_.size(); ++w) summary_[w / 64] |= uint64_t(1) << (w % 64);
  if (firstWord / 64 < firstSummary_) firstSummary_ = firstWord / 64;
}

PoseSlot* PoseSlots::take(uint32_t& index) {
  for (;;) {
    for (size_t s = firstSummary_; s < summary_.size(); ++s) {
      if (!summary_[s]) continue;
      firstSummary_ = s;
      const size_t w = s * 64 + size_t(__builtin_ctzll(summary_[s]));
      const size_t b = size_t(__builtin_ctzll(free_[w]));
      free_[w] &= free_[w] - 1;
      if (!free_[w]) summary_[s] &= ~(uint64_t(1) << (w % 64));
      index = static_cast<uint32_t>(w * 64 + b);
      PoseSlot* p = slot(index);
      unpoison(p);
      ++live_;
      return new (p) PoseSlot{};
    }
    firstSummary_ = summary_.size();
    grow();
  }
}

void PoseSlots::give(uint32_t index) {
  const size_t w = index / 64;
  free_[w] |= uint64_t(1) << (index % 64);
  summary_[w / 64] |= uint64_t(1) << (w % 64);
  if (w / 64 < firstSummary_) firstSummary_ = w / 64;
  poison(slot(index), 1);
  --live_;
}

}  // namespace eng
