// Shared pieces of the tween tests: an engine with a captured log and a component with an alpha.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/tween/AlphaTarget.h"
#include "platform/tween/TweenSystem.h"

namespace tweentest {

using namespace eng;

// The smallest component a tween can fade: it has no settings and draws nothing, so a test reads
// back in alpha exactly what the tween last wrote.
struct Fader : Component, AlphaTarget {
  float alpha = 1.f;
  static void describe(TypeBuilder<Fader>&) {}
  float tweenAlpha() const override { return alpha; }
  void setTweenAlpha(float a) override { alpha = a; }
};

struct TweenFixture : ::testing::Test {
  TweenFixture() {
    TypeRegistry::global().add<Fader>("TweenTestFader");
    engine.log().setCapture(true);
  }
  SceneObject& make(const char* name, Vec3 at = kVecZero, SceneObject* parent = nullptr) {
    SceneObject& o = scene.create(name, parent);
    o.placement().setPosition(at);
    return o;
  }
  // Drives the tween system directly, without running an engine frame. step(0.1f, 3) is three
  // updates of 0.1, not one of 0.3.
  void step(float dt, int times = 1) {
    for (int i = 0; i < times; ++i) tw.update(dt);
  }
  Engine engine;
  // These references point into engine, so engine must stay declared above them: members are
  // initialised in declaration order.
  Scene& scene = engine.scene();
  TweenSystem& tw = engine.tweens();
  std::vector<std::string> journal;
};

// The tolerance applies to each axis separately, not to the distance.
inline void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace tweentest
