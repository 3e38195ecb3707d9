// The validator: a scene is checked as it is; a level or template file where it is used (only its own
// errors, once each); and every template the result names, templates named by templates too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "platform/engine/EngineRegistration.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/SceneLoader.h"
#include "platform/scene/TypeRegistry.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// A component with one field of each kind the tests need: a number, a reference to an object of
// the scene and a template file. It does nothing at run time; the JSON in the tests sets its
// fields, rightly or wrongly, to provoke errors.
struct ValidatorProbe : Component {
  float speed = 0;
  Ref<SceneObject> target;
  std::shared_ptr<const ObjectTemplate> spawn;
  static void describe(TypeBuilder<ValidatorProbe>& t) {
    // These strings are the JSON keys, and they come back in the paths of the expected messages. A
    // key that is not among them, such as "sped" below, must be reported as an unknown field.
    t.setting("speed", &ValidatorProbe::speed).setting("target", &ValidatorProbe::target).setting("spawn", &ValidatorProbe::spawn);
  }
};

// Gives each test its own folder tree. A test writes JSON files by relative name, then compares
// the error texts that check() returns; the tree is removed afterwards.
struct SceneValidatorTest : ::testing::Test {
  void SetUp() override {
    registerEngineTypes();
    // SetUp runs before each test, so a run of several tests in one process adds the same type to
    // the global registry again.
    TypeRegistry::global().add<ValidatorProbe>("ValidatorProbe");
    // The process id keeps parallel runs apart and the test name keeps tests of one run apart, so
    // none reads or deletes another's files.
    dir = fs::temp_directory_path() / ("validator-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir / "levels");
    fs::create_directories(dir / "templates");
    fs::create_directories(dir / "scenes");
  }
  void TearDown() override { fs::remove_all(dir); }
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // next check(). Writing the same name again replaces the file, which the tests use to change one
  // fault at a time.
  void write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // The context is the scene a level or template is checked against. An empty one means the file
  // is checked alone.
  std::vector<std::string> check(const std::string& file, const std::string& context = "scenes/game.json") {
    std::vector<std::string> out;
    for (auto& e : SceneLoader::validate(file, dir.string(), context)) out.push_back(e.text());
    return out;
  }
  fs::path dir;
};

TEST_F(SceneValidatorTest, ALevelIsCheckedAgainstItsSceneAndReportsOnlyItsOwnErrorsOnce) {
  // The scene has a fault of its own and includes the level twice. Neither may show when the level
  // is checked: no error from "Broken", and no second copy of the level's error.
  write("scenes/game.json", R"({"objects": [{"name": "Player"},
      {"name": "Broken", "components": [{"type": "ValidatorProbe", "speed": "x"}]},
      {"include": "levels/one.json"}, {"include": "levels/one.json"}]})");
  write("levels/one.json", R"({"name": "Level", "components": [{"type": "ValidatorProbe", "target": "Player", "speed": true}]})");
  EXPECT_EQ(check("levels/one.json"),
            std::vector<std::string>{"levels/one.json: /components/0/speed: expected a number, got true"});
  // Its reference to the scene's player resolves there; alone, it would not.
  write("levels/one.json", R"({"name": "Level", "components": [{"type": "ValidatorProbe", "target": "Player"}]})");
  EXPECT_TRUE(check("levels/one.json").empty());
  // Same file, but without a scene there is no "Player" to find.
  EXPECT_EQ(check("levels/one.json", ""),
            std::vector<std::string>{"levels/one.json: /components/0/target: no object at path \"Player\""});
  // The scene itself: all of its errors, its own and its levels'.
  write("levels/one.json", R"({"name": "Level", "components": [{"type": "ValidatorProbe", "speed": null}]})");
  // One error for the string speed of "Broken", and one for the null speed at each of the two
  // includes: 1 + 2 = 3.
  EXPECT_EQ(check("scenes/game.json").size(), 3u);
}

TEST_F(SceneValidatorTest, TemplatesNamedByTemplatesAreBuiltAndChecked) {
  // The scene names a.json but not b.json, so the misspelt key in b.json is found only if the
  // validator follows templates from one to the next.
  write("scenes/game.json", R"({"objects": [{"name": "A", "components": [{"type": "ValidatorProbe", "spawn": "templates/a.json"}]}]})");
  write("templates/a.json", R"({"name": "TA", "components": [{"type": "ValidatorProbe", "spawn": "templates/b.json"}]})");
  write("templates/b.json", R"({"name": "TB", "components": [{"type": "ValidatorProbe", "sped": 1}]})");
  auto errors = check("scenes/game.json");
  ASSERT_EQ(errors.size(), 1u);
  // rfind(text, 0) == 0 means "starts with", so the rest of the message may change without
  // breaking the test.
  EXPECT_EQ(errors[0].rfind("templates/b.json: /components/0/sped: unknown field of ValidatorProbe", 0), 0u) << errors[0];
  write("templates/b.json", R"({"name": "TB", "components": [{"type": "ValidatorProbe", "spawn": "templates/a.json"}]})");
  EXPECT_TRUE(check("scenes/game.json").empty());  // a cycle of templates ends: each is built once
}

