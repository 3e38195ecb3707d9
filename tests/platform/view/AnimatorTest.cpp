#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/view/Animator.h"
#include "platform/view/ViewSystem.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

TEST(AnimatorTest, TriggersMoveAlongTransitionsAndOthersAreOnlyRemembered) {
  registerEngineTypes();
  EngineConfig cfg;
  cfg.captureLog = true;
  Engine engine(cfg);
  engine.trace().captureInMemory(true);
  auto& anim = engine.scene().create("Character").add<Animator>();
  anim.states = {"Idle", "Walk0", "Walk5", "Happy", "Sleep"};
  anim.transitions = {{"*", "Walk0", "Walk0"}, {"*", "Walk5", "Walk5"}, {"Walk0", "Happy", "Happy"},
                      {"Happy", "Walk0", "Idle"}, {"", "Sleep", "Sleep"}};
  EXPECT_EQ(anim.state(), "Idle");
  struct Row {
    const char* trigger;
    const char* state;
  } rows[] = {
      {"Happy", "Idle"},   // no transition from Idle
      {"Walk0", "Walk0"},  // from any
      {"Jump", "Walk0"},   // unknown
      {"Happy", "Happy"},
      {"Walk0", "Walk0"},  // the first listed transition wins
      {"Walk5", "Walk5"},
      {"Sleep", "Sleep"},
  };
  Names sent;
  for (auto& r : rows) {
    anim.setTrigger(r.trigger);
    sent.push_back(r.trigger);
    EXPECT_EQ(anim.state(), r.state) << r.trigger;
  }
  EXPECT_EQ(anim.triggers(), sent);
  EXPECT_EQ(engine.log().lines().size(), 0u);
  EXPECT_NE(engine.trace().text().find(R"("event":"anim","object":"Character","trigger":"Jump","state":"Walk0")"), std::string::npos);
}

TEST(AnimatorTest, SceneFileStatesAndTransitionsAreChecked) {
  registerEngineTypes();
  fs::path dir = fs::temp_directory_path() / ("anim-scene-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto errorsOf = [&](const std::string& component) {
    std::ofstream(dir / "scene.json") << R"({"objects": [{"name": "A", "components": [)" + component + "]}]}";
    std::vector<std::string> out;
    for (auto& e : SceneLoader::validate("scene.json", dir.string())) out.push_back(e.text());
    return out;
  };
  EXPECT_EQ(errorsOf(R"({"type": "Animator", "states": ["Idle", "Stamp"], "initialState": "Idle",
      "transitions": [{"from": "*", "trigger": "Stamp", "to": "Stamp"}]})"), Names{});
  struct Row {
    const char* component;
    const char* expect;
  } rows[] = {
      {R"({"type": "Animator", "states": ["Idle"], "initialState": "Run"})", "initialState \"Run\" is not one of the states"},
      {R"({"type": "Animator", "states": ["Idle"], "transitions": [{"from": "Idle", "trigger": "Go", "to": "Run"}]})", "transition 0: to \"Run\""},
      {R"({"type": "Animator", "states": ["Idle"], "transitions": [{"from": "Run", "trigger": "Go", "to": "Idle"}]})", "transition 0: from \"Run\""},
      {R"({"type": "Animator", "states": ["Idle"], "transitions": [{"to": "Idle"}]})", "expected a trigger name"},
  };
  for (auto& r : rows) {
    auto e = errorsOf(r.component);
    ASSERT_FALSE(e.empty()) << r.component;
    EXPECT_NE(e[0].find(r.expect), std::string::npos) << e[0];
  }
  fs::remove_all(dir);
}

}  // namespace
