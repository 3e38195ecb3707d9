// Wiring from scene data for UI controls: a click of the button, or a change of the toggle or slider on
// the same object, calls operations by name ("$value" passes the control's new value) or switches objects.
#pragma once
#include <vector>

#include "platform/scene/Bindings.h"

namespace eng {

class ControlBinding : public Component, public LoadCheck {
 public:
  std::vector<BindingCall> calls;

  static void describe(TypeBuilder<ControlBinding>& t);
  void onCreate() override;
  void checkLoaded(LoadContext& ctx) override;
  void fire() { BindingSet::run(*this, calls); }
};

}  // namespace eng
