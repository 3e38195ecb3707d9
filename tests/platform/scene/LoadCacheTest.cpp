// The load cache: a file's stamp tells a changed file from an unchanged one (by its bytes while the stamp is
// too young to trust), and a compiled build replays into a fresh scene as the first build made it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/LoadCache.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct CacheProbe : Component {
  float speed = 0;
  std::string title;
  Ref<SceneObject> target;
  static void describe(TypeBuilder<CacheProbe>& t) {
    t.setting("speed", &CacheProbe::speed).setting("title", &CacheProbe::title).setting("target", &CacheProbe::target);
  }
};

struct LoadCacheTest : ::testing::Test {
  void SetUp() override {
    registerEngineTypes();
    TypeRegistry::global().add<CacheProbe>("CacheProbe");
    dir = fs::temp_directory_path() / ("load-cache-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  fs::path dir;
};

TEST_F(LoadCacheTest, AFileDependencyTellsEveryKindOfChange) {
  const std::string path = write("a.json", "{\"x\": 1}");
  load::FileDep dep;
  std::string bytes;
  ASSERT_TRUE(dep.read(path, bytes));
  EXPECT_EQ(bytes, "{\"x\": 1}");
  EXPECT_TRUE(dep.racy);  // just written: its stamp alone could miss a write in the same tick
  EXPECT_TRUE(dep.unchanged());
  write("a.json", "{\"x\": 2}");  // the same size, other bytes
  EXPECT_FALSE(dep.unchanged());
  ASSERT_TRUE(dep.read(path, bytes));
  const std::string other = write("b.json", "{\"x\": 2}");
  fs::rename(other, path);  // the same bytes, another file
  EXPECT_FALSE(dep.unchanged());
  ASSERT_TRUE(dep.read(path, bytes));
  fs::remove(path);
  EXPECT_FALSE(dep.unchanged());
  load::FileDep missing;
  EXPECT_FALSE(missing.read((dir / "none.json").string(), bytes));
}

TEST_F(LoadCacheTest, OnlyARegularFileIsRead) {
  std::string bytes = "left alone";
  EXPECT_TRUE(load::readBytes(write("a.json", "{}"), bytes));
  EXPECT_EQ(bytes, "{}");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);  // would wait for a writer for ever
  fs::create_directories(dir / "folder");
  for (std::string p : {(dir / "pipe").string(), (dir / "folder").string(), std::string("/dev/zero"), (dir / "none").string()})
    EXPECT_FALSE(load::readBytes(p, bytes)) << p;
}

TEST_F(LoadCacheTest, ACompiledBuildReplaysTheSameObjectsSettingsAndReferences) {
  Engine first;
  SceneLoader loader(dir.string());
  first.scene().beginStaging();
  SceneBuilder b(loader, first.scene());
  const auto doc = nlohmann::json::parse(R"({"name": "Root", "tag": "Top", "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [{"type": "CacheProbe", "speed": 2.5, "title": "hi", "target": "./Leaf", "enabled": false}],
      "children": [{"name": "Leaf", "active": false, "scale": [2, 2, 2]}]})");
  SceneObject* root = b.buildObject(doc, nullptr, "t.json", "", 0);
  b.applySettings();
  ASSERT_TRUE(root && loader.errors().empty());
  ASSERT_TRUE(b.prog.replayable);
  b.prog.roots.push_back(0);
  load::Compiled compiled = load::compile(b.prog, b.tables);
  first.scene().endStaging();

  Engine second;
  second.scene().beginStaging();
  std::vector<SceneObject*> roots;
  std::vector<LoadError> errors;
  load::replay(compiled, second.scene(), errors, roots);
  second.scene().endStaging();
  ASSERT_EQ(roots.size(), 1u);
  SceneObject& r = *roots[0];
  EXPECT_EQ(r.name(), "Root");
  EXPECT_EQ(r.tag(), "Top");
  EXPECT_EQ(r.placement().localPosition(), root->placement().localPosition());
  EXPECT_EQ(r.placement().localRotation(), root->placement().localRotation());
  SceneObject* leaf = r.find("Leaf");
  ASSERT_NE(leaf, nullptr);
  EXPECT_FALSE(leaf->activeSelf());
  EXPECT_EQ(leaf->placement().localScale(), Vec3(2.f));
  auto* probe = r.get<CacheProbe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->speed, 2.5f);
  EXPECT_EQ(probe->title, "hi");
  EXPECT_EQ(probe->target.get(), leaf);  // the replay's own leaf, not the first build's
  EXPECT_FALSE(probe->enabled());
  EXPECT_TRUE(errors.empty());
}

// A build made while a compiled build's kept lists are lent out finds them empty and leaves them alone.
TEST_F(LoadCacheTest, LentTablesAreEmptyToABuildInsideABuild) {
  load::Compiled c;
  c.tables.objects.reserve(8);
  {
    load::LentTables outer(c);
    EXPECT_TRUE(c.tables.objects.empty());
    (*outer).objects.push_back(nullptr);
    {
      load::LentTables inner(c);
      EXPECT_TRUE((*inner).objects.empty());
    }
    EXPECT_EQ((*outer).objects.size(), 1u);
  }
  EXPECT_TRUE(c.tables.objects.empty());   // cleared on return
  EXPECT_GE(c.tables.objects.capacity(), 8u);  // with the room it had
}

}  // namespace
