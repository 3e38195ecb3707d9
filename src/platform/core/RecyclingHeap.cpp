#include "platform/core/RecyclingHeap.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace eng::heap {

namespace {

// Each block starts with a 16-byte header naming its class.
constexpr size_t kHeader = 16;
constexpr int kClasses = 17;  // 16 bytes << class: 16 B to 1 MiB
constexpr uint32_t kLarge = 0xffffffffu;

struct alignas(16) Header {  // 16 bytes on 32-bit targets (the browser build) too
  uint32_t cls;
  uint32_t pad;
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
  std::mutex lock;
  FreeBlock* free[kClasses] = {};
  Stats stats;
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: libraries may give blocks back during static teardown
  return *p;
}

int classOf(size_t size) {
  int c = 0;
  while (c < kClasses && (size_t(16) << c) < size) ++c;
  return c;
}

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
  std::lock_guard<std::mutex> guard(p.lock);
  ++p.stats.takes;
  const int c = classOf(size);
  if (c >= kClasses || alignment > kHeader || !kRecycle) {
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
  if (FreeBlock* b = p.free[c]) {
    p.free[c] = b->next;
    return b;
  }
  const size_t bytes = kHeader + (size_t(16) << c);
  // Aligned explicitly: the browser's malloc promises only 8 bytes, and Bullet asks for 16.
  auto* raw = static_cast<char*>(std::aligned_alloc(16, bytes));
  if (!raw) {
    --p.stats.inUse;
    return nullptr;
  }
  ++p.stats.heapBlocks;
  p.stats.heapBytes += bytes;
  reinterpret_cast<Header*>(raw)->cls = uint32_t(c);
  return raw + kHeader;
}

void give(void* block) {
  if (!block) return;
  Pool& p = pool();
  const Header* h = headerOf(block);
  std::lock_guard<std::mutex> guard(p.lock);
  --p.stats.inUse;
  if (h->cls == kLarge) {
    std::free(h->raw);
    return;
  }
  auto* b = static_cast<FreeBlock*>(block);
  b->next = p.free[h->cls];
  p.free[h->cls] = b;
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
  std::lock_guard<std::mutex> guard(p.lock);
  return p.stats;
}

}  // namespace eng::heap
