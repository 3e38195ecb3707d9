// Wiring from scene data: when a trigger volume is entered, or a UI control is used, call operations of
// components by name with a fixed argument, or switch objects on and off.
#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/Component.h"
#include "platform/scene/LoadCheck.h"
#include "platform/scene/JsonSetting.h"

namespace eng {

struct BindingCall {
  Ref<SceneObject> target;
  std::string component;  // type name on the target
  std::string operation;  // empty: only `activate`
  nlohmann::json arg;     // fixed argument; "$value" passes the control's own value
  nlohmann::json activate;  // true / false: set the target active or not

  static void describe(RecordBuilder<BindingCall>& r);

  // Resolved at load.
  Ref<Component> resolved;
  Arg fixed;
  bool passValue = false;
};

// Checks and resolves calls at load; runs them at use.
class BindingSet {
 public:
  void check(std::vector<BindingCall>& calls, LoadContext& ctx);
  static void run(Component& owner, std::vector<BindingCall>& calls, const Arg* value = nullptr);
};

class TriggerBinding : public Component, public LoadCheck {
 public:
  std::string tag = "Player";
  std::vector<BindingCall> calls;

  static void describe(TypeBuilder<TriggerBinding>& t);
  void onTriggerEnter(SceneObject& other) override;
  void checkLoaded(LoadContext& ctx) override { BindingSet{}.check(calls, ctx); }
  void fire() { BindingSet::run(*this, calls); }
};

// Calls when its object becomes active in the scene, at once or after a delay of game time.
class ActivationBinding : public Component, public LoadCheck {
 public:
  float delay = 0.f;
  std::vector<BindingCall> calls;

  static void describe(TypeBuilder<ActivationBinding>& t);
  void onActivate() override;
  void checkLoaded(LoadContext& ctx) override { BindingSet{}.check(calls, ctx); }
  void fire() { BindingSet::run(*this, calls); }
};

}  // namespace eng
