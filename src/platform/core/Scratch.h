// A list reused from frame to frame for work that needs one only for a moment: taken from its home for
// one use and handed back with what it grew, so the frame path allocates nothing once lists have grown.
// A nested use (a hook that ends up in the same function) finds the home empty and works on its own.
#pragma once
#include <utility>
#include <vector>

namespace eng {

template <class T>
class Scratch {
 public:
  explicit Scratch(std::vector<T>& home) : home_(home) {
    list_.swap(home_);
    list_.clear();
  }
  ~Scratch() {
    list_.clear();
    if (list_.capacity() > home_.capacity()) home_.swap(list_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::vector<T>& operator*() { return list_; }
  std::vector<T>* operator->() { return &list_; }

 private:
  std::vector<T>& home_;
  std::vector<T> list_;
};

}  // namespace eng
