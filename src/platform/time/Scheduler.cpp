#include "platform/time/Scheduler.h"

#include <algorithm>

#include "platform/core/Scratch.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/FaultBoundary.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

Scheduler::~Scheduler() { clear(); }

// The frame's game time is set before its fixed steps run, so a delay asked for anywhere in the frame (a step,
// a trigger, a start, a frame hook, a call) counts from the frame it was asked in, not from the last pass.
double Scheduler::askedAt() const { return engine_->time().gameTime; }

void Scheduler::invoke(Component& owner, std::string_view operation, float delay) {
  addCall(owner, operation, askedAt() + std::max(0.f, delay), 0.f, false);
}

void Scheduler::invokeRepeating(Component& owner, std::string_view operation, float firstDelay, float interval) {
  addCall(owner, operation, askedAt() + std::max(0.f, firstDelay), interval, true);
}

// A component's type never changes, so its operation is looked up once, here, and the call keeps no copy of
// its name (a delayed call asked in play takes no memory).
void Scheduler::addCall(Component& owner, std::string_view operation, double due, float interval, bool repeating) {
  Call c;
  c.owner = Ref<Handled>(&owner);
  c.hasOwner = true;
  c.desc = owner.hasType() ? owner.type().findOperation(operation) : nullptr;
  if (!c.desc) c.operation = std::string(operation);
  c.due = due;
  c.interval = interval;
  c.repeating = repeating;
  c.seq = seq_++;
  calls_.push_back(std::move(c));
}

bool Scheduler::names(const Call& c, std::string_view operation) {
  return c.desc ? c.desc->name == operation : c.operation == operation;
}

void Scheduler::after(float delay, std::function<void()> action, Handled* owner) {
  calls_.push_back({Ref<Handled>(owner), owner != nullptr, {}, nullptr, std::move(action), askedAt() + std::max(0.f, delay), 0.f, false, false, seq_++});
}

void Scheduler::cancel(const Component& owner, std::string_view operation) {
  for (auto& c : calls_)
    if (c.hasOwner && c.owner.id() == owner.handleId() && names(c, operation) && !c.action) c.cancelled = true;
}

void Scheduler::cancelAll(const Component& owner) {
  for (auto& c : calls_)
    if (c.hasOwner && c.owner.id() == owner.handleId() && !c.action) c.cancelled = true;
}

bool Scheduler::isInvoking(const Component& owner, std::string_view operation) const {
  for (auto& c : calls_)
    if (!c.cancelled && c.hasOwner && c.owner.id() == owner.handleId() && names(c, operation) && !c.action) return true;
  return false;
}

void Scheduler::start(Component& owner, Routine routine) {
  Routine::Handle h = routine.release();
  if (!h) return;
  routines_.push_back({Ref<Component>(&owner), h, askedAt(), seq_++});
  uint64_t seq = routines_.back().seq;
  auto it = std::find_if(routines_.begin(), routines_.end(), [&](const Running& r) { return r.seq == seq; });
  resume(*it);
}

void Scheduler::stopRoutines(const Component& owner) {
  for (auto& r : routines_)
    if (r.owner.id() == owner.handleId() && r.h) {
      r.h.destroy();
      r.h = {};
    }
}

void Scheduler::resume(Running& r) {
  Routine::Handle h = r.h;
  uint64_t seq = r.seq;
  Component* owner = r.owner.get();
  h.resume();  // may add routines: `r` is not used after this
  auto it = std::find_if(routines_.begin(), routines_.end(), [&](const Running& x) { return x.seq == seq; });
  if (it == routines_.end() || !it->h) return;  // stopped from inside
  if (h.promise().error) {
    try {
      std::rethrow_exception(h.promise().error);
    } catch (const std::exception& e) {
      reportFault(engine_->log(), it->owner.get() ? owner : nullptr, "routine", e.what());
    } catch (...) {
      reportFault(engine_->log(), it->owner.get() ? owner : nullptr, "routine", "unknown failure");
    }
    h.destroy();
    it->h = {};
    return;
  }
  if (h.done()) {
    h.destroy();
    it->h = {};
    return;
  }
  it->due = askedAt() + std::max(0.f, h.promise().wait);
}

void Scheduler::run(double now) {
  // Frame times are float sums: a hair of slack so 100 frames of 0.02 s reach a 2 s delay.
  now_ = now;
  const double reach = now + 1e-6;
  // What is due now, in due order; what these calls schedule waits for the next pass.
  Scratch<Due> dueList(dueScratch_);
  std::vector<Due>& due = *dueList;
  for (auto& c : calls_)
    if (!c.cancelled && c.due <= reach) due.push_back({c.due, c.seq, false});
  for (auto& r : routines_)
    if (r.h && r.due <= reach) due.push_back({r.due, r.seq, true});
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });

  for (const Due& d : due) {
    if (d.routine) {
      auto it = std::find_if(routines_.begin(), routines_.end(), [&](const Running& r) { return r.seq == d.seq; });
      if (it == routines_.end() || !it->h) continue;
      if (!it->owner) {  // the owner is gone: the routine ends with it
        it->h.destroy();
        it->h = {};
        continue;
      }
      resume(*it);
      continue;
    }
    auto it = std::find_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.seq == d.seq; });
    if (it == calls_.end() || it->cancelled) continue;
    if (it->hasOwner && !it->owner) {
      it->cancelled = true;
      continue;
    }
    if (it->repeating) it->due += std::max(it->interval, 1e-4f);
    else it->cancelled = true;  // done once it has run
    if (it->action) {
      // Out of the list, which the call may grow; a call that runs once has no further use for it.
      std::function<void()> action = it->repeating ? it->action : std::move(it->action);
      action();
      continue;
    }
    auto* comp = static_cast<Component*>(it->owner.get());
    const OperationDesc* desc = it->desc ? it->desc : comp->type().findOperation(it->operation);
    if (!desc || desc->arg != ArgKind::None) continue;  // a name the component lacks does nothing
    guarded(engine_->log(), comp, desc->name.c_str(), [&] { desc->call(*comp, Arg{}); });
  }
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.cancelled; }), calls_.end());
  // Routines whose owner has gone end now, even while they wait.
  for (auto& r : routines_)
    if (r.h && !r.owner) {
      r.h.destroy();
      r.h = {};
    }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const Running& r) { return !r.h; }), routines_.end());
}

void Scheduler::clear() {
  calls_.clear();
  for (auto& r : routines_)
    if (r.h) r.h.destroy();
  routines_.clear();
}

}  // namespace eng
