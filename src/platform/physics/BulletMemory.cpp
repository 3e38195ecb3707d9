#include "platform/physics/BulletMemory.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include <LinearMath/btAlignedAllocator.h>

namespace eng::phys {

namespace {

// Each block starts with a 16-byte header naming its class, so Bullet's memory stays 16-byte aligned.
constexpr size_t kHeader = 16;
constexpr int kClasses = 17;  // 16 bytes << class: 16 B to 1 MiB
constexpr uint32_t kLarge = 0xffffffffu;

struct Header {
  uint32_t cls;
  uint32_t pad;
  void* raw;  // a large or over-aligned block: what the heap returned
};
static_assert(sizeof(Header) <= kHeader);

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex lock;
  FreeBlock* free[kClasses] = {};
  BulletMemoryStats stats;
};

Pool& pool() {
  static Pool* p = new Pool;  // never destroyed: Bullet may free blocks during static teardown
  return *p;
}

int classOf(size_t size) {
  int c = 0;
  while ((size_t(16) << c) < size) ++c;
  return c;
}

void* allocate(size_t size, int alignment) {
  Pool& p = pool();
  const size_t align = alignment > 0 ? size_t(alignment) : 16;
  std::lock_guard<std::mutex> guard(p.lock);
  ++p.stats.inUse;
  const int c = classOf(size);
  if (c >= kClasses || align > kHeader) {
    const size_t a = align > kHeader ? align : kHeader;
    void* raw = std::aligned_alloc(a, ((a + size + a - 1) / a) * a);
    if (!raw) return nullptr;
    ++p.stats.heapBlocks;
    p.stats.heapBytes += a + size;
    auto* user = static_cast<char*>(raw) + a;
    auto* h = reinterpret_cast<Header*>(user - kHeader);
    h->cls = kLarge;
    h->raw = raw;
    return user;
  }
  if (FreeBlock* b = p.free[c]) {
    p.free[c] = b->next;
    return b;
  }
  const size_t bytes = kHeader + (size_t(16) << c);
  auto* raw = static_cast<char*>(std::malloc(bytes));
  if (!raw) return nullptr;
  ++p.stats.heapBlocks;
  p.stats.heapBytes += bytes;
  reinterpret_cast<Header*>(raw)->cls = uint32_t(c);
  return raw + kHeader;
}

void release(void* block) {
  if (!block) return;
  Pool& p = pool();
  auto* h = reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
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

}  // namespace

void installBulletMemory() {
  static const bool installed = [] {
    btAlignedAllocSetCustomAligned(allocate, release);
    return true;
  }();
  (void)installed;
}

BulletMemoryStats bulletMemoryStats() {
  Pool& p = pool();
  std::lock_guard<std::mutex> guard(p.lock);
  return p.stats;
}

}  // namespace eng::phys
