/*
 * Writes small scene, level and template files into a temporary folder and checks what the loader
 * builds from them, or which error text it gives. Good files are loaded either by loadInto, which
 * stages and integrates by hand, or by Engine::loadScene, and the objects are then looked up by
 * path. Bad files go through SceneLoader::validate, and the start or a fragment of the message is
 * compared. Tests of rebuilding turn a whole scene or a spawned copy into text and compare it with
 * a later build, while the loader's static counters tell whether a compiled form was replayed.
 * Those counters, the type registry and the installed asset folder outlive a single test, so
 * counters are compared as differences and the folder is installed again where a test needs it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Bindings.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/SettingsJson.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

enum class Mood { Calm, Angry };
// The names stand in enumerator order, since the list has no values of its own. The same order
// shows in the message "expected one of Calm, Angry".
const std::vector<std::string>& enumNames(Mood*) {
  static const std::vector<std::string> n{"Calm", "Angry"};
  return n;
}

// The one-byte underlying type matters: storing this enum with the width of an int would reach
// three bytes past the member.
enum class Small : uint8_t { Zero, One, Two };
const std::vector<std::string>& enumNames(Small*) {
  static const std::vector<std::string> n{"Zero", "One", "Two"};
  return n;
}

// A one-byte enum packed between bools, as a tween record packs its loop type.
struct Packed {
  // The bools default to true, so a stray zero byte written over one of them turns it false and is
  // seen. With one-byte members the layout is before, small, after, last at offsets 0 to 3.
  bool before = true;
  Small small = Small::Zero;
  bool after = true;
  bool last = true;
  static void describe(RecordBuilder<Packed>& r) {
    r.field("before", &Packed::before).field("small", &Packed::small).field("after", &Packed::after).field("last", &Packed::last);
  }
};

// A record inside a list. A key left out of the JSON keeps the member's default, so {"label": "b"}
// gives a weight of 0.
struct Slot {
  std::string label;
  float weight = 0;
  static void describe(RecordBuilder<Slot>& r) { r.field("label", &Slot::label).field("weight", &Slot::weight); }
};

// Carries settings of many kinds, so one component can exercise them together: plain values, an
// enum, references to objects and components, lists, records and a template. The member calls is
// not registered as a setting; the operations fill it, and tests read it as a log.
struct Holder : Component {
  bool flag = false;
  int32_t count = 0;
  float speed = 0;
  std::string title;
  Vec3 offset{0};
  Vec4 tint{0};
  Quat turn{1, 0, 0, 0};
  Mood mood = Mood::Calm;
  Ref<SceneObject> target;
  Ref<Holder> peer;
  std::vector<Ref<SceneObject>> list;
  std::vector<Slot> slots;
  std::vector<Packed> packed;
  std::shared_ptr<const ObjectTemplate> spawnable;
  std::vector<std::string> calls;
  // The strings are the keys that JSON uses, and error messages and "with" blocks name them as
  // well, so renaming one here means changing the scene texts below.
  static void describe(TypeBuilder<Holder>& t) {
    t.setting("flag", &Holder::flag)
        .setting("count", &Holder::count)
        .setting("speed", &Holder::speed)
        .setting("title", &Holder::title)
        .setting("offset", &Holder::offset)
        .setting("tint", &Holder::tint)
        .setting("turn", &Holder::turn)
        .setting("mood", &Holder::mood)
        .setting("target", &Holder::target)
        .setting("peer", &Holder::peer)
        .setting("list", &Holder::list)
        .setting("slots", &Holder::slots)
        .setting("packed", &Holder::packed)
        .setting("spawnable", &Holder::spawnable);
    // The three operations differ in what they take (a bool, a text, nothing), which lets bindings
    // be checked for passing the right argument and for refusing a wrong one.
    t.op("Pass", &Holder::Pass).op("Named", &Holder::Named).op("Hit", &Holder::Hit);
  }
  // Turns the bool into a word so that all three operations can share one log, where the order of
  // calls can be compared as a list.
  void Pass(bool good) { calls.push_back(good ? "good" : "bad"); }
  void Named(std::string s) { calls.push_back(s); }
  void Hit() { calls.push_back("hit"); }
};

struct SceneLoaderTest : ::testing::Test {
  // Runs before each test, so in one process the same types are registered many times over; both
  // registrations have to accept that.
  void SetUp() override {
    registerEngineTypes();
    TypeRegistry::global().add<Holder>("Holder");
    // The process id keeps parallel runs apart and the test name keeps tests apart, so no test
    // reads files another one wrote.
    dir = fs::temp_directory_path() / ("loader-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The subfolders have to exist before write() is used, because an ofstream does not create
    // missing directories.
    fs::create_directories(dir / "levels");
    fs::create_directories(dir / "templates");
  }
  void TearDown() override { fs::remove_all(dir); }
  // Replaces the whole file if it exists. The stream is a temporary, so it is flushed and closed
  // at the end of the statement and a load on the next line sees the full text.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // Needs no Engine or Scene from the caller. An empty result means the file is good; otherwise
  // the texts come in the order the validator gives them, and many tests look only at the first.
  std::vector<std::string> errorsOf(const std::string& name) {
    std::vector<std::string> out;
    for (auto& e : SceneLoader::validate(name, dir.string())) out.push_back(e.text());
    return out;
  }
  // Loads a scene file into the engine's scene the way a scene load does (staged, then integrated).
  ::testing::AssertionResult loadInto(Engine& engine, const std::string& name) {
    // The loader is new on each call, so whatever a second load reuses from the first cannot be
    // held in this object.
    SceneLoader loader(dir.string());
    std::vector<SceneObject*> roots;
    engine.scene().beginStaging();
    const bool ok = loader.load(engine.scene(), name, roots);
    // Staging is ended and the roots are integrated after a failed load too, so the scene is not
    // left in its staging state when the failure is returned.
    engine.scene().endStaging();
    engine.scene().integrate(roots);
    if (ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (loader.errors().empty() ? "load failed" : loader.errors()[0].text());
  }
  fs::path dir;
};

TEST_F(SceneLoaderTest, BuildsObjectsSettingsReferencesIncludesAndTemplates) {
  // "./Shine" starts from the object that holds the component. Each copy of the template must
  // therefore find its own Shine, which the end of this test checks with two copies.
  write("templates/coin.json", R"({"name": "Coin", "children": [{"name": "Shine"}],
      "components": [{"type": "Holder", "target": "./Shine", "count": 3}]})");
  // The level refers to "Managers", which exists only in the scene that includes it: a path
  // without a leading dot is looked up from the scene's roots, not from the included file.
  write("levels/one.json", R"({"name": "LevelFile", "children": [{"name": "Gate",
      "components": [{"type": "Holder", "title": "gate", "peer": "Managers"}]}]})");
  // Managers points at "Levels/Level1/Gate", which stands later in the file and comes out of an
  // include, so references can be resolved only once the objects exist. The name beside the
  // include replaces the file's own "LevelFile"; without that the path would not match.
  write("scene.json", R"({"objects": [
    {"name": "Managers", "tag": "Boss", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Holder", "flag": true, "count": -7, "speed": 2.5, "title": null,
       "offset": [1, 0, -1], "tint": "#ff000080", "turn": [0, 90, 0], "mood": "Angry",
       "target": "Levels/Level1/Gate", "list": ["Managers", null, "."], "spawnable": "templates/coin.json",
       "slots": [{"label": "a", "weight": 1}, {"label": "b"}]}]},
    {"name": "Levels", "children": [{"include": "levels/one.json", "name": "Level1", "active": false}]}
  ]})");
  EXPECT_TRUE(errorsOf("scene.json").empty());

  Engine engine;
  SceneLoader loader(dir.string());
  std::vector<SceneObject*> roots;
  // The order matters: stage, load, end staging, then integrate the roots that the load returned.
  // The test does it by hand to count those roots, which are the two top-level objects and not
  // their children.
  engine.scene().beginStaging();
  ASSERT_TRUE(loader.load(engine.scene(), "scene.json", roots)) << (loader.errors().empty() ? "" : loader.errors()[0].text());
  engine.scene().endStaging();
  engine.scene().integrate(roots);
  ASSERT_EQ(roots.size(), 2u);
  auto* m = engine.scene().find("Managers");
  ASSERT_TRUE(m);
  auto* h = m->get<Holder>();
  EXPECT_EQ(m->tag(), "Boss");
  EXPECT_TRUE(h->flag);
  EXPECT_EQ(h->count, -7);
  EXPECT_FLOAT_EQ(h->speed, 2.5f);
  // The JSON gives null for the title, which reads as an empty text.
  EXPECT_EQ(h->title, "");
  // The last two hex digits of "#ff000080" are the alpha: 0x80 is 128, so 128/255, about 0.502.
  EXPECT_NEAR(h->tint.a, 128.f / 255.f, 1e-6f);
  EXPECT_EQ(h->mood, Mood::Angry);
  // The three numbers of "turn" are Euler angles in degrees; 90 about y carries the forward vector
  // onto +x.
  EXPECT_NEAR((h->turn * kVecForward).x, 1.f, 1e-5f);
  auto* gate = engine.scene().find("Levels/Level1/Gate");
  ASSERT_TRUE(gate);
  // Gate has no flag of its own in the file. It is inactive because Level1 above it is, and find()
  // reaches it all the same.
  EXPECT_FALSE(gate->activeInScene());
  EXPECT_EQ(h->target.get(), gate);
  EXPECT_EQ(gate->get<Holder>()->peer.get(), h);
  ASSERT_EQ(h->list.size(), 3u);
  EXPECT_EQ(h->list[0].get(), m);
  // A null in a list of references keeps its place as an empty reference, so the list has three
  // entries and "." stays at index 2.
  EXPECT_FALSE(h->list[1]);
  EXPECT_EQ(h->list[2].get(), m);
  ASSERT_EQ(h->slots.size(), 2u);
  EXPECT_EQ(h->slots[1].label, "b");

  // The spawn calls below are handed no loader, so the asset folder is installed before them.
  SceneLoader::install(dir.string());
  ASSERT_TRUE(h->spawnable);
  SceneObject* coin = engine.scene().spawn(*h->spawnable, {5, 0, 0}, kQuatIdentity, gate);
  ASSERT_TRUE(coin);
  EXPECT_EQ(coin->parent(), gate);
  EXPECT_NEAR(coin->placement().position().x, 5.f, 1e-5f);
  EXPECT_EQ(coin->get<Holder>()->target.get(), coin->findChild("Shine"));
  SceneObject* coin2 = engine.scene().spawn(*h->spawnable, {0, 0, 0}, kQuatIdentity);
  // The references must differ between copies: a target resolved once and shared would make the
  // second coin point into the first.
  EXPECT_NE(coin2->get<Holder>()->target.get(), coin->get<Holder>()->target.get());
}

// Everything a load decides, object by object in tree order: names, tags, flags, exact placements, and each
// component's type, enabled flag and settings (references as the paths they point at).
void dumpTree(std::ostream& out, const SceneObject& o) {
  // Prints each float as the integer with the same bits, so 1.0 appears as 1065353216. Decimal
  // output could round away a difference in the last bit, and the comparisons are meant to be
  // exact.
  auto bits = [&](const float* f, int n) {
    for (int i = 0; i < n; ++i) {
      uint32_t u;
      std::memcpy(&u, &f[i], 4);
      out << ' ' << u;
    }
  };
  out << o.path() << " tag=" << o.tag() << " active=" << o.activeSelf();
  bits(&o.placement().localPosition()[0], 3);
  bits(&o.placement().localRotation()[0], 4);
  bits(&o.placement().localScale()[0], 3);
  out << '\n';
  // Components are written in the order the object holds them, and the children below in sibling
  // order, so two trees with the same parts in another order give different texts.
  for (auto& c : o.components()) out << "  " << c->typeName() << " enabled=" << c->enabled() << ' ' << settingsJson(*c).dump() << '\n';
  for (auto* k : o.children()) dumpTree(out, *k);
}

// The list at the end is needed beside the trees: the scene keeps its components in an order of
// its own, and a build could get every object right yet insert the components in the wrong place.
std::string dump(const Scene& scene) {
  std::ostringstream out;
  for (auto* r : scene.roots()) dumpTree(out, *r);
  for (auto* c : scene.components()) out << c->object().path() << ':' << c->typeName() << ' ';
  return out.str();
}

// A spawned copy as dump() tells a scene, with its parent's path taken out of every path: two copies under
// different parents read the same only if each one's references point into itself.
std::string dumpCopy(const SceneObject& copy) {
  std::ostringstream out;
  dumpTree(out, copy);
  // Picks the scene's components that belong to the copy by walking from each one's object up
  // through its parents. An object occurs once on that chain, so no component is written twice.
  for (auto* c : copy.scene().components())
    for (const SceneObject* o = &c->object(); o; o = o->parent())
      if (o == &copy) out << c->object().path() << ':' << c->typeName() << ' ';
  std::string text = out.str();
  // The copy must have a parent, as its path is the prefix to remove. Under A, "A/Fx/Shine"
  // becomes "Fx/Shine", while a reference that wrongly led to "B/Fx" would keep its "B/" and make
  // the texts differ. The loop ends because each round shortens the text.
  const std::string prefix = copy.parent()->path() + "/";
  for (size_t at; (at = text.find(prefix)) != std::string::npos;) text.erase(at, prefix.size());
  return text;
}

TEST_F(SceneLoaderTest, ALoadOfUnchangedFilesIsBuiltAgainAsTheFirstBuiltItAndAChangedFileIsReadAgain) {
  write("templates/coin.json", R"({"name": "Coin", "children": [{"name": "Shine"}],
      "components": [{"type": "Holder", "target": "./Shine", "count": 3}]})");
  write("levels/one.json", R"({"name": "LevelFile", "active": false, "tag": "Lvl", "children": [{"name": "Gate", "rotation": [10, 0, 0],
      "components": [{"type": "Holder", "title": "gate", "peer": "Managers", "enabled": false, "target": ".."},
                     {"type": "TriggerBinding", "calls": [{"target": "Managers", "component": "Holder", "operation": "Pass", "arg": true}]}]}]})");
  write("scene.json", R"({"objects": [
    {"name": "Managers", "tag": "Boss", "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Holder", "flag": true, "count": -7, "speed": 2.5, "title": null,
       "offset": [1, 0, -1], "tint": "#ff000080", "turn": [0, 90, 0], "mood": "Angry",
       "target": "Levels/Level1/Gate", "list": ["Managers", null, "."], "spawnable": "templates/coin.json",
       "slots": [{"label": "a", "weight": 1}, {"label": "b"}], "packed": [{"small": "Two", "last": false}]}]},
    {"name": "Levels", "children": [{"include": "levels/one.json", "name": "Level1", "active": true, "scale": [2, 2, 2],
      "with": {"Gate:Holder": {"count": 9}}}]}
  ]})");
  Engine engine;
  // The counter is static and other tests may have raised it, so only the difference counts: the
  // first load must add nothing and the second exactly one.
  const uint64_t replaysBefore = SceneLoader::replays();
  ASSERT_TRUE(loadInto(engine, "scene.json"));
  const std::string first = dump(engine.scene());
  EXPECT_EQ(SceneLoader::replays(), replaysBefore);
  // Empties the scene, so the next dump holds the second build alone.
  engine.scene().clear();
  ASSERT_TRUE(loadInto(engine, "scene.json"));
  EXPECT_EQ(SceneLoader::replays(), replaysBefore + 1);
  EXPECT_EQ(dump(engine.scene()), first);
  auto* gate = engine.scene().find("Levels/Level1/Gate");
  ASSERT_TRUE(gate);
  // Rebuilt references must lead to the objects of this load. Looking both ends up again shows
  // that nothing still refers to the objects that were cleared.
  EXPECT_EQ(gate->get<Holder>()->peer.get(), engine.scene().find("Managers")->get<Holder>());
  // The 9 comes from the "with" block beside the include, so the compiled form has to contain such
  // overrides and not just the level file's own settings.
  EXPECT_EQ(gate->get<Holder>()->count, 9);
  EXPECT_EQ(gate->get<TriggerBinding>()->calls[0].resolved.get(), engine.scene().find("Managers")->get<Holder>());

  // Rewritten at once with bytes of the same length: a load reads them, and so does a template's change.
  write("levels/one.json", R"({"name": "LevelFile", "active": false, "tag": "Lvl", "children": [{"name": "Gate", "rotation": [10, 0, 0],
      "components": [{"type": "Holder", "title": "door", "peer": "Managers", "enabled": false, "target": ".."},
                     {"type": "TriggerBinding", "calls": [{"target": "Managers", "component": "Holder", "operation": "Pass", "arg": true}]}]}]})");
  // "gate" and "door" are equally long, as are 3 and 4, so a check of the file size alone would
  // miss both changes.
  write("templates/coin.json", R"({"name": "Coin", "children": [{"name": "Shine"}],
      "components": [{"type": "Holder", "target": "./Shine", "count": 4}]})");
  engine.scene().clear();
  ASSERT_TRUE(loadInto(engine, "scene.json"));
  EXPECT_EQ(engine.scene().find("Levels/Level1/Gate")->get<Holder>()->title, "door");
  auto* h = engine.scene().find("Managers")->get<Holder>();
  ASSERT_TRUE(h->spawnable);
  // The template is read anew along with the scene: its JSON root holds the 4 that was just
  // written and not the earlier 3.
  EXPECT_EQ(h->spawnable->root()["components"][0]["count"], 4);
  // Loads once more with the files unchanged since the last load. The result must follow the
  // rewritten text and not fall back to the form compiled from the first one.
  engine.scene().clear();
  ASSERT_TRUE(loadInto(engine, "scene.json"));
  EXPECT_EQ(engine.scene().find("Levels/Level1/Gate")->get<Holder>()->title, "door");
}

// A lazy include (a level) makes its object at load and its children when it first becomes active: the scene is
// then what an eager load makes, the components in the same order (so hooks and frames run in the same order),
// whichever comes up first; the next load builds them again from their compiled form, references found anew.
TEST_F(SceneLoaderTest, ALazyIncludeMakesItsChildrenWhenItFirstComesUpAsAnEagerLoadWouldHave) {
  // "../.." climbs from the Part object through the level to Levels, so this reference leaves the
  // lazy include from a template nested in it.
  write("templates/part.json", R"({"name": "Part", "components": [{"type": "Holder", "title": "part", "target": "../.."}]})");
  // Gate's references cover each direction: "Managers" and "Levels/Side" from the roots, ".." to
  // the level itself, "../../Side" up and across, and "./Inner" down to an object made in the same
  // build.
  write("levels/lv.json", R"({"name": "Lv", "active": false, "components": [{"type": "Holder", "title": "root"}], "children": [
      {"name": "Gate", "components": [{"type": "Holder", "title": "gate", "peer": "Managers", "target": "Levels/Side",
                                       "list": ["..", "../../Side", "./Inner"]},
                                      {"type": "TriggerBinding", "calls": [{"target": "Managers", "component": "Holder", "operation": "Pass", "arg": true}]}],
       "children": [{"name": "Inner", "components": [{"type": "Holder", "title": "inner"}]}]},
      {"include": "templates/part.json", "position": [0, 0, 4]}]})");
  // Writes the same scene with or without the lazy flag, so the two dumps can be compared
  // directly. A and B share one level file, and Side and After follow them, which means components
  // made late have to be inserted before those of objects that already exist.
  auto writeScene = [&](bool lazy) {
    const std::string l = lazy ? R"(, "lazy": true)" : "";
    write("scene.json", R"({"objects": [{"name": "Managers", "components": [{"type": "Holder", "title": "m"}]},
      {"name": "Levels", "children": [{"include": "levels/lv.json", "name": "A")" + l + R"(}, {"include": "levels/lv.json", "name": "B")" + l + R"(},
        {"name": "Side", "components": [{"type": "Holder", "title": "side"}]}]},
      {"name": "After", "components": [{"type": "Holder", "title": "after"}]}]})");
  };
  SceneLoader::install(dir.string());
  EngineConfig cfg;
  cfg.memoryStore = true;
  cfg.assetDir = dir.string();
  std::string eager;
  {
    // Both levels are switched on here too, because the dump includes the active flags. The block
    // destroys this engine before the lazy run starts.
    writeScene(false);
    Engine engine(cfg);
    engine.setSceneFile("scene.json");
    ASSERT_TRUE(engine.loadScene());
    engine.scene().find("Levels/B")->setActive(true);
    engine.scene().find("Levels/A")->setActive(true);
    eager = dump(engine.scene());
  }
  writeScene(true);
  Engine engine(cfg);
  engine.setSceneFile("scene.json");
  // The first round builds the levels' children from the files and the second from the compiled
  // form left by the first; both have to match the eager dump.
  for (int load = 0; load < 2; ++load) {
    const uint64_t replays = SceneLoader::deferredReplays();
    ASSERT_TRUE(engine.loadScene());
    Scene& s = engine.scene();
    ASSERT_TRUE(s.find("Levels/A") && s.find("Levels/B"));
    EXPECT_EQ(s.find("Levels/A")->childCount(), 0u) << "made before it comes up";
    EXPECT_EQ(s.find("Levels/A")->get<Holder>()->title, "root");  // the object itself is made at load
    // B first: A's components still go before B's, where an eager load makes them. Each build lands among
    // components the scene held, which a cache of what came after its last look is told.
    uint64_t inserted = s.componentsInsertedVersion();
    s.find("Levels/B")->setActive(true);
    EXPECT_NE(s.componentsInsertedVersion(), inserted);
    EXPECT_EQ(s.find("Levels/A")->childCount(), 0u);
    inserted = s.componentsInsertedVersion();
    s.find("Levels/A")->setActive(true);
    EXPECT_NE(s.componentsInsertedVersion(), inserted);
    EXPECT_EQ(dump(s), eager);
    // In the first round the counter stays where it was. In the second it rises by 2, once for A
    // and once for B.
    EXPECT_EQ(SceneLoader::deferredReplays(), replays + (load ? 2u : 0u));
    auto* gate = s.find("Levels/A/Gate")->get<Holder>();
    EXPECT_EQ(gate->peer.get(), s.find("Managers")->get<Holder>());
    EXPECT_EQ(gate->target.get(), s.find("Levels/Side"));
    ASSERT_EQ(gate->list.size(), 3u);
    EXPECT_EQ(gate->list[0].get(), s.find("Levels/A"));
    EXPECT_EQ(gate->list[2].get(), s.find("Levels/A/Gate/Inner"));
    EXPECT_EQ(s.find("Levels/A/Part")->get<Holder>()->target.get(), s.find("Levels"));
    EXPECT_EQ(s.find("Levels/A/Gate")->get<TriggerBinding>()->calls[0].resolved.get(), s.find("Managers")->get<Holder>());
    EXPECT_TRUE(s.find("Levels/A/Gate/Inner")->activeInScene());
    // Off and on again: built once.
    s.find("Levels/A")->setActive(false);
    s.find("Levels/A")->setActive(true);
    // The two children are Gate and Part; a second build on reactivation would have added to them.
    EXPECT_EQ(s.find("Levels/A")->childCount(), 2u);
  }

  // The validator builds a lazy include's children at once: their errors are found without playing.
  write("levels/bad.json", R"({"name": "Bad", "active": false, "children": [{"name": "X", "colour": 1}]})");
  // The bad field sits in a level that is both inactive and lazy. The message has to name the
  // level's file and the path inside that file, not the place of the include in the scene.
  write("scene.json", R"({"objects": [{"include": "levels/bad.json", "lazy": true}]})");
  auto errors = errorsOf("scene.json");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("levels/bad.json: /children/0/colour: unknown field of an object"), std::string::npos) << errors[0];
  write("scene.json", R"({"objects": [{"include": "levels/lv.json", "lazy": 3}]})");
  errors = errorsOf("scene.json");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("scene.json: /objects/0/lazy: expected true or false, got the number 3"), std::string::npos) << errors[0];
}

// Reloads as the game makes them, between frames that destroyed and spawned objects: each builds the scene
// the first load built.
TEST_F(SceneLoaderTest, AReloadAfterFramesThatDestroyedAndSpawnedObjectsBuildsWhatTheFirstLoadBuilt) {
  write("templates/coin.json", R"({"name": "Coin", "children": [{"name": "Shine"}],
      "components": [{"type": "Holder", "target": "./Shine", "count": 3}]})");
  // One level file is included twice below, once with an override and once inactive, and it holds
  // an inactive child itself, so the reload has to restore flags and overrides per include.
  write("levels/one.json", R"({"name": "LevelFile", "tag": "Lvl", "children": [{"name": "Gate", "rotation": [10, 0, 0],
      "components": [{"type": "Holder", "title": "gate", "peer": "Managers", "target": ".."}]}, {"name": "Off", "active": false,
      "components": [{"type": "Holder", "title": "off"}]}]})");
  write("scene.json", R"({"objects": [
    {"name": "Managers", "tag": "Boss", "position": [1, 2, 3],
     "components": [{"type": "Holder", "title": "a title longer than a short text", "spawnable": "templates/coin.json"}]},
    {"name": "Levels", "children": [{"include": "levels/one.json", "name": "Level1", "with": {"Gate:Holder": {"count": 9}}},
                                    {"include": "levels/one.json", "name": "Level2", "active": false}]}]})");
  SceneLoader::install(dir.string());
  Engine engine;
  // Unlike the tests built on loadInto, nothing here clears the scene between loads; loadScene has
  // to replace what is there, or the dumps would differ.
  engine.setSceneFile("scene.json");
  ASSERT_TRUE(engine.loadScene());
  const std::string first = dump(engine.scene());
  const uint64_t replaysBefore = SceneLoader::replays();
  // Destroys in turn an object inside an include, a root that others refer to, and a whole
  // subtree. In the last round the coin spawned under Level1 goes with it.
  for (const char* doomed : {"Levels/Level1/Gate", "Managers", "Levels"}) {
    SCOPED_TRACE(doomed);
    Scene& scene = engine.scene();
    // Looked up again in each round, because the reload that closed the previous round built new
    // objects.
    auto* h = scene.find("Managers")->get<Holder>();
    scene.spawn(*h->spawnable, {1, 0, 0}, kQuatIdentity, scene.find("Levels/Level1"));
    scene.destroy(*scene.find(doomed));
    engine.runFrame(0.02);
    ASSERT_TRUE(engine.loadScene());
    EXPECT_EQ(dump(engine.scene()), first);
  }
  // Each of the three reloads must have used the compiled form, so the spawning and destroying in
  // between did not make it unusable.
  EXPECT_EQ(SceneLoader::replays(), replaysBefore + 3);
}

TEST_F(SceneLoaderTest, ACopyOfATemplateIsBuiltAgainAsTheFirstCopyWasAndChangedFilesAreReadAgain) {
  // A rich template: an include with "with", placements, flags, references inside the copy (objects,
  // components, lists, records), a long text, an enum, a binding that checks its call against the scene.
  const std::string part = R"({"name": "Part", "children": [{"name": "Tip", "components": [{"type": "Holder", "title": "tip"}]}]})";
  // Kept in a variable because the test later derives the changed file from this same text.
  write("levels/part.json", part);
  write("templates/fx.json", R"({"name": "Fx", "tag": "Effect", "rotation": [0, 30, 0], "children": [
      {"name": "Shine", "active": false, "position": [0.25, 1, 0], "scale": [0.5, 0.5, 0.5]},
      {"include": "levels/part.json", "name": "Inner", "position": [1, 0, 0], "with": {"Tip:Holder": {"count": 5}}}],
    "components": [
      {"type": "Holder", "target": "./Shine", "peer": "./Inner/Tip", "list": [".", null, "./Inner"], "enabled": false,
       "title": "a title longer than any short string", "mood": "Angry", "tint": "#10203040", "turn": [0, 0, 45],
       "slots": [{"label": "x", "weight": 2}], "packed": [{"small": "One"}]},
      {"type": "TriggerBinding", "calls": [{"target": ".", "component": "Holder", "operation": "Pass", "arg": true}]}]})");
  // Not compiled, and copied as before: a reference that leaves the copy, and a template named in a copy.
  write("templates/outside.json", R"({"name": "Out", "components": [{"type": "Holder", "target": "Managers"}]})");
  // The template outside.json refers to "Managers", which is no part of a copy, and nested.json
  // names another template. The loop below expects no replay for either, but still equal copies.
  write("templates/nested.json", R"({"name": "Nest", "components": [{"type": "Holder", "spawnable": "templates/outside.json"}]})");
  // A, B and C share one position. A copy spawned at (1, 2, 3) then gets the same local placement
  // under each of them, which dumpCopy's exact bits require.
  write("scene.json", R"({"objects": [{"name": "Managers", "components": [
      {"type": "Holder", "spawnable": "templates/fx.json", "list": [], "slots": []}]},
    {"name": "A", "position": [3, 0, 0]}, {"name": "B", "position": [3, 0, 0]}, {"name": "C", "position": [3, 0, 0]}]})");
  Engine engine;
  ASSERT_TRUE(loadInto(engine, "scene.json"));
  SceneLoader::install(dir.string());
  Scene& scene = engine.scene();
  SceneLoader loader(dir.string());
  SceneObject* a = scene.find("A");
  SceneObject* b = scene.find("B");
  SceneObject* c = scene.find("C");
  Holder* managers = scene.find("Managers")->get<Holder>();
  for (const char* name : {"templates/fx.json", "templates/outside.json", "templates/nested.json"}) {
    SCOPED_TRACE(name);
    // The same template twice: as the scene named it (compiled while the scene loaded, when it can be), and
    // as one no scene named (built from its JSON first, then from the form that first copy compiled).
    auto named = loader.loadTemplate(name);
    ASSERT_TRUE(named);
    // Builds a separate template object from the same file name and JSON, so it starts without any
    // form compiled while the scene loaded.
    const ObjectTemplate unnamed(named->file(), named->root());
    const uint64_t before = SceneLoader::spawnReplays();
    SceneObject* first = scene.spawn(unnamed, {1, 2, 3}, kQuatIdentity, a);
    SceneObject* second = scene.spawn(unnamed, {1, 2, 3}, kQuatIdentity, b);
    SceneObject* third = scene.spawn(*named, {1, 2, 3}, kQuatIdentity, c);
    ASSERT_TRUE(first && second && third);
    // For fx.json two of the three spawns are replays: the second copy of the unnamed template and
    // the copy of the named one. The first copy is built from JSON and is not counted.
    EXPECT_EQ(SceneLoader::spawnReplays(), before + (std::string(name) == "templates/fx.json" ? 2 : 0));
    EXPECT_EQ(dumpCopy(*second), dumpCopy(*first));
    EXPECT_EQ(dumpCopy(*third), dumpCopy(*first));
    // The position given to spawn is a world position. The parent stands at x = 3, so the copy's
    // local x is -2 and the world value matches only within rounding.
    EXPECT_LT(length(second->placement().position() - Vec3(1, 2, 3)), 1e-5f);
    EXPECT_TRUE(second->activeInScene());
  }
  SceneObject* copy = b->findChild("Fx");
  ASSERT_TRUE(copy);
  // The binding's target "." has to resolve to the Holder of this very copy, not to that of a copy
  // made earlier.
  EXPECT_EQ(copy->get<TriggerBinding>()->calls[0].resolved.get(), copy->get<Holder>());
  EXPECT_EQ(copy->get<Holder>()->peer.get(), copy->find("Inner/Tip")->get<Holder>());
  EXPECT_EQ(copy->find("Inner/Tip")->get<Holder>()->count, 5);

  // An included file rewritten with bytes of the same length is read again by the next copy.
  std::string changed = part;
  // The quotes are part of the search, so exactly five characters are replaced by five. The match
  // is case-sensitive and leaves the object name "Tip" alone.
  changed.replace(changed.find("\"tip\""), 5, "\"top\"");
  write("levels/part.json", changed);
  // Spawns from the template object the scene has held since its load, so the included file has to
  // be checked when a copy is made and not only when the template is read.
  SceneObject* third = scene.spawn(*managers->spawnable, {0, 0, 0}, kQuatIdentity, a);
  ASSERT_TRUE(third);
  EXPECT_EQ(third->find("Inner/Tip")->get<Holder>()->title, "top");
  // The template's own file, rewritten: the scene's next load reads it into a new template, and its copies
  // follow the new text.
  write("templates/fx.json", R"({"name": "Fy"})");
  scene.clear();
  ASSERT_TRUE(loadInto(engine, "scene.json"));
  // Fetched again after the load, since the earlier managers pointer belonged to the scene that
  // was cleared.
  Holder* reloaded = scene.find("Managers")->get<Holder>();
  // Two copies, so a later one is checked as well as the first. The new text has no components, so
  // anything left from the old template would show.
  for (int i = 0; i < 2; ++i) {
    SceneObject* fresh = scene.spawn(*reloaded->spawnable, {0, 0, 0}, kQuatIdentity);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->name(), "Fy");
    EXPECT_TRUE(fresh->components().empty());
  }
}

TEST_F(SceneLoaderTest, ANarrowEnumIsStoredAtItsOwnWidthAndLeavesItsNeighboursAlone) {
  // Fields are read in name order: "after" and "last" are stored before "small", which a wide store would overwrite.
  write("scene.json", R"({"objects": [{"name": "P", "components": [{"type": "Holder", "packed": [
    {"after": true, "last": true, "small": "Two"}, {"after": true, "last": true, "small": "One"}]}]}]})");
  Engine engine;
  ASSERT_TRUE(loadInto(engine, "scene.json"));
  auto& packed = engine.scene().find("P")->get<Holder>()->packed;
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_EQ(packed[0].small, Small::Two);
  EXPECT_EQ(packed[1].small, Small::One);
  // Were the enum stored as four bytes from offset 1, it would cover after and last and reach the
  // next record's first byte. The value of Two is 2, so on a little-endian machine the three bytes
  // behind it would become 0 and these bools false. Checking before in both records catches a
  // store that spills from one list entry into the next.
  for (auto& p : packed) {
    EXPECT_TRUE(p.before);
    EXPECT_TRUE(p.after);
    EXPECT_TRUE(p.last);
  }
}

TEST_F(SceneLoaderTest, AnIncludedElementTakesSettingsFromBesideTheInclude) {
  write("templates/gate.json", R"({"name": "Gate", "children": [{"name": "Label", "components": [{"type": "Holder", "title": "?"}]}],
      "components": [{"type": "Holder", "title": "plain", "count": 1, "target": "./Label"}]})");
  // A key in "with" is either a component type, meaning the included element's own component, or a
  // child path and a type joined by a colon. B has no overrides and shows that those of A do not
  // leak into the shared template.
  write("scene.json", R"({"objects": [{"name": "Level", "children": [
    {"include": "templates/gate.json", "name": "A", "position": [0, 0, 5],
     "with": {"Holder": {"title": "maths", "speed": 2}, "Label:Holder": {"title": "2 + 2"}}},
    {"include": "templates/gate.json", "name": "B"}]}]})");
  ASSERT_TRUE(errorsOf("scene.json").empty()) << errorsOf("scene.json")[0];
  Engine engine;
  ASSERT_TRUE(loadInto(engine, "scene.json"));
  auto* a = engine.scene().find("Level/A")->get<Holder>();
  auto* b = engine.scene().find("Level/B")->get<Holder>();
  EXPECT_EQ(a->title, "maths");
  EXPECT_EQ(a->count, 1);  // settings not named beside the include stay the element's own
  EXPECT_FLOAT_EQ(a->speed, 2.f);
  // A's Holder was changed by "with", yet its reference still comes from the template and leads to
  // A's own Label.
  EXPECT_EQ(a->target.get(), engine.scene().find("Level/A/Label"));
  EXPECT_EQ(engine.scene().find("Level/A/Label")->get<Holder>()->title, "2 + 2");
  EXPECT_EQ(b->title, "plain");
  EXPECT_EQ(engine.scene().find("Level/B/Label")->get<Holder>()->title, "?");

  // The expected texts are fragments. Keys of "with" are escaped as in a JSON Pointer, so the "/"
  // in "Nope/Child" reads "~1" in the path, while the quoted child name keeps its slash.
  struct Row {
    const char* with;
    const char* expect;
  } rows[] = {
      {R"({"Nope/Child:Holder": {}})", "/with/Nope~1Child:Holder: the included element has no child 'Nope/Child'"},
      {R"({"TriggerBinding": {}})", "/with/TriggerBinding: '.' of the included element has no TriggerBinding component"},
      {R"({"Holder": {"sped": 1}})", "scene.json: /objects/0/with/Holder/sped: unknown field of Holder"},
      {R"({"Holder": {"type": "Other"}})", "cannot be changed"},
      {R"({"Holder": 3})", "expected the settings of a Holder component"},
      {R"([1])", "/with: expected"},
  };
  for (auto& r : rows) {
    write("scene.json", std::string(R"({"objects": [{"include": "templates/gate.json", "with": )") + r.with + "}]}");
    auto errors = errorsOf("scene.json");
    ASSERT_FALSE(errors.empty()) << r.with;
    EXPECT_NE(errors[0].find(r.expect), std::string::npos) << errors[0] << "\n  wanted: " << r.expect;
  }
}

TEST_F(SceneLoaderTest, AnIncludedElementTakesChildPlacementsAndExtraChildrenFromBesideTheInclude) {
  // Wall, Cap and Exit all have placements of their own, so the test can tell a value taken from
  // "place" from one that stayed as the element gave it.
  write("templates/piece.json", R"({"name": "Piece", "components": [{"type": "Holder", "title": "piece"}], "children": [
      {"name": "Wall", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [1, 1, 10], "children": [{"name": "Cap", "position": [0, 1, 0]}]},
      {"name": "Exit", "position": [0, 0, 10], "components": [{"type": "Holder", "title": "exit"}]}]})");
  // Guard is an extra child of A, so its "../Exit" goes up to A and down to A's own Exit. Inner
  // includes the same element inside A, and must keep Exit at z = 10 although A moves its own to
  // 20.
  write("scene.json", R"({"objects": [{"name": "Level", "children": [
    {"include": "templates/piece.json", "name": "A", "position": [0, 0, 50],
     "place": {"Wall": {"scale": [1, 1, 20]}, "Wall/Cap": {"position": [0, 3, 0]}, "Exit": {"position": [0, 0, 20]}},
     "with": {"Holder": {"title": "long"}},
     "children": [{"name": "Guard", "components": [{"type": "Holder", "title": "guard", "peer": "../Exit"}]},
                  {"include": "templates/piece.json", "name": "Inner"}]},
    {"include": "templates/piece.json", "name": "B"}]}]})");
  ASSERT_TRUE(errorsOf("scene.json").empty()) << errorsOf("scene.json")[0];
  // Each round has its own Engine, so the compiled form used in the second has to outlive the
  // engine that first loaded the scene.
  for (int load = 0; load < 2; ++load) {  // the second load is built from the compiled form of the first
    Engine engine;
    ASSERT_TRUE(loadInto(engine, "scene.json"));
    Scene& scene = engine.scene();
    SceneObject* a = scene.find("Level/A");
    ASSERT_TRUE(a);
    const Placement& wall = scene.find("Level/A/Wall")->placement();
    EXPECT_EQ(wall.localScale(), Vec3(1, 1, 20));
    EXPECT_EQ(wall.localPosition(), Vec3(1, 2, 3));  // what the place does not name stays the element's
    // The angles are computed back from a stored quaternion, hence the tolerance; position and
    // scale are stored as given and compared exactly.
    EXPECT_LT(length(wall.localEulerDeg() - Vec3(0, 90, 0)), 1e-3f);
    EXPECT_EQ(scene.find("Level/A/Wall/Cap")->placement().localPosition(), Vec3(0, 3, 0));
    EXPECT_EQ(scene.find("Level/A/Exit")->placement().localPosition(), Vec3(0, 0, 20));
    EXPECT_EQ(a->get<Holder>()->title, "long");
    // The extra children come after the element's own, in order, and their references start from themselves.
    ASSERT_EQ(a->children().size(), 4u);
    // Indices 0 and 1 are the element's own Wall and Exit, so the two extra children start at 2.
    EXPECT_EQ(a->children()[2]->name(), "Guard");
    EXPECT_EQ(a->children()[3]->name(), "Inner");
    EXPECT_EQ(a->children()[2]->get<Holder>()->peer.get(), scene.find("Level/A/Exit")->get<Holder>());
    EXPECT_EQ(scene.find("Level/A/Inner/Exit")->placement().localPosition(), Vec3(0, 0, 10));
    // Another include of the same element keeps the element's own placements.
    EXPECT_EQ(scene.find("Level/B/Wall")->placement().localScale(), Vec3(1, 1, 10));
    EXPECT_EQ(scene.find("Level/B/Exit")->placement().localPosition(), Vec3(0, 0, 10));
    EXPECT_EQ(scene.find("Level/B")->children().size(), 2u);
  }

  // "place" reaches only downwards: "." and ".." are refused as children, although references
  // accept both. A fault in an extra child is reported in scene.json under "children", since that
  // is where its text stands, and not in the included template.
  struct Row {
    const char* beside;
    const char* expect;
  } rows[] = {
      {R"("place": {"Nope": {"position": [0, 0, 0]}})", "scene.json: /objects/0/place/Nope: the included element has no child 'Nope'"},
      {R"("place": {"Wall/Nope": {"scale": [1, 1, 1]}})", "/objects/0/place/Wall~1Nope: the included element has no child 'Wall/Nope'"},
      {R"("place": {"..": {"scale": [1, 1, 1]}})", "/objects/0/place/..: the included element has no child '..'"},
      {R"("place": {".": {"scale": [1, 1, 1]}})", "/objects/0/place/.: the included element has no child '.'"},
      {R"("place": {"Wall": {"size": [1, 1, 1]}})", "/objects/0/place/Wall/size: unknown field of a child's placement (expected position, rotation, scale)"},
      {R"("place": {"Wall": {"position": [1, 2]}})", "/objects/0/place/Wall/position: expected [x, y, z] of finite numbers"},
      {R"("place": {"Wall": {"scale": [1, -1, 1]}})", "/objects/0/place/Wall/scale: expected a scale of 0 or more"},
      {R"("place": {"Wall": [1, 2, 3]})", "/objects/0/place/Wall: expected the placement of a child"},
      {R"("place": [1])", "/objects/0/place: expected {\"Child/Path\""},
      {R"("children": {"name": "X"})", "/objects/0/children: expected a list of objects"},
      {R"("children": [{"name": "X", "colour": 1}])", "/objects/0/children/0/colour: unknown field of an object"},
      {R"("children": [{"include": "templates/none.json"}])", "/objects/0/children/0/include: cannot read file 'templates/none.json'"},
      {R"("sizes": {})", "/objects/0/sizes: unknown field beside include"},
  };
  for (auto& r : rows) {
    // Each row is the inside of a JSON object, placed next to the include, so the paths in the
    // messages start at /objects/0.
    write("scene.json", std::string(R"({"objects": [{"include": "templates/piece.json", )") + r.beside + "}]}");
    auto errors = errorsOf("scene.json");
    ASSERT_FALSE(errors.empty()) << r.beside;
    EXPECT_NE(errors[0].find(r.expect), std::string::npos) << errors[0] << "\n  wanted: " << r.expect;
  }
}

TEST_F(SceneLoaderTest, EveryBadInputNamesFilePathAndExpectation) {
  // Each scene is validated alone and only its first error is examined. The rows go from component
  // fields through references, includes and templates to binding calls and broken JSON. The whole
  // number 3000000000 fails for its range, being above 2147483647, while 2.5 fails for not being
  // whole.
  struct Row {
    const char* scene;
    const char* expect;  // a fragment of the first error
  } rows[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "scene.json: /objects/0/components/0/type: unknown component type \"Nope\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "sped": 1}]}]})", "/objects/0/components/0/sped: unknown field of Holder"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "speed": "fast"}]}]})", "/objects/0/components/0/speed: expected a number, got the text \"fast\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 2.5}]}]})", "/count: expected a whole number"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "count": 3000000000}]}]})", "/count: expected a whole number within 32 bits"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "target": "No/Where"}]}]})", "/target: no object at path \"No/Where\""},
      {R"({"objects": [{"name": "A"}, {"name": "B", "components": [{"type": "Holder", "peer": "A"}]}]})", "/objects/1/components/0/peer: object \"A\" has no Holder"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "mood": "Sad"}]}]})", "/mood: expected one of Calm, Angry"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "offset": [1, 2]}]}]})", "/offset: expected [x, y, z]"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "slots": [{"lable": "x"}]}]}]})", "/slots/0/lable: unknown field of"},
      {R"({"objects": [{"name": "A", "colour": 1}]})", "/objects/0/colour: unknown field of an object"},
      {R"({"objects": [{"include": "scene.json"}]})", "includes itself"},
      {R"({"objects": [{"include": "../etc/passwd"}]})", "expected a file name inside the assets folder"},
      {R"({"objects": [{"include": "levels/missing.json"}]})", "cannot read file 'levels/missing.json'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder", "spawnable": "templates/none.json"}]}]})", "cannot read template file"},
      {R"({"objects": [{"name": "A", "components": [{"type": "TriggerBinding", "calls": [{"target": "A", "component": "Holder", "operation": "Pass"}]}]}]})", "has no Holder"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder"}, {"type": "TriggerBinding", "calls": [{"target": "A", "component": "Holder", "operation": "Pass", "arg": 1}]}]}]})", "Holder.Pass expects true or false, got 1"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Holder"}, {"type": "TriggerBinding", "calls": [{"target": "A", "component": "Holder", "operation": "Fly"}]}]}]})", "Holder has no operation \"Fly\""},
      {R"({"objects": [{"name": "A"},)", "not valid JSON"},
      {R"([1, 2])", "expected a scene {\"objects\": [...]}"},
  };
  for (auto& r : rows) {
    write("scene.json", r.scene);
    auto errors = errorsOf("scene.json");
    ASSERT_FALSE(errors.empty()) << r.scene;
    EXPECT_NE(errors[0].find(r.expect), std::string::npos) << errors[0] << "\n  wanted: " << r.expect;
  }
}

TEST_F(SceneLoaderTest, DeepNestingAndGarbageNeverCrash) {
  std::string deep = R"({"objects": [)";
  // Each step opens an object and its list of children, and the second loop closes both again. The
  // text is valid JSON with about 600 levels, so the complaint has to be about depth and not
  // syntax.
  for (int i = 0; i < 300; ++i) deep += R"({"name": "n", "children": [)";
  for (int i = 0; i < 300; ++i) deep += "]}";
  deep += "]}";
  write("scene.json", deep);
  auto errors = errorsOf("scene.json");
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("nested deeper"), std::string::npos);
  // A value 100,000 lists deep, in a setting and in a template: refused at the list that goes too deep, before
  // anything walks it.
  std::string lists(100000, '[');
  lists += std::string(100000, ']');
  // The template is as deep as the scene's own setting. Just one error is expected in the first
  // check, for the scene's list; the second check leaves that list out, so the template's is
  // reached.
  write("templates/deep.json", R"({"name": "D", "components": [{"type": "Holder", "list": )" + lists + "}]}");
  write("scene.json", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "spawnable": "templates/deep.json",
      "list": )" + lists + "}]}]}");
  errors = errorsOf("scene.json");
  ASSERT_EQ(errors.size(), 1u) << errors.back();
  // Searching backwards from position 0 can only match at the very start, so this tests that the
  // message begins with the path.
  EXPECT_EQ(errors[0].rfind("scene.json: /objects/0/components/0/list/0/0/0/", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("/0: values nested deeper than 64 levels"), std::string::npos) << errors[0];
  write("scene.json", R"({"objects": [{"name": "A", "components": [{"type": "Holder", "spawnable": "templates/deep.json"}]}]})");
  errors = errorsOf("scene.json");
  ASSERT_EQ(errors.size(), 1u);
  // The fault lies in the template, so the message first says which template could not be loaded
  // and then gives the path within it.
  EXPECT_NE(errors[0].find("cannot load template 'templates/deep.json': /components/0/list/0/"), std::string::npos) << errors[0];
  // As deep as allowed still loads.
  std::string most = R"({"objects": [{"name": "A", "components": [{"type": "Holder", "list": )";
  const int listsAllowed = 64 - 5;  // the file, "objects", the object, "components", the component
  // With 59 lists allowed, 58 brackets come first and "[1.5]" is the 59th list. Together with the
  // five levels around them that makes exactly 64, the deepest that is still read.
  most += std::string(listsAllowed - 1, '[') + "[1.5]" + std::string(listsAllowed - 1, ']') + "}]}]}";
  write("scene.json", most);
  errors = errorsOf("scene.json");
  ASSERT_FALSE(errors.empty());  // a list of lists is not a list of numbers, but it is read, not refused
  EXPECT_EQ(errors[0].find("nested deeper"), std::string::npos) << errors[0];
  // The inputs include an empty file, bytes that are not UTF-8, wrong types inside valid JSON, and
  // numbers too large for a double. The wording is left open; what counts is that each gives at
  // least one error and the process survives.
  for (const char* junk : {"", "\xff\xfe", "{\"objects\": 5}", "{\"objects\": [null, 3, \"x\"]}", "nul", "7e7777777777777777777",
                           "{\"objects\": [{\"name\": \"A\", \"position\": [1e999, 0, 0]}]}"}) {
    write("scene.json", junk);
    EXPECT_FALSE(errorsOf("scene.json").empty()) << junk;
  }
}

TEST_F(SceneLoaderTest, TriggerBindingCallsWithItsFixedArgumentForTheTagOnly) {
  // The calls cover an operation with a bool, one with a text, and an entry that switches its
  // target off instead of naming an operation.
  write("scene.json", R"({"objects": [
    {"name": "Gm", "components": [{"type": "Holder"}]},
    {"name": "Gate", "components": [{"type": "TriggerBinding", "calls": [
      {"target": "Gm", "component": "Holder", "operation": "Pass", "arg": true},
      {"target": "Gm", "component": "Holder", "operation": "Named", "arg": "Right"},
      {"target": "Gm", "activate": false}]}]}]})");
  SceneLoader::install(dir.string());
  Engine engine;
  engine.setSceneFile("scene.json");
  ASSERT_TRUE(engine.loadScene());
  auto* gate = engine.scene().find("Gate")->get<TriggerBinding>();
  auto* gm = engine.scene().find("Gm");
  // The object is created at run time without the tag, and the trigger hook is called directly, so
  // no physics is involved.
  SceneObject& other = engine.scene().create("Other");
  gate->onTriggerEnter(other);
  EXPECT_TRUE(gm->get<Holder>()->calls.empty());
  // The JSON gives the binding no tag, so "Player" is what it reacts to by default. The first call
  // above therefore had to leave the log empty.
  other.setTag("Player");
  gate->onTriggerEnter(other);
  // Both operations ran once and in the order of the list. The third call then switched Gm off.
  EXPECT_EQ(gm->get<Holder>()->calls, (std::vector<std::string>{"good", "Right"}));
  EXPECT_FALSE(gm->activeSelf());
}

TEST_F(SceneLoaderTest, ActivationBindingCallsOnActivationAfterItsDelay) {
  // Now and Later are active themselves and wait only for their parent Win, so switching Win on
  // activates both at the same moment.
  write("scene.json", R"({"objects": [
    {"name": "Gm", "components": [{"type": "Holder"}]},
    {"name": "Win", "active": false, "children": [
      {"name": "Now", "components": [{"type": "ActivationBinding", "calls": [{"target": "Gm", "component": "Holder", "operation": "Hit"}]}]},
      {"name": "Later", "components": [{"type": "ActivationBinding", "delay": 1.0,
        "calls": [{"target": "Gm", "component": "Holder", "operation": "Named", "arg": "late"}]}]}]}]})");
  SceneLoader::install(dir.string());
  Engine engine;
  engine.setSceneFile("scene.json");
  ASSERT_TRUE(engine.loadScene());
  auto& calls = engine.scene().find("Gm")->get<Holder>()->calls;
  // Half a second passes while Win is still off. It must not count towards Later's delay, which
  // starts at activation.
  engine.runFrame(0.5);
  EXPECT_TRUE(calls.empty());
  engine.scene().find("Win")->setActive(true);
  // The binding without a delay has already called when setActive returns; no frame has run since.
  EXPECT_EQ(calls, (std::vector<std::string>{"hit"}));
  // Four frames of 0.2 make 0.8 seconds, short of the delay of 1.0. The next frame of 0.25 brings
  // the total to 1.05 and releases the late call.
  for (int i = 0; i < 4; ++i) engine.runFrame(0.2);
  EXPECT_EQ(calls.size(), 1u);
  engine.runFrame(0.25);
  EXPECT_EQ(calls, (std::vector<std::string>{"hit", "late"}));
}

TEST_F(SceneLoaderTest, ACallToATargetDestroyedInPlayIsSkippedQuietly) {
  // Screen holds both kinds of call, an operation on Gm and a switch-off of Other, so a missing
  // target is tried for each.
  write("scene.json", R"({"objects": [
    {"name": "Gm", "components": [{"type": "Holder"}]},
    {"name": "Other", "components": [{"type": "Holder"}]},
    {"name": "Screen", "active": false, "components": [{"type": "ActivationBinding", "calls": [
      {"target": "Gm", "component": "Holder", "operation": "Hit"},
      {"target": "Other", "activate": false}]}]}]})");
  SceneLoader::install(dir.string());
  EngineConfig cfg;
  // Needed for the check at the end, which counts error lines in the captured log.
  cfg.captureLog = true;
  Engine engine(cfg);
  engine.setSceneFile("scene.json");
  ASSERT_TRUE(engine.loadScene());
  // The targets go after a load that resolved them, and a frame runs before the bindings fire.
  // That sets this case apart from a path that was wrong in the file, which the load reports.
  engine.scene().destroy(*engine.scene().find("Gm"));
  engine.scene().destroy(*engine.scene().find("Other"));
  engine.runFrame(1.0 / 60);
  engine.scene().find("Screen")->setActive(true);
  EXPECT_EQ(engine.log().count(LogLevel::Error), 0u) << "the loader saw both targets; gone in play, there is nothing to call";
}

}  // namespace

// What the game does with a scene of lazy includes, as one text: the load's error lines, then, once every object
// is switched on, the lines the levels coming up added.
struct GameRun {
  bool ok = false;
  std::vector<std::string> atLoad, atActivation;
};

GameRun playLazy(const fs::path& dir, const std::function<void()>& betweenLoadAndActivation = {}) {
  SceneLoader::install(dir.string());
  EngineConfig cfg;
  cfg.memoryStore = true;
  cfg.assetDir = dir.string();
  cfg.captureLog = true;
  Engine engine(cfg);
  engine.setSceneFile("scene.json");
  GameRun run;
  run.ok = engine.loadScene();
  for (auto& l : engine.log().lines()) run.atLoad.push_back(l.text);
  // The log is copied and then cleared, so what follows contains only lines that activation and
  // the frame add.
  engine.log().clear();
  if (betweenLoadAndActivation) betweenLoadAndActivation();
  // Held in a std::function because a lambda cannot call itself by name otherwise. It captures the
  // variable by reference, which is fine as both live until the function returns.
  std::function<void(SceneObject&)> on = [&](SceneObject& o) {
    // The object is switched on before its children are counted, since for a lazy include this
    // call is what makes them. The loop reads the count afresh in each round.
    o.setActive(true);
    for (size_t i = 0; i < o.childCount(); ++i) on(*o.children()[i]);
  };
  for (size_t i = 0; i < engine.scene().roots().size(); ++i) on(*engine.scene().roots()[i]);
  engine.runFrame(1.0 / 60);
  for (auto& l : engine.log().lines()) run.atActivation.push_back(l.text);
  return run;
}

// A path from outside a lazy include into its children (a place or with beside an include around it, a
// reference) finds nothing at load in the game: the validator, which builds every level, says so too, and
// both say why. A path to the lazy object itself, or from inside it outwards, is fine.
TEST_F(SceneLoaderTest, APathIntoALazyIncludesChildrenIsAnErrorForTheValidatorAsForTheGame) {
  // Gate's "../.." leads from inside the lazy level out to El, the direction that stays allowed
  // and must not produce an error.
  write("levels/lv.json", R"({"name": "Lv", "active": false, "components": [{"type": "Holder"}], "children": [
      {"name": "Gate", "components": [{"type": "Holder", "title": "gate", "target": "../.."}], "children": [{"name": "Inner"}]}]})");
  write("templates/el.json", R"({"name": "El", "children": [{"include": "levels/lv.json", "lazy": true}]})");
  // Only the beginning of the explanation, up to the middle of its sentence. The validator's
  // message is compared by its start, so the rest of the wording is not fixed here.
  const std::string hint = "('El/Lv' is a lazy include: its children are made when it first comes up";
  // The first four rows reach for Gate or Inner inside the lazy level, through "place", "with" and
  // a reference. The last uses the same three means on Lv itself, which exists from the load on,
  // and expects no error.
  struct Row {
    const char* objects;
    std::string error;  // empty: none
  } rows[] = {
      {R"({"include": "templates/el.json", "place": {"Lv/Gate": {"position": [1, 2, 3]}}})",
       "scene.json: /objects/0/place/Lv~1Gate: the included element has no child 'Lv/Gate' " + hint},
      {R"({"include": "templates/el.json", "place": {"Lv/Gate/Inner": {"scale": [1, 2, 3]}}})",
       "scene.json: /objects/0/place/Lv~1Gate~1Inner: the included element has no child 'Lv/Gate/Inner' " + hint},
      {R"({"include": "templates/el.json", "with": {"Lv/Gate:Holder": {"title": "x"}}})",
       "scene.json: /objects/0/with/Lv~1Gate:Holder: the included element has no child 'Lv/Gate' " + hint},
      {R"({"include": "templates/el.json"}, {"name": "M", "components": [{"type": "Holder", "target": "El/Lv/Gate"}]})",
       "scene.json: /objects/1/components/0/target: no object at path \"El/Lv/Gate\" " + hint},
      {R"({"include": "templates/el.json", "place": {"Lv": {"position": [1, 2, 3]}}, "with": {"Lv:Holder": {"title": "y"}}},
          {"name": "M", "components": [{"type": "Holder", "target": "El/Lv", "peer": "El/Lv"}]})", ""},
  };
  // Each scene goes through the validator and then through a played game, as the two have to
  // agree.
  for (const Row& r : rows) {
    write("scene.json", std::string(R"({"objects": [)") + r.objects + "]}");
    const std::vector<std::string> validator = errorsOf("scene.json");
    const GameRun game = playLazy(dir);
    if (r.error.empty()) {
      EXPECT_TRUE(validator.empty()) << validator[0];
      EXPECT_TRUE(game.ok && game.atLoad.empty() && game.atActivation.empty()) << r.objects;
      continue;
    }
    ASSERT_EQ(validator.size(), 1u) << r.objects;
    EXPECT_EQ(validator[0].rfind(r.error, 0), 0u) << validator[0] << "\n  wanted: " << r.error;
    EXPECT_FALSE(game.ok);
    ASSERT_EQ(game.atLoad.size(), 1u) << r.objects;
    // The validator's message was matched by its start only, but the game's line has to equal it
    // in full.
    EXPECT_EQ(game.atLoad[0], validator[0]);
    EXPECT_TRUE(game.atActivation.empty()) << game.atActivation[0];
  }
}

// A level comes up from the file as its object was made at load (read whole then), whatever became of the file
// since: its object and children stay one level. What it includes is read when it comes up; what it cannot
// have then (an element gone, a reference out of it that leads nowhere now, a file that includes itself through
// the children beside an include) is an error line naming the file and the JSON path, the rest of the level is
// made and the game goes on. The same whether the level is built from its file or from its compiled form.
TEST_F(SceneLoaderTest, ALazyLevelComesUpAsLoadedAndNamesWhatItCannotHaveThen) {
  // The three children cover what a level may need when it comes up: a reference out of it, a lazy
  // level nested in it, and an element with a placement and an extra child beside the include.
  const std::string level = R"({"name": "Lv", "active": false, "components": [{"type": "Holder"}], "children": [
      {"name": "Gate", "components": [{"type": "Holder", "title": "gate", "peer": "M"}]},
      {"include": "levels/inner.json", "lazy": true},
      {"include": "templates/el.json", "place": {"Leg": {"position": [0, 0, 2]}}, "children": [{"name": "Extra"}]}]})";
  // Writes all four files again before each pass, because a row may have overwritten or removed
  // one. The bytes are the same as before, so a form compiled from them can still apply.
  auto restore = [&] {
    write("scene.json", R"({"objects": [{"name": "M", "components": [{"type": "Holder"}]}, {"include": "levels/lv.json", "lazy": true}]})");
    write("levels/lv.json", level);
    write("levels/inner.json", R"({"name": "In", "active": false, "children": [{"name": "Deep", "components": [{"type": "Holder"}]}]})");
    write("templates/el.json", R"({"name": "El", "children": [{"name": "Leg"}]})");
  };
  Engine* live = nullptr;  // the run's engine, for a change made inside the game
  // The change happens between load and activation. Rewriting, removing or spoiling the level file
  // gives no error, since its text was taken at load. In the row with a cycle, el.json brings in
  // inner.json, whose extra child includes lv.json again: that include is refused with one line,
  // and as this El has no Leg, the level's own "place" gives the second.
  struct Row {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> errors;  // at activation, each the start of a line
    std::vector<std::string> made;    // paths there after it
  } rows[] = {
      {"nothing", [] {}, {}, {"Lv/Gate", "Lv/In/Deep", "Lv/El/Leg", "Lv/El/Extra"}},
      {"the level rewritten", [&] { write("levels/lv.json", R"({"name": "Other", "children": [{"name": "New"}]})"); }, {},
       {"Lv/Gate", "Lv/In/Deep", "Lv/El/Extra"}},
      {"the level removed", [&] { fs::remove(dir / "levels/lv.json"); }, {}, {"Lv/Gate", "Lv/In/Deep", "Lv/El/Leg"}},
      {"the level made garbage", [&] { write("levels/lv.json", "{\"name\": "); }, {}, {"Lv/Gate", "Lv/In/Deep", "Lv/El/Leg"}},
      {"an element removed", [&] { fs::remove(dir / "templates/el.json"); },
       {"levels/lv.json: /children/2/include: cannot read file 'templates/el.json'"}, {"Lv/Gate", "Lv/In/Deep"}},
      {"a lazy level inside it made garbage", [&] { write("levels/inner.json", "[1, "); },
       {"levels/inner.json: /: not valid JSON"}, {"Lv/Gate", "Lv/El/Leg"}},
      {"an element that includes the level through its children",
       [&] { write("templates/el.json", R"({"name": "El", "children": [{"include": "levels/inner.json", "children": [{"include": "levels/lv.json"}]}]})"); },
       {"templates/el.json: /children/0/children/0/include: file 'levels/lv.json' includes itself",
        "levels/lv.json: /children/2/place/Leg: the included element has no child 'Leg'"},
       {"Lv/Gate", "Lv/El/In/Deep"}},
      {"the object a reference leads to renamed in play", [&] { live->scene().find("M")->setName("N"); },
       {"levels/lv.json: /children/0/components/0/peer: no object at path \"M\""}, {"Lv/Gate", "Lv/In/Deep"}},
  };
  for (const Row& r : rows) {
    // Once as it is (the next build replays its compiled form where the files are unchanged), then changed twice.
    for (int pass = 0; pass < 3; ++pass) {
      // Comes before the load, so the load itself meets good files; the log is checked to be empty
      // right after it.
      restore();
      SceneLoader::install(dir.string());
      EngineConfig cfg;
      cfg.memoryStore = true;
      cfg.assetDir = dir.string();
      cfg.captureLog = true;
      Engine engine(cfg);
      // Each pass has an engine of its own, so the pointer used by the renaming row is set again
      // before the change runs.
      live = &engine;
      engine.setSceneFile("scene.json");
      ASSERT_TRUE(engine.loadScene()) << r.what;
      ASSERT_TRUE(engine.log().lines().empty()) << engine.log().lines()[0].text;
      ASSERT_EQ(engine.scene().find("Lv")->childCount(), 0u);
      // Pass 0 runs without the change and leaves a build of the good files behind. Passes 1 and 2
      // apply it after the load and before the level is switched on.
      if (pass > 0) r.change();
      engine.scene().find("Lv")->setActive(true);
      engine.runFrame(1.0 / 60);
      if (pass == 0) continue;
      std::vector<std::string> lines;
      for (auto& l : engine.log().lines()) lines.push_back(l.text);
      // The counts must agree before the loop below may index the expected errors by line.
      ASSERT_EQ(lines.size(), r.errors.size()) << r.what << " (pass " << pass << "): " << (lines.empty() ? "" : lines[0]);
      for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(r.errors[i], 0), 0u) << lines[i] << "\n  wanted: " << r.errors[i];
      for (const std::string& path : r.made) EXPECT_NE(engine.scene().find(path), nullptr) << r.what << ": " << path;
      SceneObject* gate = engine.scene().find("Lv/Gate");
      ASSERT_NE(gate, nullptr);
      // Taken by position and not by name, because the last row renames this object to "N".
      SceneObject* m = engine.scene().roots()[0];
      // In the renaming row the path "M" leads nowhere when Gate is made, so the reference stays
      // empty while Gate itself still exists. In the other rows it resolves as usual.
      EXPECT_EQ(gate->get<Holder>()->peer.get(), m->name() == "M" ? m->get<Holder>() : nullptr) << r.what;
      EXPECT_TRUE(gate->activeInScene());
    }
  }
}
