// The per-type cast cache behind SceneObject::get<T>: the answer for each registered type is worked out once
// and then only read, and it must be what dynamic_cast gives for every component of that type: the same
// object at the same address (an interface that lies at an offset inside it too), or none.
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;

namespace {

struct Shiny {  // an interface beside Component: it lies at an offset inside the component
  virtual ~Shiny() = default;
  virtual int shine() const = 0;
  int brightness = 7;
};

struct Lamp : Component, Shiny {
  int watts = 60;
  static void describe(TypeBuilder<Lamp>&) {}
  int shine() const override { return watts; }
};
struct BigLamp : Lamp {  // derived from a registered type, registered itself
  static void describe(TypeBuilder<BigLamp>&) {}
};
struct Stone : Component {
  static void describe(TypeBuilder<Stone>&) {}
};

struct CastCacheTest : ::testing::Test {
  CastCacheTest() {
    TypeRegistry::global().add<Lamp>("CastCacheLamp");
    TypeRegistry::global().add<BigLamp>("CastCacheBigLamp");
    TypeRegistry::global().add<Stone>("CastCacheStone");
  }
  Engine engine;
  Scene& scene = engine.scene();
};

TEST_F(CastCacheTest, EveryComponentOfATypeGetsWhatDynamicCastGives) {
  std::vector<Component*> comps;
  for (int i = 0; i < 3; ++i) {  // several of each, so the remembered answer is used on others than the first
    SceneObject& o = scene.create("O" + std::to_string(i));
    comps.push_back(&o.add<Lamp>());
    comps.push_back(&o.add<BigLamp>());
    comps.push_back(&o.add<Stone>());
  }
  for (int round = 0; round < 2; ++round)  // the first round fills the cache, the second reads it
    for (Component* c : comps) {
      EXPECT_EQ(castByType<Lamp>(*c), dynamic_cast<Lamp*>(c));
      EXPECT_EQ(castByType<BigLamp>(*c), dynamic_cast<BigLamp*>(c));
      EXPECT_EQ(castByType<Stone>(*c), dynamic_cast<Stone*>(c));
      EXPECT_EQ(castByType<Shiny>(*c), dynamic_cast<Shiny*>(c));
      EXPECT_EQ(castByType<Component>(*c), c);
    }
  Shiny* s = castByType<Shiny>(*comps[3]);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(static_cast<void*>(s), static_cast<void*>(comps[3]));  // the interface lies at an offset
  EXPECT_EQ(s->brightness, 7);
  EXPECT_EQ(s->shine(), 60);
  // get<T> goes through the cache: the first component that is a T, in order.
  SceneObject& o = *scene.find("O1");
  EXPECT_EQ(o.get<BigLamp>(), comps[4]);
  EXPECT_EQ(o.get<Lamp>(), comps[3]);
  EXPECT_EQ(o.get<Shiny>(), dynamic_cast<Shiny*>(comps[3]));
}

// A component made outside the registry has no type to remember answers by: it is cast every time.
TEST_F(CastCacheTest, AComponentWithoutARegisteredTypeIsCastEveryTime) {
  Lamp loose;
  EXPECT_EQ(castByType<Shiny>(loose), static_cast<Shiny*>(&loose));
  EXPECT_EQ(castByType<Stone>(loose), nullptr);
}

}  // namespace
