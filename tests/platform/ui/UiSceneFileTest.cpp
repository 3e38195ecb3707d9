/*
 * Runs UI scenes written as JSON through validation and loading, then looks at the widgets that
 * come out. Each test writes its scene into a temporary directory of its own, which SetUp also
 * hands to the loader, so the engine can name the file simply as scene.json. The tests first look
 * at the validation errors, and where the scene is good they load it into an engine and read or
 * click the objects by path. Between them they cover settings carried into widgets, the wording of
 * errors, and control bindings that act on other objects.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct UiSceneFileTest : ::testing::Test {
  void SetUp() override {
    registerEngineTypes();
    // The process id and the test name keep the directories of tests running at the same time
    // apart, so one test's TearDown cannot delete another's scene.
    dir = fs::temp_directory_path() / ("ui-scene-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    SceneLoader::install(dir.string());
  }
  void TearDown() override { fs::remove_all(dir); }
  // Replaces any scene written before. The temporary stream closes at the end of the statement, so
  // the text is on disk before validation or loading reads it.
  void write(const std::string& text) { std::ofstream(dir / "scene.json") << text; }
  // Validates the file as it is on disk at the time of the call, without needing an engine, so a
  // test can rewrite the scene and ask again.
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (auto& e : SceneLoader::validate("scene.json", dir.string())) out.push_back(e.text());
    return out;
  }
  fs::path dir;
};

TEST_F(UiSceneFileTest, WidgetsTakeTheirSettingsAndInactiveElementsAreLaidOutAtLoad) {
  // Several values are chosen to show a conversion rather than a plain copy: a fill of 1.5 is
  // beyond the full 1, the colour's last byte 80 is hexadecimal for an alpha of 128, and Check is
  // saved inactive although its toggle is on.
  write(R"({"objects": [{"name": "Canvas", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
      "offsetMin": [0, 0], "offsetMax": [0, 0]}], "children": [
    {"name": "Level", "components": [{"type": "UiRect"}, {"type": "RichText", "text": "<b>Level</b> 1", "color": "#ff000080",
      "fontSize": 48, "align": "Left"}]},
    {"name": "Empty", "components": [{"type": "UiRect"}, {"type": "UiText", "textNull": true}]},
    {"name": "Bar", "components": [{"type": "UiRect"}, {"type": "FillImage", "fill": 1.5, "method": "Radial", "sprite": "bar"}]},
    {"name": "Progress", "components": [{"type": "UiRect"}, {"type": "Slider", "minValue": 0, "maxValue": 100, "value": 35}]},
    {"name": "Music", "components": [{"type": "UiRect"}, {"type": "Toggle", "isOn": true, "graphic": "Canvas/Music/Check"}],
     "children": [{"name": "Check", "active": false}]},
    {"name": "Buy", "components": [{"type": "UiRect"}, {"type": "UiImage"}, {"type": "Button", "interactable": false}]},
    {"name": "Gem", "active": false, "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1],
      "offsetMin": [-60, -60], "offsetMax": [-20, -20]}, {"type": "UiImage"}]}
  ]}, {"name": "Sign", "components": [{"type": "WorldText", "text": "Math", "size": 2}]}]})");
  // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
  // errors themselves.
  ASSERT_EQ(errors(), std::vector<std::string>{});
  EngineConfig cfg;
  cfg.screenWidth = 1000;
  cfg.screenHeight = 2000;
  Engine engine(cfg);
  // The scene file has to be set before loadScene, which takes no name of its own.
  engine.setSceneFile("scene.json");
  ASSERT_TRUE(engine.loadScene());
  Scene& s = engine.scene();

  auto* level = s.find("Canvas/Level")->get<RichText>();
  EXPECT_EQ(level->text(), "<b>Level</b> 1");
  // The plain text is the same string with its markup tags removed.
  EXPECT_EQ(level->plainText(), "Level 1");
  EXPECT_NEAR(level->color.a, 128.f / 255.f, 1e-6f);
  EXPECT_EQ(level->align, TextAlign::Left);
  EXPECT_FALSE(s.find("Canvas/Empty")->get<UiText>()->hasText());
  auto* bar = s.find("Canvas/Bar")->get<FillImage>();
  EXPECT_EQ(bar->fill(), 1.f);
  EXPECT_EQ(bar->method, FillMethod::Radial);
  EXPECT_EQ(s.find("Canvas/Progress")->get<Slider>()->value(), 35.f);
  EXPECT_TRUE(s.find("Canvas/Music/Check")->activeSelf());  // the graphic follows the toggle's state
  // A click on a control that is not interactable is refused, and click reports that by returning
  // false.
  EXPECT_FALSE(engine.ui().click(*s.find("Canvas/Buy")));
  EXPECT_EQ(s.find("Sign")->get<WorldText>()->size, 2.f);

  // An inactive element already sits at its anchored place, and keeps a place given before it is shown.
  SceneObject* gem = s.find("Canvas/Gem");
  // The anchor is the canvas corner (1000, 2000), so the offsets give (940, 1940)-(980, 1980). The
  // scene sets no pivot, and the position is the middle of that rect.
  EXPECT_EQ(gem->placement().position(), Vec3(960, 1960, 0));
  gem->placement().setPosition({100, 200, 0});
  // Activation must not lay the element out afresh, or the position just given would fall back to
  // (960, 1960).
  gem->setActive(true);
  EXPECT_EQ(gem->placement().position(), Vec3(100, 200, 0));
}

TEST_F(UiSceneFileTest, BadWidgetSettingsAreNamed) {
  struct Row {
    const char* component;
    const char* expect;
  } rows[] = {
      {R"({"type": "FillImage", "method": "Diagonal"})", "/method: expected one of Horizontal, Vertical, Radial"},
      {R"({"type": "UiRect", "anchorMin": 0.5})", "/anchorMin: expected [x, y]"},
      {R"({"type": "Toggle", "isOn": 1})", "/isOn: expected true or false"},
      {R"({"type": "Slider", "fillRect": "A"})", "/fillRect: object \"A\" has no UiRect"},
  };
  for (auto& r : rows) {
    // The component becomes the sole one on an object named A. That is why the Slider row can
    // refer to A, find it, and still be told that it has no UiRect.
    write(std::string(R"({"objects": [{"name": "A", "components": [)") + r.component + "]}]}");
    auto e = errors();
    // Stops the test here when the scene is wrongly accepted, since the next line reads the first
    // error.
    ASSERT_FALSE(e.empty()) << r.component;
    EXPECT_NE(e[0].find(r.expect), std::string::npos) << e[0];
  }
}

}  // namespace

namespace {

TEST_F(UiSceneFileTest, ControlBindingsRunOnClickAndPassAToggleValue) {
  // Play carries two calls, one that deactivates Panel and one that passes a fixed true. Music
  // passes "$value" instead, which stands for the toggle's state after the click.
  write(R"({"objects": [
    {"name": "Target", "components": [{"type": "Toggle"}]},
    {"name": "Panel"},
    {"name": "Play", "components": [{"type": "UiRect"}, {"type": "Button"}, {"type": "ControlBinding", "calls": [
      {"target": "Panel", "activate": false},
      {"target": "Target", "component": "Toggle", "operation": "SetIsOn", "arg": true}]}]},
    {"name": "Music", "components": [{"type": "UiRect"}, {"type": "Toggle", "isOn": true}, {"type": "ControlBinding", "calls": [
      {"target": "Target", "component": "Toggle", "operation": "SetIsOn", "arg": "$value"}]}]}
  ]})");
  // The message is evaluated only when the assertion fails, so errors()[0] is not read from an
  // empty list.
  ASSERT_TRUE(errors().empty()) << errors()[0];
  Engine engine;
  engine.setSceneFile("scene.json");
  ASSERT_TRUE(engine.loadScene());
  Scene& s = engine.scene();
  auto* target = s.find("Target")->get<Toggle>();
  EXPECT_TRUE(engine.ui().click(*s.find("Play")));
  EXPECT_FALSE(s.find("Panel")->activeSelf());
  EXPECT_TRUE(target->isOn());
  EXPECT_TRUE(engine.ui().click(*s.find("Music")));  // flips to off and passes it on
  EXPECT_FALSE(target->isOn());

  // This object has a binding but no control that could set it off, so validation must refuse it
  // even though its list of calls is empty.
  write(R"({"objects": [{"name": "A", "components": [{"type": "ControlBinding", "calls": []}]}]})");
  auto e = errors();
  ASSERT_FALSE(e.empty());
  EXPECT_NE(e[0].find("needs a Button, Toggle or Slider"), std::string::npos) << e[0];
}

}  // namespace
