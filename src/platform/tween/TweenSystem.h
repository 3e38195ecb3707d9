// Placeholder until the tween system lands.
#pragma once
namespace eng {
class Engine;
class TweenSystem {
 public:
  explicit TweenSystem(Engine& e) : engine_(&e) {}
  void update(float) {}
  void clear() {}
 private:
  Engine* engine_;
};
}  // namespace eng
