// A procedure across frames: a C++20 coroutine that waits seconds of game time between its steps.
//   Routine LevelComplete() { co_await waitSeconds(2.f); ...; }
#pragma once
#include <coroutine>
#include <cstddef>
#include <exception>
#include <new>
#include <utility>

#include "platform/core/RecyclingHeap.h"

namespace eng {

class Routine {
 public:
  struct promise_type {
    float wait = 0.f;
    std::exception_ptr error;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
    // Frames come from the recycling heap: a level's routines reuse the blocks the last level's gave back.
    static void* operator new(std::size_t size) {
      if (void* frame = heap::take(size)) return frame;
      throw std::bad_alloc();
    }
    static void operator delete(void* frame) noexcept { heap::give(frame); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle release() { return std::exchange(h_, {}); }
  bool valid() const { return bool(h_); }

 private:
  Handle h_;
};

struct WaitFor {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = seconds; }
  void await_resume() const noexcept {}
};
// co_await waitSeconds(s): resume after s seconds of scaled game time (0: the next frame).
inline WaitFor waitSeconds(float seconds) { return WaitFor{seconds}; }
inline WaitFor nextFrame() { return WaitFor{0.f}; }

}  // namespace eng
