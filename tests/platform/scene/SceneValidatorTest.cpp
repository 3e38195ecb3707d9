// The validator: a scene is checked as it is; a level or template file where it is used (only its own
// errors, once each); and every template the result names, templates named by templates too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/EngineRegistration.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct ValidatorProbe : Component {
  float speed = 0;
  Ref<SceneObject> target;
  std::shared_ptr<const ObjectTemplate> spawn;
  static void describe(TypeBuilder<ValidatorProbe>& t) {
    t.setting("speed", &ValidatorProbe::speed).setting("target", &ValidatorProbe::target).setting("spawn", &ValidatorProbe::spawn);
  }
};

struct SceneValidatorTest : ::testing::Test {
  void SetUp() override {
    registerEngineTypes();
    TypeRegistry::global().add<ValidatorProbe>("ValidatorProbe");
    dir = fs::temp_directory_path() / ("validator-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "levels");
    fs::create_directories(dir / "templates");
    fs::create_directories(dir / "scenes");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  std::vector<std::string> check(const std::string& file, const std::string& context = "scenes/game.json") {
    std::vector<std::string> out;
    for (auto& e : SceneLoader::validate(file, dir.string(), context)) out.push_back(e.text());
    return out;
  }
  fs::path dir;
};

TEST_F(SceneValidatorTest, ALevelIsCheckedAgainstItsSceneAndReportsOnlyItsOwnErrorsOnce) {
  write("scenes/game.json", R"({"objects": [{"name": "Player"},
      {"name": "Broken", "components": [{"type": "ValidatorProbe", "speed": "x"}]},
      {"include": "levels/one.json"}, {"include": "levels/one.json"}]})");
  write("levels/one.json", R"({"name": "Level", "components": [{"type": "ValidatorProbe", "target": "Player", "speed": true}]})");
  EXPECT_EQ(check("levels/one.json"),
            std::vector<std::string>{"levels/one.json: /components/0/speed: expected a number, got true"});
  // Its reference to the scene's player resolves there; alone, it would not.
  write("levels/one.json", R"({"name": "Level", "components": [{"type": "ValidatorProbe", "target": "Player"}]})");
  EXPECT_TRUE(check("levels/one.json").empty());
  EXPECT_EQ(check("levels/one.json", ""),
            std::vector<std::string>{"levels/one.json: /components/0/target: no object at path \"Player\""});
  // The scene itself: all of its errors, its own and its levels'.
  write("levels/one.json", R"({"name": "Level", "components": [{"type": "ValidatorProbe", "speed": null}]})");
  EXPECT_EQ(check("scenes/game.json").size(), 3u);
}

TEST_F(SceneValidatorTest, TemplatesNamedByTemplatesAreBuiltAndChecked) {
  write("scenes/game.json", R"({"objects": [{"name": "A", "components": [{"type": "ValidatorProbe", "spawn": "templates/a.json"}]}]})");
  write("templates/a.json", R"({"name": "TA", "components": [{"type": "ValidatorProbe", "spawn": "templates/b.json"}]})");
  write("templates/b.json", R"({"name": "TB", "components": [{"type": "ValidatorProbe", "sped": 1}]})");
  auto errors = check("scenes/game.json");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("templates/b.json: /components/0/sped: unknown field of ValidatorProbe", 0), 0u) << errors[0];
  write("templates/b.json", R"({"name": "TB", "components": [{"type": "ValidatorProbe", "spawn": "templates/a.json"}]})");
  EXPECT_TRUE(check("scenes/game.json").empty());  // a cycle of templates ends: each is built once
}

}  // namespace
