#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/view/ViewSystem.h"

using namespace eng;

namespace {

TEST(FogTest, SceneSettingsApplyAtCreationAndANewSceneStartsClear) {
  registerEngineTypes();
  Engine engine;
  auto& settings = engine.scene().create("Look").add<SceneSettings>();
  EXPECT_FALSE(ViewSystem::of(engine).fog.enabled);
  settings.fog = {true, {0.1f, 0.2f, 0.3f, 1.f}, FogMode::Linear, 10.f, 50.f};
  settings.onCreate();
  FogSettings& fog = ViewSystem::of(engine).fog;
  EXPECT_TRUE(fog.enabled);
  for (auto [d, v] : {std::pair{0.f, 1.f}, {10.f, 1.f}, {30.f, 0.5f}, {50.f, 0.f}, {500.f, 0.f}})
    EXPECT_FLOAT_EQ(fog.visibility(d), v) << d;
  fog.end = fog.start;  // an empty band is a wall, never a division by zero
  EXPECT_EQ(fog.visibility(9.f), 1.f);
  EXPECT_EQ(fog.visibility(10.f), 0.f);
  engine.loadScene();  // no loader installed: the scene is cleared all the same
  EXPECT_FALSE(ViewSystem::of(engine).fog.enabled);
}

}  // namespace
