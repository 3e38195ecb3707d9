#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;

namespace {

std::vector<std::string> journal;

struct Spy : Component {
  std::string label = "spy";
  Ref<SceneObject> toActivate;
  static void describe(TypeBuilder<Spy>& t) {
    t.setting("label", &Spy::label);
    t.op("Ping", &Spy::Ping);
    t.op("Fail", &Spy::Fail);
  }
  void note(const char* hook) { journal.push_back(label + "." + hook); }
  void onCreate() override {
    note("create");
    if (auto* o = toActivate.get()) o->setActive(true);
  }
  void onActivate() override { note("activate"); }
  void onDeactivate() override { note("deactivate"); }
  void onStart() override { note("start"); }
  void onFrame(float) override { note("frame"); }
  void onDestroy() override { note("destroy"); }
  void Ping() { note("ping"); }
  void Fail() {
    note("fail-before");
    Ref<SceneObject> none;
    none->setActive(false);  // a missing reference used as required
    note("fail-after");
  }
};

struct LifecycleTest : ::testing::Test {
  void SetUp() override {
    TypeRegistry::global().add<Spy>("Spy");
    journal.clear();
    engine.log().setCapture(true);
  }
  Spy& spy(SceneObject& o, std::string label) {
    auto& s = o.add<Spy>();
    s.label = std::move(label);
    return s;
  }
  Engine engine;
  Scene& scene = engine.scene();
};

TEST_F(LifecycleTest, LoadRunsEveryCreateBeforeAnyStart) {
  scene.beginStaging();
  auto& a = scene.create("A");
  auto& b = scene.create("B");
  auto& hidden = scene.create("Hidden");
  hidden.setActive(false);
  auto& sa = spy(a, "a");
  spy(b, "b");
  spy(hidden, "h");
  sa.toActivate = &hidden;  // a creation hook that activates another object creates it at once
  scene.endStaging();
  scene.integrate({&a, &b, &hidden});
  scene.runStarts();
  std::vector<std::string> expect = {"a.create", "h.create", "h.activate", "a.activate", "b.create",
                                     "b.activate", "a.start", "h.start", "b.start"};
  EXPECT_EQ(journal, expect);
}

TEST_F(LifecycleTest, InactiveObjectIsCreatedOnFirstActivationAndActivatesOnlyOnChange) {
  auto& parent = scene.create("P");
  auto& child = scene.create("C", &parent);
  parent.setActive(false);
  spy(child, "c");
  engine.runFrame(0.02);
  EXPECT_TRUE(journal.empty());
  child.setActive(false);  // hidden by its parent already: no change in the scene
  child.setActive(true);
  EXPECT_TRUE(journal.empty());
  parent.setActive(true);
  parent.setActive(true);
  engine.runFrame(0.02);
  EXPECT_EQ(journal, (std::vector<std::string>{"c.create", "c.activate", "c.start", "c.frame"}));
  journal.clear();
  parent.setActive(false);
  parent.setActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"c.deactivate", "c.activate"}));
}

TEST_F(LifecycleTest, EnablingAndDisablingALiveComponentActivatesAndDeactivatesIt) {
  auto& o = scene.create("O");
  scene.beginStaging();
  auto& staged = scene.create("Staged");
  Spy& off = spy(staged, "off");
  off.setEnabled(false);  // as a scene file's "enabled": false
  scene.endStaging();
  scene.integrate(staged);
  Spy& s = spy(o, "s");
  engine.runFrame(0.02);
  // Added to a live object: created at once, before the test names it.
  EXPECT_EQ(journal, (std::vector<std::string>{"off.create", "spy.create", "spy.activate", "s.start", "s.frame"}));
  journal.clear();
  s.setEnabled(false);
  s.setEnabled(false);
  engine.runFrame(0.02);  // no frame hook while disabled
  s.setEnabled(true);
  off.setEnabled(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"s.deactivate", "s.activate", "off.activate"}));
}

TEST_F(LifecycleTest, DestructionIsDeferredAndHandlesGoStale) {
  auto& o = scene.create("O");
  auto& child = scene.create("Child", &o);
  Spy& s = spy(child, "s");
  engine.runFrame(0.02);
  Ref<SceneObject> ref(&o);
  Ref<Spy> sref(&s);
  journal.clear();
  scene.destroy(o);
  EXPECT_TRUE(ref);  // still there until the end of the frame
  EXPECT_TRUE(o.destroyed());
  engine.runFrame(0.02);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(sref);
  EXPECT_EQ(scene.find("O"), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"s.deactivate", "s.destroy"}));
  EXPECT_THROW(sref->Ping(), ContentFault);
}

TEST_F(LifecycleTest, DestroyAfterDelayUsesGameTime) {
  auto& o = scene.create("O");
  Ref<SceneObject> ref(&o);
  scene.destroy(o, 0.5f);
  for (int i = 0; i < 24; ++i) engine.runFrame(0.02);
  EXPECT_TRUE(ref);
  engine.runFrame(0.02);
  engine.runFrame(0.02);
  EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, FaultEndsOneCallWithOneLineAndTheGameGoesOn) {
  auto& o = scene.create("Root");
  auto& child = scene.create("Gate", &o);
  Spy& s = spy(child, "g");
  engine.runFrame(0.02);
  journal.clear();
  EXPECT_TRUE(callOperation(s, "Fail"));
  EXPECT_EQ(journal, (std::vector<std::string>{"g.fail-before"}));
  ASSERT_EQ(engine.log().count(LogLevel::Error), 1u);
  EXPECT_TRUE(engine.log().contains("Spy on 'Root/Gate', Fail: missing reference", LogLevel::Error));
  engine.runFrame(0.02);
  EXPECT_EQ(journal.back(), "g.frame");
  EXPECT_FALSE(callOperation(s, "NoSuchOperation"));
}

TEST_F(LifecycleTest, ReparentKeepsWorldPlacement) {
  auto& a = scene.create("A");
  a.placement().setPosition({10, 0, 0});
  a.placement().setEulerDeg({0, 90, 0});
  auto& b = scene.create("B");
  b.placement().setPosition({10, 0, 5});
  b.setParent(&a, true);
  EXPECT_NEAR(glm::distance(b.placement().position(), Vec3(10, 0, 5)), 0.f, 1e-4f);
  EXPECT_NEAR(b.placement().localPosition().x, -5.f, 1e-4f);
  b.setParent(nullptr, false);
  EXPECT_NEAR(b.placement().position().x, -5.f, 1e-4f);
  EXPECT_EQ(scene.find("B"), &b);
}

}  // namespace
