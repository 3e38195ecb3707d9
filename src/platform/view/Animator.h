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

class Animator : public Component, public LoadCheck {
 public:
  static constexpr size_t kHistory = 256;  // triggers remembered, newest last

  std::vector<std::string> states;
  std::string initialState;  // empty: the first state
  std::vector<AnimatorTransition> transitions;

  static void describe(TypeBuilder<Animator>& t);

  // Takes the first listed transition on this trigger from the current state or any state. A trigger with
  // no such transition changes nothing.
  void setTrigger(const std::string& name);
  const std::string& state() const;
  const std::vector<std::string>& triggers() const { return received_; }
  void clearTriggers() { received_.clear(); }

  void checkLoaded(LoadContext& ctx) override;
  // The history has its room from the start, so triggers in play take no memory.
  Animator() { received_.reserve(kHistory); }

 private:
  bool hasState(std::string_view name) const;
  mutable std::string state_;
  mutable bool entered_ = false;  // the initial state was taken
  std::vector<std::string> received_;
};

}  // namespace eng
