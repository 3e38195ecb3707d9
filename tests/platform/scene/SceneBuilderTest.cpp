// The JSON builder's reading of each kind of value: what a good value compiles to (written into a member as a
// load writes it), and for a bad one the exact message with the JSON path it names.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;
using json = nlohmann::json;

namespace {

enum class Weather { Sun, Rain };
// The pointer parameter only selects the overload for Weather, so no enum value is needed to ask
// for the names. The list carries no numbers of its own, so its order has to follow the
// enumerators: position 1, "Rain", stands for Weather::Rain.
const std::vector<std::string>& enumNames(Weather*) {
  static const std::vector<std::string> n{"Sun", "Rain"};
  return n;
}

// Both field names appear in the expected unknown-field message below ("fields: a, b"), so adding
// a field here changes that text too.
struct Pair {
  int32_t a = 0;
  float b = 0;
  static void describe(RecordBuilder<Pair>& r) { r.field("a", &Pair::a).field("b", &Pair::b); }
};

// A component without settings, there for a Ref to find. It sits on Child and not on Root, which
// gives both a path that resolves and one that ends in "has no BuilderProbe".
struct BuilderProbe : Component {
  static void describe(TypeBuilder<BuilderProbe>&) {}
};

struct SceneBuilderTest : ::testing::Test {
  // Staging opens before the objects are created and stays open until the destructor, so the
  // values are compiled against objects that are still staged, as in a load.
  SceneBuilderTest() {
    registerEngineTypes();
    TypeRegistry::global().add<BuilderProbe>("BuilderProbe");
    scene.beginStaging();
    SceneObject& root = scene.create("Root");
    scene.create("Child", &root).add<BuilderProbe>();
    base = &root;
  }
  ~SceneBuilderTest() override { scene.endStaging(); }

  // Compiles v as a T; on success writes it into *out. Returns the first error's text, or "" when good.
  template <class T>
  std::string read(const json& v, T* out = nullptr) {
    SceneBuilder b(loader, scene);
    load::CValue cv;
    const std::string file = "f.json", where = "/w";
    // One loader serves all reads of a test and its error list keeps growing. A new error
    // therefore shows as a higher count, and the first one this call added sits at the old count.
    const size_t before = loader.errors().size();
    const bool ok = b.compileValue(valueType<T>(), v, cv, SceneBuilder::Site{base, file, where});
    if (loader.errors().size() > before) {
      EXPECT_FALSE(ok);
      return loader.errors()[before].text();
    }
    EXPECT_TRUE(ok && cv.write);
    // The builder has to be alive here, since the compiled value is applied together with its
    // tables.
    if (out) load::applyValue(cv, out, b.tables);
    return "";
  }

  // The engine must be declared before scene, which is a reference obtained from it. Members are
  // initialised in this order.
  Engine engine;
  Scene& scene = engine.scene();
  SceneLoader loader{""};
  SceneObject* base = nullptr;
};

TEST_F(SceneBuilderTest, GoodValuesOfEachKindAreWrittenAsTheyRead) {
  bool flag = false;
  EXPECT_EQ(read(json(true), &flag), "");
  EXPECT_TRUE(flag);
  int32_t n = 0;
  // The lowest 32-bit value is still accepted. The table of bad values holds 2147483648, the first
  // one past the upper end.
  EXPECT_EQ(read(json(-2147483648ll), &n), "");
  EXPECT_EQ(n, std::numeric_limits<int32_t>::min());
  float f = 0;
  EXPECT_EQ(read(json(0.1), &f), "");
  EXPECT_EQ(f, 0.1f);
  // Starts non-empty, so that a null which wrote nothing would be noticed.
  std::string s = "old";
  EXPECT_EQ(read(json(nullptr), &s), "");
  EXPECT_EQ(s, "");
  Vec4 c{0.f};
  EXPECT_EQ(read(json("#ff000080"), &c), "");
  EXPECT_EQ(c, Vec4(1.f, 0.f, 0.f, 128.f / 255.f));
  EXPECT_EQ(read(json::array({0.5, 0.25, 1}), &c), "");  // three numbers: opaque
  EXPECT_EQ(c, Vec4(0.5f, 0.25f, 1.f, 1.f));
  Quat q{1, 0, 0, 0};
  EXPECT_EQ(read(json::array({0, 90, 0}), &q), "");
  EXPECT_EQ(q, fromEulerDeg(Vec3(0, 90, 0)));
  Ref<SceneObject> o;
  // "./Child" starts from base, the site's object, while "Root/Child" below starts from the
  // scene's roots.
  EXPECT_EQ(read(json("./Child"), &o), "");
  EXPECT_EQ(o.get(), base->find("Child"));
  Ref<BuilderProbe> p;
  EXPECT_EQ(read(json("Root/Child"), &p), "");
  EXPECT_EQ(p.get(), base->find("Child")->get<BuilderProbe>());
  Weather w = Weather::Sun;
  EXPECT_EQ(read(json("Rain"), &w), "");
  EXPECT_EQ(w, Weather::Rain);
  EXPECT_EQ(read(json("Sun"), &w), "");
  EXPECT_EQ(w, Weather::Sun);
  std::vector<Pair> pairs;
  EXPECT_EQ(read(json::parse(R"([{"a": 3}, {"b": 1.5, "comment": "kept out"}])"), &pairs), "");
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[0].a, 3);
  EXPECT_EQ(pairs[1].b, 1.5f);
}

