#include "platform/scene/BlockPool.h"

#include <cstdlib>

namespace eng {

BlockPool::BlockPool(size_t blockSize, size_t alignment)
    : size_((blockSize + alignment - 1) / alignment * alignment), align_(alignment) {
  if (size_ < sizeof(Free)) size_ = sizeof(Free);
}

void BlockPool::grow() {
  // Kept for the life of the process on purpose (see the header), so a plain aligned allocation.
  char* chunk = static_cast<char*>(::operator new(size_ * chunkBlocks_, std::align_val_t(align_)));
  // Linked so that the lowest address is taken first.
  for (size_t i = chunkBlocks_; i-- > 0;) give(chunk + i * size_);
  if (chunkBlocks_ < 4096) chunkBlocks_ *= 2;
}

namespace {
constexpr size_t kClass = 16;
// Zero before anything runs, so asking needs no guard; each pool is made once and never destroyed, since a
// block may be given back by a static's destructor at exit.
BlockPool* gClassPools[kMaxPooledBlock / kClass] = {};
BlockPool* classPool(size_t size) {
  const size_t k = (size + kClass - 1) / kClass - 1;
  BlockPool*& pool = gClassPools[k];
  if (!pool) pool = new BlockPool((k + 1) * kClass, kClass);
  return pool;
}
}  // namespace

void* pooledAllocate(size_t size) {
  if (!kPooledBlocks || size == 0 || size > kMaxPooledBlock) return ::operator new(size);
  return classPool(size)->take();
}

void pooledFree(void* p, size_t size) noexcept {
  if (!p) return;
  if (!kPooledBlocks || size == 0 || size > kMaxPooledBlock) {
    ::operator delete(p);
    return;
  }
  classPool(size)->give(p);
}

}  // namespace eng
