// Handlers that scene bindings and game code attach to a UI control. Each call is guarded, so a fault in one
// handler ends that handler only; the others still run.
#pragma once
#include <functional>
#include <vector>

#include "platform/scene/FaultBoundary.h"

namespace eng {

template <class... A>
class HandlerList {
 public:
  using Fn = std::function<void(A...)>;
  // Controls are made with their scene and get their handlers when they first come into play: room for the
  // usual one or two is there from the start.
  HandlerList() { fns_.reserve(2); }

  void add(Fn fn) {
    if (fn) fns_.push_back(std::move(fn));
  }
  void clear() { fns_.clear(); }
  size_t size() const { return fns_.size(); }

  // Handlers added while firing wait for the next event; each is copied before its call so a handler may
  // add or clear handlers safely.
  void fire(DiagLog& log, const Component* owner, const char* entry, A... args) const {
    const size_t n = fns_.size();
    for (size_t i = 0; i < n && i < fns_.size(); ++i) {
      Fn fn = fns_[i];
      guarded(log, owner, entry, [&] { fn(args...); });
    }
  }

 private:
  std::vector<Fn> fns_;
};

}  // namespace eng
