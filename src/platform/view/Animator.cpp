/*
 * Runs a state machine that has no update step: state() brings the stored state up to the current
 * game time whenever it is read. A trigger first settles any expired timed states that way, then
 * may enter a new one. The stored state, its entry time and the state before it are mutable,
 * because const reads move them on. Broken state names in the scene data are reported by
 * checkLoaded.
 */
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

void AnimatorTimedState::describe(RecordBuilder<AnimatorTimedState>& r) {
  r.field("state", &AnimatorTimedState::state).field("seconds", &AnimatorTimedState::seconds).field("to", &AnimatorTimedState::to);
}

void Animator::describe(TypeBuilder<Animator>& t) {
  t.setting("states", &Animator::states)
      .setting("initialState", &Animator::initialState)
      .setting("transitions", &Animator::transitions)
      .setting("timedStates", &Animator::timedStates);
  t.op("SetTrigger", &Animator::setTrigger);
}

void Animator::enter(const std::string& next, double at) const {
  // Re-entering the current state restarts its clock but keeps previous_, so a timed state with an
  // empty `to` still returns to the state before it and not to itself.
  if (next != state_) previous_ = state_;
  state_ = next;
  enteredAt_ = at;
}

const std::string& Animator::state() const {
  if (!entered_) {
    entered_ = true;
    // With no initialState and no states the name is empty; enteredAt_ stays 0.
    state_ = !initialState.empty() ? initialState : states.empty() ? std::string() : states.front();
    previous_ = state_;
  }
  // Leave timed states whose time is up; a chain of them is followed, each from the moment the last ended.
  const double now = engine().time().gameTime;
  // One read takes at most as many steps as there are timed states, so two states that lead to
  // each other cannot loop here forever.
  for (size_t guard = 0; guard < timedStates.size(); ++guard) {
    const AnimatorTimedState* timed = nullptr;
    for (auto& ts : timedStates)
      if (ts.state == state_) {
        timed = &ts;
        break;
      }
    if (!timed || !(now - enteredAt_ >= double(timed->seconds))) break;
    const std::string next = timed->to.empty() ? previous_ : timed->to;  // a copy: entering rewrites previous_
    // The next state starts when the last one ran out, not at the read: entered at 10 for 0.5 s
    // and read at 12, its successor counts from 10.5. Negative seconds count as 0, so the entry
    // time never moves back.
    enter(next, enteredAt_ + double(std::max(timed->seconds, 0.f)));
  }
  return state_;
}

double Animator::enteredAt() const {
  // Called for its effect: it may leave expired states and so change enteredAt_.
  state();
  return enteredAt_;
}

bool Animator::hasState(std::string_view name) const { return std::find(states.begin(), states.end(), name) != states.end(); }

void Animator::setTrigger(const std::string& name) {
  // Dropping the oldest first keeps the vector within its reserved room.
  if (received_.size() >= kHistory) received_.erase(received_.begin());
  received_.push_back(name);
  const std::string& current = state();  // read before any change below, which ends the walk
  for (auto& tr : transitions)
    if (tr.trigger == name && (fromAny(tr.from) || tr.from == current)) {
      enter(tr.to, engine().time().gameTime);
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
  for (size_t i = 0; i < timedStates.size(); ++i) {
    const AnimatorTimedState& ts = timedStates[i];
    std::string at = "timed state " + std::to_string(i) + ": ";
    if (!hasState(ts.state)) ctx.error(at + "\"" + ts.state + "\" is not one of the states");
    if (!ts.to.empty() && !hasState(ts.to)) ctx.error(at + "to \"" + ts.to + "\" is not one of the states");
    // Written as a negation so that NaN is rejected too.
    if (!(ts.seconds > 0.f)) ctx.error(at + "expected seconds above 0");
  }
}

}  // namespace eng
