// Drawing fixed-step movers smoothly: the camera and dynamic bodies move in fixed steps (50 a second) while
// frames come at the display's rate, so drawn where they are they judder against what moves every frame.
// This keeps where each mover stood after its last two steps and gives drawing the pose between them by how
// far the frame has run into the next step. Drawing only: placements, game state and traces never see it,
// and nothing is tracked until something is drawn (headless runs pay nothing).
#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/engine/Engine.h"

namespace eng {

class SceneObject;

class StepInterpolation : public EngineModule {
 public:
  explicit StepInterpolation(Engine& engine) : engine_(&engine) {}
  static StepInterpolation& of(Engine& engine) { return engine.module<StepInterpolation>(); }

  // After every other module's step (the physics world writes bodies back in its own).
  int order() const override { return 1000; }
  void fixedStep(float dt) override;
  void sceneCleared() override;

  // The world pose to draw a fixed-step mover at. The first ask starts following the object; until it has
  // two steps behind it, or when something moved it since its last step (a tween, a teleport), this is
  // where it stands now.
  void drawPose(const SceneObject& object, Vec3& position, Quat& rotation);
  size_t tracked() const { return movers_.size(); }

 private:
  struct Mover {
    Ref<SceneObject> object;
    Vec3 p0{0.f}, p1{0.f};
    Quat q0{1.f, 0.f, 0.f, 0.f}, q1{1.f, 0.f, 0.f, 0.f};
    int steps = 0;
  };
  Engine* engine_;
  std::vector<Mover> movers_;
  std::unordered_map<uint64_t, size_t> index_;  // by the object's handle, so a reused address is no match
};

}  // namespace eng
