#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// A spy whose frame hook also does something to the scene, once.
struct Actor : Spy {
  std::function<void()> act;
  static void describe(TypeBuilder<Actor>&) {}
  void onFrame(float dt) override {
    Spy::onFrame(dt);
    if (!act) return;
    auto once = std::move(act);
    act = nullptr;
    once();
  }
};

// A spy whose destroy hook also does something to the scene, once.
struct Leaver : Spy {
  std::function<void()> act;
  static void describe(TypeBuilder<Leaver>&) {}
  void onDestroy() override {
    Spy::onDestroy();
    if (!act) return;
    auto once = std::move(act);
    act = nullptr;
    once();
  }
};

// A spy whose activation hook also does something to the scene, once.
struct Switcher : Spy {
  std::function<void()> act;
  static void describe(TypeBuilder<Switcher>&) {}
  void onActivate() override {
    Spy::onActivate();
    if (!act) return;
    auto once = std::move(act);
    act = nullptr;
    once();
  }
};

struct LifecycleTest : ::testing::Test {
  void SetUp() override {
    TypeRegistry::global().add<Spy>("Spy");
    TypeRegistry::global().add<Switcher>("Switcher");
    TypeRegistry::global().add<Actor>("Actor");
    TypeRegistry::global().add<Leaver>("Leaver");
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

// Switching on an object reaches its children as they stand when the walk comes to each: in order, depth
// first, skipping one that a hook on the way moved elsewhere or switched off. Wide levels under wide levels
// (a panel of rows of cells), past any size the walk has met so far, are walked the same way.
TEST_F(LifecycleTest, ActivationReachesEachChildStillUnderItInOrder) {
  auto& root = scene.create("Root");
  auto& away = scene.create("Away");
  away.setActive(false);
  root.setActive(false);
  std::vector<SceneObject*> kids;
  for (int i = 0; i < 80; ++i) kids.push_back(&scene.create("K" + std::to_string(i), &root));
  std::vector<std::string> expect;
  for (int i = 0; i < 80; ++i) {
    const std::string k = "k" + std::to_string(i);
    if (i == 1) {
      auto& sw = kids[1]->add<Switcher>();
      sw.label = k;
      sw.act = [&] {
        kids[5]->setParent(&away);
        kids[7]->setActive(false);
      };
    } else {
      spy(*kids[size_t(i)], k);
    }
    if (i == 5 || i == 7) continue;
    expect.push_back(k + ".create");
    expect.push_back(k + ".activate");
    if (i != 2) continue;
    for (int j = 0; j < 600; ++j) {
      const std::string g = "g" + std::to_string(j);
      spy(scene.create(g, kids[2]), g);
      expect.push_back(g + ".create");
      expect.push_back(g + ".activate");
    }
  }
  root.setActive(true);
  EXPECT_EQ(journal, expect);
  EXPECT_FALSE(kids[5]->activeInScene());
  EXPECT_FALSE(kids[7]->activeInScene());
  journal.clear();
  root.setActive(false);
  EXPECT_EQ(journal.size(), expect.size() / 2);  // every one of them deactivated, once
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

// The frame's walk follows creation order over what is live at each call, whatever a hook switches on or
// off on the way; the frame after runs each live one once, in creation order.
TEST_F(LifecycleTest, FrameHooksSeeSwitchesMadeEarlierInTheSameFrame) {
  using Objects = std::vector<SceneObject*>;
  using Spies = std::vector<Spy*>;
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    int actor;  // which of a, b, c acts, once, in its frame hook
    std::function<void(Scene&, Objects&, Spies&)> before, act;
    Lines during, after;
  };
  const std::vector<Case> cases = {
      {"a later one switched off is skipped", 0, nullptr, [](Scene&, Objects& o, Spies&) { o[1]->setActive(false); },
       {"a.frame", "b.deactivate", "c.frame"}, {"a.frame", "c.frame"}},
      {"a later one switched on runs in the same frame", 0, [](Scene&, Objects& o, Spies&) { o[1]->setActive(false); },
       [](Scene&, Objects& o, Spies&) { o[1]->setActive(true); }, {"a.frame", "b.activate", "b.frame", "c.frame"},
       {"a.frame", "b.frame", "c.frame"}},
      {"a later one enabled runs in the same frame", 0, [](Scene&, Objects&, Spies& s) { s[1]->setEnabled(false); },
       [](Scene&, Objects&, Spies& s) { s[1]->setEnabled(true); }, {"a.frame", "b.activate", "b.frame", "c.frame"},
       {"a.frame", "b.frame", "c.frame"}},
      {"a later one destroyed is skipped and goes at the end", 0, nullptr,
       [](Scene& scene, Objects& o, Spies&) { scene.destroy(*o[1]); }, {"a.frame", "c.frame", "b.deactivate", "b.destroy"},
       {"a.frame", "c.frame"}},
      {"an earlier one switched on waits for the next frame", 2, [](Scene&, Objects& o, Spies&) { o[0]->setActive(false); },
       [](Scene&, Objects& o, Spies&) { o[0]->setActive(true); }, {"b.frame", "c.frame", "a.activate"},
       {"a.frame", "b.frame", "c.frame"}},
      {"one switching itself off and on runs once", 0, nullptr,
       [](Scene&, Objects& o, Spies&) {
         o[0]->setActive(false);
         o[0]->setActive(true);
       },
       {"a.frame", "a.deactivate", "a.activate", "b.frame", "c.frame"}, {"a.frame", "b.frame", "c.frame"}},
      {"a parent switched on brings back its new child", 0, [](Scene&, Objects& o, Spies&) { o[1]->setActive(false); },
       [](Scene&, Objects& o, Spies&) {
         o[2]->setParent(o[1]);
         o[1]->setActive(true);
       },
       {"a.frame", "c.deactivate", "b.activate", "c.activate", "b.frame", "c.frame"}, {"a.frame", "b.frame", "c.frame"}},
      {"one added in a hook starts before its first frame", 0, nullptr,
       [](Scene&, Objects& o, Spies&) { o[1]->add<Spy>().label = "d"; }, {"a.frame", "spy.create", "spy.activate", "b.frame", "c.frame"},
       {"d.start", "a.frame", "b.frame", "c.frame", "d.frame"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Engine engine;
    Scene& scene = engine.scene();
    Objects objects;
    Spies spies;
    Actor* actor = nullptr;
    const char* labels[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
      objects.push_back(&scene.create(labels[i]));
      Spy* s = nullptr;
      if (i == k.actor) s = actor = &objects.back()->add<Actor>();
      else s = &objects.back()->add<Spy>();
      s->label = labels[i];
      spies.push_back(s);
    }
    engine.runFrame(0.02);
    if (k.before) k.before(scene, objects, spies);
    engine.runFrame(0.02);
    journal.clear();
    actor->act = [&] { k.act(scene, objects, spies); };
    engine.runFrame(0.02);
    EXPECT_EQ(journal, k.during);
    journal.clear();
    engine.runFrame(0.02);
    EXPECT_EQ(journal, k.after);
  }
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

TEST_F(LifecycleTest, ObjectsDestroyedWithTheirParentInOneFrameRunTheirHooksOnce) {
  // Children before parents, each once, whatever order the calls came in.
  const std::vector<std::string> once{"c.deactivate", "c.destroy", "p.deactivate", "p.destroy"};
  for (bool childFirst : {true, false}) {
    SCOPED_TRACE(childFirst ? "child first" : "parent first");
    auto& parent = scene.create("P");
    auto& child = scene.create("C", &parent);
    spy(parent, "p");
    spy(child, "c");
    engine.runFrame(0.02);
    journal.clear();
    if (childFirst) scene.destroy(child);
    scene.destroy(parent);
    if (!childFirst) scene.destroy(child);
    engine.runFrame(0.02);
    EXPECT_EQ(journal, once);
    EXPECT_EQ(scene.find("P"), nullptr);
  }
}

// Clearing the scene (a reload), or destroying every root in a frame, runs the hooks of what was created,
// children before parents and roots in order, and none for what never was; whatever the destroy hooks do to
// the scene, what is left afterwards is only what they made, and the frame walks only that.
TEST_F(LifecycleTest, EndingTheWholeSceneRunsTheHooksOfWhatWasCreatedAndKeepsOnlyWhatTheHooksMade) {
  struct Case {
    const char* name;
    // By the destroy hook of the second root: b is the third root, c the first one's child (its hooks ran).
    std::function<void(Scene&, SceneObject& b, SceneObject& c)> act;
    bool makes;  // the hook makes an object that outlives a frame's destruction
  } cases[] = {
      {"nothing", [](Scene&, SceneObject&, SceneObject&) {}, false},
      {"adds a component to a later root", [](Scene&, SceneObject& b, SceneObject&) { b.add<Spy>().label = "late"; }, false},
      {"moves a child whose hooks ran", [](Scene& s, SceneObject&, SceneObject& c) { c.setParent(&s.create("Elsewhere")); }, true},
      // Out of the doomed trees before their walk reaches it: switched off, but not destroyed by that walk.
      {"moves a later root's child", [](Scene& s, SceneObject& b, SceneObject&) { b.children()[0]->setParent(&s.create("Away")); }, true},
      {"makes a new object", [](Scene& s, SceneObject&, SceneObject&) { s.create("New").add<Spy>().label = "new"; }, true},
      {"destroys a later root again", [](Scene& s, SceneObject& b, SceneObject&) { s.destroy(b); }, false},
  };
  for (bool byClear : {true, false})
    for (auto& k : cases) {
      SCOPED_TRACE(std::string(k.name) + (byClear ? ", clear" : ", every root destroyed in a frame"));
      auto& a = scene.create("A");
      spy(a, "a");
      auto& c = scene.create("C", &a);
      spy(c, "c");
      auto& l = scene.create("L");
      auto& leaver = l.add<Leaver>();
      leaver.label = "l";
      auto& b = scene.create("B");
      spy(b, "b");
      spy(scene.create("K", &b), "k");
      leaver.act = [&] { k.act(scene, b, c); };
      auto& never = scene.create("Never");
      never.setActive(false);
      spy(never, "never");
      auto& off = scene.create("Off");
      spy(off, "off");
      engine.runFrame(0.02);
      off.setActive(false);  // created, then switched off: no deactivation at the end, only destruction
      Ref<SceneObject> kept(&b);
      journal.clear();
      if (byClear) {
        scene.clear();
      } else {
        for (auto* r : scene.roots()) scene.destroy(*r);
        scene.flushDestroyed();
      }
      const size_t left = !byClear && k.makes ? 1 : 0;
      EXPECT_EQ(scene.roots().size(), left);
      EXPECT_EQ(scene.components().size(), left);
      EXPECT_FALSE(kept);
      if (std::string(k.name) == "nothing") {
        EXPECT_EQ(journal, (std::vector<std::string>{"c.deactivate", "c.destroy", "a.deactivate", "a.destroy", "l.deactivate",
                                                     "l.destroy", "k.deactivate", "k.destroy", "b.deactivate", "b.destroy",
                                                     "off.destroy"}));
      }
      EXPECT_NE(std::find(journal.begin(), journal.end(), "b.destroy"), journal.end());
      const bool kMoved = std::string(k.name) == "moves a later root's child";
      EXPECT_EQ(std::find(journal.begin(), journal.end(), "k.destroy") == journal.end(), kMoved);
      EXPECT_EQ(std::find(journal.begin(), journal.end(), "never.destroy"), journal.end());
      journal.clear();
      engine.runFrame(0.02);  // nothing of the old scene is walked; what a hook made is
      if (left) {
        const std::vector<std::string> made{"new.start", "new.frame"};
        EXPECT_EQ(journal, std::string(k.name) == "makes a new object" ? made : std::vector<std::string>());
      } else {
        EXPECT_TRUE(journal.empty());
      }
      scene.clear();
    }
}

// Looking a component up by its C++ type finds derived types too, whichever was asked about first.
TEST_F(LifecycleTest, AComponentIsFoundByItsOwnTypeOrABaseOfIt) {
  auto& plain = scene.create("Plain");
  Spy& spyOnly = spy(plain, "s");
  auto& both = scene.create("Both");
  auto& actor = both.add<Actor>();
  spy(both, "s2");
  auto& leaver = scene.create("Leaver").add<Leaver>();
  for (int round = 0; round < 2; ++round) {  // the second round answers from what the first learned
    SCOPED_TRACE(round);
    EXPECT_EQ(plain.get<Actor>(), nullptr);
    EXPECT_EQ(plain.get<Spy>(), &spyOnly);
    EXPECT_EQ(both.get<Spy>(), &actor);
    EXPECT_EQ(both.get<Actor>(), &actor);
    EXPECT_EQ(leaver.object().get<Actor>(), nullptr);
    EXPECT_EQ(leaver.object().get<Spy>(), &leaver);
    std::vector<Spy*> all;
    scene.find("Both")->getAllInChildren(all);
    EXPECT_EQ(all.size(), 2u);
  }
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
