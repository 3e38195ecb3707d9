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
  // Only blocks over 1 MiB or over 64-byte alignment go back to the system and come again from it (all of
  // them under the address sanitizer, which must see every block come and go).
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(after.heapBlocks - before.heapBlocks, std::size(rows));
#else
  EXPECT_EQ(after.heapBlocks - before.heapBlocks, 2u);
#endif
  EXPECT_EQ(after.inUse, before.inUse);
  heap::give(nullptr);  // as free() takes it
}

#if !defined(__SANITIZE_ADDRESS__)
// Small blocks come side by side from chunks, lowest address first, and one taken after a give is the one
// given: what a level's thousands of objects and their reload rely on. Scene objects keep to their 64 bytes.
TEST(RecyclingHeapTest, SmallBlocksComeSideBySideAndOverAlignedOnesAreRecycledToo) {
  for (size_t alignment : {size_t(16), size_t(32), size_t(64)}) {
    const size_t size = 300;  // each alignment has lists of its own
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i) blocks.push_back(heap::take(size, alignment));
    const heap::Stats full = heap::stats();
    for (size_t i = 0; i < blocks.size(); ++i) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % alignment, 0u);
      EXPECT_EQ(heap::capacity(blocks[i]), 512u);
    }
    // The most recent of a fresh chunk follow each other at one stride.
    const auto stride = reinterpret_cast<char*>(blocks[7]) - reinterpret_cast<char*>(blocks[6]);
    EXPECT_GT(stride, 0);
    EXPECT_EQ(reinterpret_cast<char*>(blocks[6]) - reinterpret_cast<char*>(blocks[5]), stride);
    void* given = blocks[3];
    heap::give(given);
    EXPECT_EQ(heap::take(size, alignment), given);
    for (void* p : blocks) heap::give(p);
    for (int i = 0; i < 8; ++i) blocks[i] = heap::take(size, alignment);
    EXPECT_EQ(heap::stats().heapBlocks, full.heapBlocks);  // nothing more from the system
    for (void* p : blocks) heap::give(p);
  }
}
#endif

// The lists of objects use the heap through its allocator: growing and shrinking keep their contents.
TEST(RecyclingHeapTest, PooledVectorsHoldTheirElements) {
  PooledVector<int> v;
  for (int i = 0; i < 1000; ++i) v.push_back(i);
  int sum = 0;
  for (int x : v) sum += x;
  EXPECT_EQ(sum, 999 * 1000 / 2);
  v.resize(3);
  v.shrink_to_fit();
  EXPECT_EQ(v, (PooledVector<int>{0, 1, 2}));
  PooledVector<int> w = v;
  EXPECT_EQ(w, v);
}

}  // namespace