// What the validator once passed: each of these is one error of the file it is in, at its JSON path.
TEST_F(SceneValidatorTest, ALevelOrTemplateWithAnyOfTheseFaultsIsNotSound) {
  // This scene has no fault and does not include the files checked below, so every error must come
  // from the file under check.
  write("scenes/game.json", R"({"objects": [{"name": "Player"}]})");
  write("templates/ok.json", R"({"name": "Ok"})");
  fs::create_directories(dir / "templates" / "a-folder");
  std::string deep = R"({"name": "Deep", "components": [{"type": "ValidatorProbe", "speed": )";
  // Far beyond the limit of 64, so a parser that recursed once per bracket without a limit could
  // run out of stack here.
  for (int i = 0; i < 100000; ++i) deep += '[';
  for (int i = 0; i < 100000; ++i) deep += ']';
  deep += "}]}";
  std::string deepWhere = "/components/0/speed";
  // The root object, the components array and the component are levels 1 to 3, and the value of
  // speed is level 4. After 61 steps of "/0" the path reaches level 65, the first one too deep.
  for (int i = 0; i < 61; ++i) deepWhere += "/0";
  struct Row {
    std::string text, expect;
  } rows[] = {
      {R"({"name": "L", "components": [{"type": "ValidatorProbe", "spawn": "templates/none.json"}]})",
       "F: /components/0/spawn: cannot load template 'templates/none.json': cannot read template file"},
      {R"({"name": "L", "components": [{"type": "ValidatorProbe", "spawn": "templates/a-folder"}]})",
       "F: /components/0/spawn: cannot load template 'templates/a-folder': cannot read template file"},
      {R"({"name": "L", "components": [{"type": "MeshRenderer", "mesh": 0}]})",
       "F: /components/0/mesh: expected one of Box, RoundedBox, Sphere"},
      {R"({"name": "L", "name": "M"})", "F: /name: a key given twice in one object"},
      {R"({"name": "L", "children": [{"name": "A", "components": [{"type": "ValidatorProbe", "speed": 1, "speed": 2}]}]})",
       "F: /children/0/components/0/speed: a key given twice in one object"},
      {R"({"name": "L", "scale": [1, -1, 1]})", "F: /scale: expected a scale of 0 or more on each axis, got [1,-1,1]"},
      {R"({"name": "L", "components": [{"type": "SphereCollider", "radius": -0.5}]})", "F: /components/0: radius -0.5: expected 0 or more"},
      {R"({"name": "L", "components": [{"type": "CapsuleCollider", "height": -2}]})", "F: /components/0: height -2: expected 0 or more"},
      {R"({"name": "L", "components": [{"type": "BoxCollider", "size": [1, 1, -1]}]})", "F: /components/0: size z -1: expected 0 or more"},
      {deep, "F: " + deepWhere + ": values nested deeper than 64 levels"},
  };
  // Each row runs once as a level and once as a template, since both must be refused with the same
  // message.
  for (const char* kind : {"levels", "templates"}) {
    const std::string file = std::string(kind) + "/f.json";
    for (auto& r : rows) {
      // The cut to 120 characters keeps the row with 200,000 brackets from flooding the output of
      // a failure.
      SCOPED_TRACE(file + " " + r.text.substr(0, 120));
      write(file, r.text);
      auto errors = check(file);
      ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0] + " / " + errors.back());
      // Puts the real file name in place of the leading F: "F: /name: ..." becomes "levels/f.json:
      // /name: ...".
      std::string expect = file + r.expect.substr(1);
      EXPECT_EQ(errors[0].rfind(expect, 0), 0u) << errors[0] << "\n  wanted: " << expect;
    }
  }
  // Its template named with a fault of its own: the fault is told where the template is named.
  write("templates/dup.json", R"({"name": "T", "name": "U"})");
  write("levels/f.json", R"({"name": "L", "components": [{"type": "ValidatorProbe", "spawn": "templates/dup.json"}]})");
  // Compares the whole list, not a prefix as in the loop, so it also proves that dup.json gets no
  // second error under its own name.
  EXPECT_EQ(check("levels/f.json"), std::vector<std::string>{"levels/f.json: /components/0/spawn: cannot load template "
                                                             "'templates/dup.json': /name: a key given twice in one object "
                                                             "(only one of them would hold)"});
}

// Names that are no file to read: a folder, a device that never ends, a pipe that never answers.
TEST_F(SceneValidatorTest, WhatIsNotARegularFileIsAnErrorNotAHangOrACrash) {
  // Opening a pipe for reading blocks until something opens it for writing, and nothing here does.
  // Mode 0600 lets the owner read it, so the error cannot come from missing permission.
  ASSERT_EQ(::mkfifo((dir / "levels" / "pipe.json").c_str(), 0600), 0);
  fs::create_directories(dir / "levels" / "folder.json");
  for (std::string file : {std::string("levels/pipe.json"), std::string("levels/folder.json"), std::string("/dev/zero")}) {
    SCOPED_TRACE(file);
    auto errors = check(file);
    // Must stop the test on failure, because errors[0] of an empty list is undefined.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("cannot read file"), std::string::npos) << errors[0];
  }
}

}  // namespace
