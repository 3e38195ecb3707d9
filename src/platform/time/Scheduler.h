// Delayed and repeating calls of a component's own operations by name, and routines. Times are scaled game time.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/time/Routine.h"

namespace eng {

class Component;
struct OperationDesc;
class Engine;

class Scheduler {
 public:
  explicit Scheduler(Engine& engine) : engine_(&engine) {
    routines_.reserve(32);
    reserve(64);
  }
  ~Scheduler();

  void invoke(Component& owner, std::string_view operation, float delay);
  void invokeRepeating(Component& owner, std::string_view operation, float firstDelay, float interval);
  // Cancelling from inside the call works; the current call completes.
  void cancel(const Component& owner, std::string_view operation);
  void cancelAll(const Component& owner);
  bool isInvoking(const Component& owner, std::string_view operation) const;

  // An engine-side delayed action tied to an owner (ends with it when the owner is set).
  void after(float delay, std::function<void()> action, Handled* owner = nullptr);

  // Runs the routine's first step now; later steps when their waits pass.
  void start(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);

  // Room for this many more pending calls, so asking for them mid-play allocates nothing.
  void reserve(size_t calls) {
    calls_.reserve(calls_.size() + calls);
    dueScratch_.reserve(calls_.capacity() + routines_.capacity());  // all of them due in one pass
  }

  // Advances to `now` (scaled seconds), running what is due in due order.
  void run(double now);
  double now() const { return now_; }
  void clear();
  size_t pendingCalls() const { return calls_.size(); }
  size_t runningRoutines() const { return routines_.size(); }

 private:
  struct Call;
  void addCall(Component& owner, std::string_view operation, double due, float interval, bool repeating);
  static bool names(const Call& c, std::string_view operation);
  struct Call {
    Ref<Handled> owner;
    bool hasOwner = false;
    std::string operation;  // left empty when the operation was found at once (desc)
    const OperationDesc* desc = nullptr;
    std::function<void()> action;
    double due = 0;
    float interval = 0;
    bool repeating = false;
    bool cancelled = false;
    uint64_t seq = 0;
  };
  struct Running {
    Ref<Component> owner;
    Routine::Handle h;
    double due = 0;
    uint64_t seq = 0;
  };
  // What is due in one pass, in due order.
  struct Due {
    double due;
    uint64_t seq;
    bool routine;
  };
  void resume(Running& r);
  double askedAt() const;

  Engine* engine_;
  double now_ = 0;
  uint64_t seq_ = 0;
  std::vector<Call> calls_;
  std::vector<Running> routines_;
  std::vector<Due> dueScratch_;
};

}  // namespace eng
