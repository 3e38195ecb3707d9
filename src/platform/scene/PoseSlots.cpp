#include "platform/scene/PoseSlots.h"

namespace eng {

namespace {
constexpr uint64_t kAll = ~uint64_t(0);
}  // namespace

PoseSlots* PoseSlots::gInstance = nullptr;

PoseSlots& PoseSlots::make() {
  gInstance = new PoseSlots;
  return *gInstance;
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
}

// The word at the cursor is full (or there is none): the next word with a free slot, by the summary.
PoseSlot* PoseSlots::takeFurther(uint32_t& index) {
  for (;;) {
    for (size_t s = cursor_ / 64; s < summary_.size(); ++s) {
      if (!summary_[s]) continue;
      const size_t w = s * 64 + size_t(__builtin_ctzll(summary_[s]));
      cursor_ = w;
      return take(index);
    }
    cursor_ = free_.size();
    grow();
  }
}

}  // namespace eng
