#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/core/RecyclingHeap.h"

using namespace eng;

namespace {

// Every size and alignment gets a block that holds it on its alignment; a block given back is the next one
// taken of its class, so a second round of the same requests takes nothing from the system.
TEST(RecyclingHeapTest, BlocksHoldWhatWasAskedAndComeBackForTheNextRequest) {
  struct Row {
    size_t size, alignment;
  };
  const Row rows[] = {{1, 16}, {16, 16}, {17, 16}, {100, 16}, {4096, 16}, {70000, 16}, {3u << 20, 16}, {40, 64}, {200, 128}};
  auto round = [&] {
    std::vector<void*> blocks;
    for (const Row& r : rows) {
      void* p = heap::take(r.size, r.alignment);
      EXPECT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % r.alignment, 0u) << r.size << " at " << r.alignment;
      EXPECT_GE(heap::capacity(p), r.size);
      EXPECT_GE(heap::roundUp(r.size), r.size);
      std::memset(p, 0xab, r.size);  // all of it is ours
      blocks.push_back(p);
    }
    for (void* p : blocks) heap::give(p);
  };
  round();
  const heap::Stats before = heap::stats();
  round();
  const heap::Stats after = heap::stats();
  // Only large and over-aligned blocks go back to the system and come again from it (all of them under the
  // address sanitizer, which must see every block come and go).
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(after.heapBlocks - before.heapBlocks, std::size(rows));
#else
  EXPECT_EQ(after.heapBlocks - before.heapBlocks, 3u);
#endif
  EXPECT_EQ(after.inUse, before.inUse);
  heap::give(nullptr);  // as free() takes it
}

}  // namespace
