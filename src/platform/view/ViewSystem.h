// What the scene looks like beyond its objects: fog, and the cameras that could draw it.
#pragma once
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

class Camera;

enum class FogMode { Linear, Exponential, ExponentialSquared };
const std::vector<std::string>& enumNames(FogMode*);

struct FogSettings {
  bool enabled = false;
  Color color{0.5f, 0.5f, 0.5f, 1.f};
  FogMode mode = FogMode::Linear;
  float start = 0.f;     // linear: where fog begins
  float end = 300.f;     // linear: where it is full
  float density = 0.01f;  // exponential modes

  static void describe(RecordBuilder<FogSettings>& r);
  // How much of a surface at this distance shows through: 1 clear, 0 all fog (1 when fog is off).
  float visibility(float distance) const;
};

class ViewSystem : public EngineModule {
 public:
  explicit ViewSystem(Engine&) {}
  static ViewSystem& of(Engine& engine) { return engine.module<ViewSystem>(); }

  FogSettings fog;

  // The first live camera, in the order cameras came into being, tagged "MainCamera" or marked main.
  Camera* mainCamera();
  void addCamera(Camera& camera);

  // A new scene starts with default fog and no cameras.
  void sceneCleared() override;

 private:
  std::vector<Ref<Camera>> cameras_;
};

// Scene-wide look settings given in the scene file; applied when the scene comes into play.
class SceneSettings : public Component {
 public:
  FogSettings fog;

  static void describe(TypeBuilder<SceneSettings>& t);
  void onCreate() override;
};

}  // namespace eng
