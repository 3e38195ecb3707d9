#include "platform/view/Animator.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/scene/SceneObject.h"

namespace eng {

namespace {
bool fromAny(const std::string& from) { return from.empty() || from == "*"; }
}  // namespace

void AnimatorTransition::describe(RecordBuilder<AnimatorTransition>& r) {
  r.field("from", &AnimatorTransition::from).field("trigger", &AnimatorTransition::trigger).field("to", &AnimatorTransition::to);
}

void Animator::describe(TypeBuilder<Animator>& t) {
  t.setting("states", &Animator::states)
      .setting("initialState", &Animator::initialState)
      .setting("transitions", &Animator::transitions);
  t.op("SetTrigger", &Animator::setTrigger);
}

const std::string& Animator::state() const {
  if (!entered_) {
    entered_ = true;
    state_ = !initialState.empty() ? initialState : states.empty() ? std::string() : states.front();
  }
  return state_;
}

bool Animator::hasState(std::string_view name) const { return std::find(states.begin(), states.end(), name) != states.end(); }

void Animator::setTrigger(const std::string& name) {
  if (received_.size() >= kHistory) received_.erase(received_.begin());
  received_.push_back(name);
  const std::string& current = state();
  for (auto& tr : transitions)
    if (tr.trigger == name && (fromAny(tr.from) || tr.from == current)) {
      state_ = tr.to;
      break;
    }
  Trace& trace = engine().trace();
  if (trace.on()) trace.emit("anim", Trace::Fields{{"object", object().path()}, {"trigger", name}, {"state", state_}});
}

void Animator::checkLoaded(LoadContext& ctx) {
  if (!initialState.empty() && !hasState(initialState))
    ctx.error("initialState \"" + initialState + "\" is not one of the states");
  for (size_t i = 0; i < transitions.size(); ++i) {
    const AnimatorTransition& tr = transitions[i];
    std::string at = "transition " + std::to_string(i) + ": ";
    if (tr.trigger.empty()) ctx.error(at + "expected a trigger name");
    if (!fromAny(tr.from) && !hasState(tr.from)) ctx.error(at + "from \"" + tr.from + "\" is not one of the states");
    if (!hasState(tr.to)) ctx.error(at + "to \"" + tr.to + "\" is not one of the states");
  }
}

}  // namespace eng
