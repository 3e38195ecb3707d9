// A character's animation state machine, driven only by named triggers. Scene data lists the states and the
// transitions (from a state or from any, on a trigger, to a state); the renderer shows the current state.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/LoadCheck.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

struct AnimatorTransition {
  std::string from;  // a state, or "*" / empty for any state
  std::string trigger;
  std::string to;

  static void describe(RecordBuilder<AnimatorTransition>& r);
};

// A pose that ends by itself: after `seconds` in `state` the animator goes on to `to`, or back to the state it
// came from when `to` is empty (a bite in the middle of a run returns to the run).
struct AnimatorTimedState {
  std::string state;
  float seconds = 1.f;
  std::string to;

  static void describe(RecordBuilder<AnimatorTimedState>& r);
};

class Animator : public Component, public LoadCheck {
 public:
  static constexpr size_t kHistory = 256;  // triggers remembered, newest last

  std::vector<std::string> states;
  std::string initialState;  // empty: the first state
  std::vector<AnimatorTransition> transitions;
  std::vector<AnimatorTimedState> timedStates;

  static void describe(TypeBuilder<Animator>& t);

  // Takes the first listed transition on this trigger from the current state or any state. A trigger with
  // no such transition changes nothing.
  void setTrigger(const std::string& name);
  // The current state at this game time (a timed state that has run its time has already been left).
  const std::string& state() const;
  // Game time at which the current state was entered (0 for the initial state).
  double enteredAt() const;
  // The state left for the current one (the initial state until a change).
  const std::string& previous() const {
    state();
    return previous_;
  }
  const std::vector<std::string>& triggers() const { return received_; }
  void clearTriggers() { received_.clear(); }

  void checkLoaded(LoadContext& ctx) override;
  // The history has its room from the start, so triggers in play take no memory.
  Animator() { received_.reserve(kHistory); }

 private:
  bool hasState(std::string_view name) const;
  void enter(const std::string& next, double at) const;
  mutable std::string state_, previous_;
  mutable double enteredAt_ = 0.0;
  mutable bool entered_ = false;  // the initial state was taken
  std::vector<std::string> received_;
};

}  // namespace eng
