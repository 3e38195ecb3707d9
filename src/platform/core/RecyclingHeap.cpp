#include "platform/core/RecyclingHeap.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cassert>
#include <thread>

namespace eng::heap {

namespace {

// Each block has a 16-byte header just before it naming its class and alignment.
constexpr size_t kHeader = 16;
constexpr int kClasses = 17;  // 16 bytes << class: 16 B to 1 MiB
constexpr int kAligns = 3;    // blocks on 16, 32 or 64 bytes (a scene object keeps to a cache line)
constexpr uint32_t kLarge = 0xffffffffu;
// Blocks of up to 1 KiB come in chunks (64 blocks at first, doubling up to 512 KiB a chunk): a level's
// thousands of objects and components then sit side by side, as they are built and walked.
constexpr int kChunkedClasses = 7;
constexpr size_t kMaxChunkBytes = 512u << 10;

struct alignas(16) Header {  // 16 bytes on 32-bit targets (the browser build) too
  uint32_t cls;
  uint32_t align;  // a pooled block's alignment class
  union {
    void* raw;    // a large or over-aligned block: what the system returned
    size_t size;  // unused for pooled blocks
  };
};
struct LargeHeader {  // just before a large block's header: its capacity
  size_t capacity;
};
static_assert(sizeof(Header) == kHeader);

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
#ifndef NDEBUG
  std::thread::id owner = std::this_thread::get_id();
#endif
  FreeBlock* free[kAligns][kClasses] = {};
  uint32_t chunkBlocks[kAligns][kClasses] = {};  // how many blocks the next chunk of a small class holds
  Stats stats;
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: libraries may give blocks back during static teardown
  return *p;
}

// One thread uses the heap: the game's (SQLite and Bullet are called from it alone, and the browser has one).
// A lock cost a fifth of a level reload; debug builds check the promise instead.
struct Guard {
  explicit Guard([[maybe_unused]] Pool& p) { assert(p.owner == std::this_thread::get_id()); }
};

int classOf(size_t size) { return size <= 16 ? 0 : int(std::bit_width(size - 1)) - 4; }
int alignClassOf(size_t alignment) { return alignment <= 16 ? 0 : alignment <= 32 ? 1 : alignment <= 64 ? 2 : kAligns; }

const Header* headerOf(const void* block) { return reinterpret_cast<const Header*>(static_cast<const char*>(block) - kHeader); }

// Under the address sanitizer no block is reused (each goes back to the system), so it still sees one used
// after it was given back.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycle = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif
#else
constexpr bool kRecycle = true;
#endif

}  // namespace

void* take(size_t size, size_t alignment) {
  Pool& p = pool();
  if (alignment < 16) alignment = 16;
  Guard guard(p);
  ++p.stats.takes;
  const int c = classOf(size);
  const int a = alignClassOf(alignment);
  if (c >= kClasses || a >= kAligns || !kRecycle) {
    // Room in front for the header and the capacity, then the block on its alignment.
    const size_t front = ((kHeader + sizeof(LargeHeader) + alignment - 1) / alignment) * alignment;
    const size_t bytes = ((front + size + alignment - 1) / alignment) * alignment;
    void* raw = std::aligned_alloc(alignment, bytes);
    if (!raw) return nullptr;
    ++p.stats.heapBlocks;
    ++p.stats.inUse;
    p.stats.heapBytes += bytes;
    char* user = static_cast<char*>(raw) + front;
    auto* h = reinterpret_cast<Header*>(user - kHeader);
    h->cls = kLarge;
    h->raw = raw;
    reinterpret_cast<LargeHeader*>(user - kHeader - sizeof(LargeHeader))->capacity = bytes - front;
    return user;
  }
  ++p.stats.inUse;
  if (FreeBlock* b = p.free[a][c]) {
    p.free[a][c] = b->next;
    return b;
  }
  // Each block's header in front of it, the block on its alignment (16 bytes of front hold the header; more
  // keep 32 or 64).
  const size_t front = size_t(16) << a;
  const size_t stride = front + (size_t(16) << c);
  size_t count = 1;
  if (c < kChunkedClasses) {
    uint32_t& next = p.chunkBlocks[a][c];
    if (next == 0) next = 64;
    count = next;
    if (stride * next * 2 <= kMaxChunkBytes) next *= 2;
  }
  // Aligned explicitly: the browser's malloc promises only 8 bytes, and Bullet asks for 16.
  auto* raw = static_cast<char*>(std::aligned_alloc(front, stride * count));
  if (!raw) {
    --p.stats.inUse;
    return nullptr;
  }
  ++p.stats.heapBlocks;
  p.stats.heapBytes += stride * count;
  // Linked so that the lowest address is taken first; the first block is this request's.
  for (size_t i = count; i-- > 0;) {
    char* user = raw + i * stride + front;
    auto* h = reinterpret_cast<Header*>(user - kHeader);
    h->cls = uint32_t(c);
    h->align = uint32_t(a);
    if (i == 0) return user;
    auto* b = reinterpret_cast<FreeBlock*>(user);
    b->next = p.free[a][c];
    p.free[a][c] = b;
  }
  return nullptr;  // not reached
}

void give(void* block) {
  if (!block) return;
  Pool& p = pool();
  const Header* h = headerOf(block);
  Guard guard(p);
  --p.stats.inUse;
  if (h->cls == kLarge) {
    std::free(h->raw);
    return;
  }
  auto* b = static_cast<FreeBlock*>(block);
  b->next = p.free[h->align][h->cls];
  p.free[h->align][h->cls] = b;
}

size_t capacity(const void* block) {
  if (!block) return 0;
  const Header* h = headerOf(block);
  if (h->cls == kLarge)
    return reinterpret_cast<const LargeHeader*>(static_cast<const char*>(block) - kHeader - sizeof(LargeHeader))->capacity;
  return size_t(16) << h->cls;
}

size_t roundUp(size_t size) {
  const int c = classOf(size);
  return c < kClasses ? size_t(16) << c : size;
}

Stats stats() {
  Pool& p = pool();
  Guard guard(p);
  return p.stats;
}

}  // namespace eng::heap
