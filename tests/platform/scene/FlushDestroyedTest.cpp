// Scene::flushDestroyed has a quick path for a whole-scene clear (the trees were marked in one walk that
// listed the objects with destroy hooks) and the plain one (each doomed tree walked). Both must run the same
// hooks in the same order, children before parents, and leave the same scene, also when a hook changes the
// scene under the quick path's lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;

namespace {

std::vector<std::string> journal;

struct Hooked : Component {
  std::function<void(Hooked&)> onGone;  // runs once, in onDestroy
  static void describe(TypeBuilder<Hooked>&) {}
  void onDeactivate() override { journal.push_back(object().path() + ".deactivate"); }
  void onDestroy() override {
    journal.push_back(object().path() + ".destroy");
    if (onGone) std::exchange(onGone, nullptr)(*this);
  }
};
struct Quiet : Component {
  static void describe(TypeBuilder<Quiet>&) {}
};

// Two roots, nested children, hooked and hookless objects mixed; an inactive branch too.
void build(Scene& scene, bool changeScene) {
  for (int r = 0; r < 2; ++r) {
    SceneObject& root = scene.create("R" + std::to_string(r));
    root.add<Hooked>();
    for (int k = 0; k < 3; ++k) {
      SceneObject& kid = scene.create("K" + std::to_string(k), &root);
      if (k != 1) kid.add<Hooked>();
      kid.add<Quiet>();
      SceneObject& leaf = scene.create("L", &kid);
      leaf.add<Hooked>();
      if (k == 2) leaf.setActive(false);
    }
  }
  if (changeScene) {
    // A destroy hook that makes objects and destroys one of them: the marked lists no longer hold, and the
    // destruction goes a second round.
    scene.find("R0/K0/L")->get<Hooked>()->onGone = [](Hooked& h) {
      Scene& s = h.scene();
      SceneObject& late = s.create("Late");
      late.add<Hooked>();
      SceneObject& kid = s.create("Kid", &late);
      kid.add<Hooked>();
      s.destroy(kid);
    };
  }
  journal.clear();  // what building ran (the inactive leaf's deactivation) is not the clear's
}

std::vector<std::string> clearQuick(bool changeScene) {
  Engine engine;
  build(engine.scene(), changeScene);
  engine.scene().clear();  // nothing pending: the marked path
  EXPECT_TRUE(engine.scene().roots().empty());
  EXPECT_TRUE(engine.scene().components().empty());
  return std::vector<std::string>(journal);
}

std::vector<std::string> clearPlain(bool changeScene) {
  Engine engine;
  Scene& scene = engine.scene();
  build(scene, changeScene);
  std::vector<SceneObject*> roots(scene.roots().begin(), scene.roots().end());
  for (SceneObject* r : roots) scene.destroy(*r);
  scene.flushDestroyed();  // the plain path: each tree walked
  // What a hook made and left standing stays (a clear removes it without hooks).
  EXPECT_EQ(scene.roots().size(), changeScene ? 1u : 0u);
  return std::vector<std::string>(journal);
}

TEST(FlushDestroyedTest, TheMarkedPathRunsTheHooksThePlainOneRuns) {
  registerEngineTypes();
  TypeRegistry::global().add<Hooked>("FlushHooked");
  TypeRegistry::global().add<Quiet>("FlushQuiet");
  for (bool change : {false, true}) {
    const std::vector<std::string> quick = clearQuick(change), plain = clearPlain(change);
    EXPECT_EQ(quick, plain) << (change ? "with a hook that changes the scene" : "plain scene");
    ASSERT_FALSE(quick.empty());
    // Children before parents, and a component deactivated before it is destroyed.
    auto at = [&](const std::string& line) { return std::find(quick.begin(), quick.end(), line) - quick.begin(); };
    EXPECT_LT(at("R0/K0/L.destroy"), at("R0/K0.destroy"));
    EXPECT_LT(at("R0/K0.destroy"), at("R0.destroy"));
    EXPECT_LT(at("R1/K0/L.deactivate"), at("R1/K0/L.destroy"));
    // An inactive object is not deactivated again as it goes; its destroy hook still runs.
    EXPECT_EQ(at("R0/K2/L.deactivate"), std::ptrdiff_t(quick.size()));
    EXPECT_LT(at("R0/K2/L.destroy"), std::ptrdiff_t(quick.size()));
  }
}

}  // namespace

// A deferred build that throws halfway (out of memory, say) still leaves the scene's list of components in
// creation order, which taking out the dead relies on, and its objects in the scene: an object made after the
// level and destroyed later leaves the list (it stayed listed once deleted), and the level's children come on
// with it.
TEST(FlushDestroyedTest, ADeferredBuildThatThrowsLeavesTheComponentsInCreationOrder) {
  registerEngineTypes();
  TypeRegistry::global().add<Quiet>("FlushQuiet");
  Engine engine;
  Scene& scene = engine.scene();
  scene.create("First").add<Quiet>();
  SceneObject& level = scene.create("Level");
  level.add<Quiet>();
  level.setActive(false);
  scene.defer(level, std::make_shared<int>(0));
  SceneObject& later = scene.create("Later");
  later.add<Quiet>();
  scene.create("Last").add<Quiet>();
  auto throwing = [](Scene& s, SceneObject& o, const std::shared_ptr<const void>&) {
    for (int k = 0; k < 5; ++k) s.create("K" + std::to_string(k), &o).add<Quiet>();
    throw std::runtime_error("out of memory");
  };
  EXPECT_THROW(scene.buildDeferred(level, throwing), std::runtime_error);
  const auto& all = scene.components();
  ASSERT_EQ(all.size(), 9u);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](const Component* a, const Component* b) {
    return a->creationOrder() < b->creationOrder();
  }));
  scene.destroy(later);
  scene.flushDestroyed();
  ASSERT_EQ(all.size(), 8u);
  for (const Component* c : all) EXPECT_NE(c->object().name(), "Later");
  level.setActive(true);
  EXPECT_TRUE(level.children()[4]->activeInScene());
  EXPECT_TRUE(level.children()[4]->components()[0]->live());
}
