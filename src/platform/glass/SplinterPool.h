// Splinters made ahead of the shatter: scene objects with a renderer, a splinter, a body and a box collider,
// inactive until a pane breaks, and handed back when their life ends instead of being destroyed, so that
// breaking a pane creates nothing mid-play. Whoever still refers to a splinter handed back reads it as gone.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/engine/Engine.h"

namespace eng {

class SceneObject;

class SplinterPool : public EngineModule {
 public:
  explicit SplinterPool(Engine& engine) : engine_(engine) {}

  // Makes splinters until at least `count` are free.
  void reserve(size_t count);
  // A free splinter, inactive (one is made when none is free); its components are as the last user left them.
  SceneObject& take();
  // Back to the pool: inactive, with fresh handles.
  void give(SceneObject& splinter);
  size_t freeCount() const { return free_.size(); }

  void sceneCleared() override { free_.clear(); }

 private:
  SceneObject& make();
  Engine& engine_;
  std::vector<Ref<SceneObject>> free_;
  size_t made_ = 0;
};

}  // namespace eng