TEST_F(SceneBuilderTest, ABadValueNamesItsPathAndWhatWasExpected) {
  // The errors are produced while this table is initialised, as each row calls read. Paths are
  // JSON Pointers: in the key "c~/" the "~" becomes "~0" and the "/" becomes "~1", giving "c~0~1".
  // The number 1e31 would fit a float, yet it is refused inside a Vec3, so vectors have a tighter
  // bound than a single float, whose row needs 1e39.
  struct Row {
    std::string error;
    std::string expect;
  } rows[] = {
      {read<bool>(json(1)), "f.json: /w: expected true or false, got the number 1"},
      {read<int32_t>(json(2.5)), "f.json: /w: expected a whole number, got the number 2.5"},
      {read<int32_t>(json(2147483648ll)), "f.json: /w: expected a whole number within 32 bits, got the number 2147483648"},
      {read<float>(json(1e39)), "f.json: /w: expected a finite number within float range, got the number 1e+39"},
      {read<std::string>(json(3)), "f.json: /w: expected a text or null, got the number 3"},
      {read<Vec2>(json::array({1, 2, 3})), "f.json: /w: expected [x, y], got a list of 3"},
      {read<Vec3>(json::array({1, "2", 3})), "f.json: /w: expected [x, y, z], got a list of 3"},
      {read<Vec3>(json::array({1, 2, 1e31})), "f.json: /w: expected finite numbers, got a list of 3"},
      {read<Vec4>(json("#ff00")), "f.json: /w: expected [r, g, b, a] or \"#rrggbb(aa)\", got the text \"#ff00\""},
      {read<Ref<SceneObject>>(json("Nowhere")), "f.json: /w: no object at path \"Nowhere\""},
      {read<Ref<SceneObject>>(json(false)), "f.json: /w: expected an object path or null, got false"},
      {read<Ref<BuilderProbe>>(json("Root")), "f.json: /w: object \"Root\" has no BuilderProbe"},
      {read<Weather>(json("Snow")), "f.json: /w: expected one of Sun, Rain, got the text \"Snow\""},
      {read<Weather>(json(2)), "f.json: /w: expected one of Sun, Rain, got the number 2"},
      {read<Weather>(json(0)), "f.json: /w: expected one of Sun, Rain, got the number 0"},  // by name only, as "mesh": 0
      {read<std::vector<float>>(json(1)), "f.json: /w: expected a list, got the number 1"},
      {read<std::vector<float>>(json::array({1, "x"})), "f.json: /w/1: expected a number, got the text \"x\""},
      {read<Pair>(json::array()), "f.json: /w: expected an object of fields, got a list of 0"},
      {read<Pair>(json::parse(R"({"c~/": 1})")), "f.json: /w/c~0~1: unknown field of a record (fields: a, b)"},
      {read<Pair>(json::parse(R"({"a": true})")), "f.json: /w/a: expected a whole number, got true"},
      {read<std::shared_ptr<const ObjectTemplate>>(json("../x.json")),
       "f.json: /w: expected a file name inside the assets folder, got \"../x.json\""},
  };
  for (const Row& r : rows) EXPECT_EQ(r.error, r.expect);
}

}  // namespace
