// Memory for scene objects and components: blocks of one size from large chunks, kept on a free list. A level
// load makes and ends them by the thousand, and the general heap spent more on that than the loader did.
// Chunks are never handed back (what is kept is bounded by the most ever alive at once). Under the address
// sanitizer every block comes from the heap, so it still sees a block used after its end.
#pragma once
#include <cstddef>
#include <new>
#include <vector>

namespace eng {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPooledBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPooledBlocks = false;
#else
inline constexpr bool kPooledBlocks = true;
#endif
#else
inline constexpr bool kPooledBlocks = true;
#endif

class BlockPool {
 public:
  BlockPool(size_t blockSize, size_t alignment);
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  void* take() {
    if (!kPooledBlocks) return ::operator new(size_, std::align_val_t(align_));
    if (!free_) grow();
    Free* f = free_;
    free_ = f->next;
    return f;
  }
  void give(void* p) {
    if (!kPooledBlocks) return ::operator delete(p, std::align_val_t(align_));
    Free* f = static_cast<Free*>(p);
    f->next = free_;
    free_ = f;
  }
  size_t blockSize() const { return size_; }

 private:
  struct Free {
    Free* next;
  };
  void grow();
  Free* free_ = nullptr;
  size_t size_, align_;
  size_t chunkBlocks_ = 64;  // doubles up to a limit as the pool grows
};

// Blocks of any size up to kMaxPooledBlock, by classes of 16 bytes; larger ones go to the heap.
constexpr size_t kMaxPooledBlock = 1024;
void* pooledAllocate(size_t size);
void pooledFree(void* p, size_t size) noexcept;

// For the small lists every object holds (its children, its components).
template <class T>
struct PoolAllocator {
  static_assert(alignof(T) <= 16);
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(pooledAllocate(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { pooledFree(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const { return true; }
};
template <class T>
using PooledVector = std::vector<T, PoolAllocator<T>>;

}  // namespace eng
