#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/view/Material.h"

using namespace eng;

namespace {

TEST(MaterialTest, WritingARenderersMaterialMakesItsOwnInstance) {
  registerEngineTypes();
  Engine engine;
  Scene& s = engine.scene();
  auto& glass = s.create("Glass").add<Material>();
  glass.color = {0.2f, 0.6f, 1.f, 0.5f};
  auto& clear = s.create("Clear").add<Material>();
  clear.transparent = true;
  auto& a = s.create("A").add<MeshRenderer>();
  auto& b = s.create("B").add<MeshRenderer>();
  a.setMaterial(&glass);
  b.setMaterial(&glass);

  a.material().color = {1, 1, 1, 1};
  EXPECT_EQ(a.drawnMaterial().color, Color(1, 1, 1, 1));
  EXPECT_EQ(b.drawnMaterial().color, Color(0.2f, 0.6f, 1.f, 0.5f));
  EXPECT_EQ(glass.color, Color(0.2f, 0.6f, 1.f, 0.5f));
  EXPECT_FALSE(b.hasOwnMaterial());
  glass.color.r = 0.f;  // the shared material still shows through where nothing was written
  EXPECT_EQ(b.drawnMaterial().color.r, 0.f);
  EXPECT_EQ(a.drawnMaterial().color.r, 1.f);

  // A new shared material drops the instance; the next write copies the new one.
  a.setMaterial(&clear);
  EXPECT_FALSE(a.hasOwnMaterial());
  AlphaTarget& fade = a;
  EXPECT_EQ(fade.tweenAlpha(), 1.f);
  fade.setTweenAlpha(0.25f);
  EXPECT_TRUE(a.material().transparent);
  EXPECT_EQ(a.drawnMaterial().color.a, 0.25f);
  EXPECT_EQ(clear.color.a, 1.f);

  // No material at all draws plain white, and a destroyed one reads as none.
  auto& bare = s.create("Bare").add<MeshRenderer>();
  bare.setMaterial(&glass);
  s.destroy(glass.object());
  engine.runFrame(0.02);
  EXPECT_EQ(bare.sharedMaterial(), nullptr);
  EXPECT_EQ(bare.drawnMaterial().color, Color(1.f));
}

}  // namespace
