/*
 * Checks how an Animator picks its state from triggers, from elapsed game time and from scene
 * data. The first two tests fill in its tables in code, send triggers and read back the state, the
 * remembered triggers and the in-memory trace. The last one writes small scene files and matches
 * the messages of the scene validator, which needs no running engine.
 */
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
  // Order matters here: in Happy, the trigger Walk0 fits both the "*" entry and the later one
  // leading to Idle, and the earlier entry is taken.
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
  // A trigger is remembered whether or not a transition matched, so all seven are listed, Jump
  // included, and an unmatched one is not logged as a problem.
  EXPECT_EQ(anim.triggers(), sent);
  EXPECT_EQ(engine.log().lines().size(), 0u);
  // The trace pairs a trigger with the state that holds after it, here the unchanged Walk0.
  EXPECT_NE(engine.trace().text().find(R"("event":"anim","object":"Character","trigger":"Jump","state":"Walk0")"), std::string::npos);
}

TEST(AnimatorTest, ATimedPoseEndsByItselfBackWhereItCameFromOrOnToItsNext) {
  // The bite in the middle of a swim used to hold for the rest of the level: now it returns to the run.
  registerEngineTypes();
  EngineConfig cfg;
  Engine engine(cfg);
  engine.trace().captureInMemory(true);
  auto& anim = engine.scene().create("Character").add<Animator>();
  anim.states = {"Idle", "Walk5", "Attack", "Wave", "Bow"};
  for (const char* t : {"Walk5", "Attack", "Wave"}) anim.transitions.push_back({"*", t, t});
  // Attack goes back to the state it interrupted, while Wave leads to Bow and Bow to Idle.
  anim.timedStates = {{"Attack", 0.7f, ""}, {"Wave", 0.5f, "Bow"}, {"Bow", 0.5f, "Idle"}};
  // Steps whole frames until game time reaches the given second, then reads the state. The small
  // tolerance keeps rounding in the summed 1/60 steps from costing an extra frame. Times must rise
  // from call to call, since the clock cannot go back.
  auto at = [&](double seconds) {
    while (engine.time().gameTime + 1e-9 < seconds) engine.runFrame(1.0 / 60);
    return anim.state();
  };
  anim.setTrigger("Walk5");
  at(1.0);
  // Starts at 1.0 and lasts 0.7 seconds, so it still holds at 1.5 and is over by 1.72.
  anim.setTrigger("Attack");
  EXPECT_EQ(anim.state(), "Attack");
  EXPECT_EQ(at(1.5), "Attack");
  EXPECT_EQ(at(1.72), "Walk5") << "back to the run it interrupted";
  EXPECT_EQ(anim.previous(), "Attack");
  // A second bite before the first ends starts the time again and still returns to the run.
  anim.setTrigger("Attack");
  at(2.0);
  // The running bite began at about 1.73 and would end near 2.43. Started again at 2.0 it lasts to
  // 2.7, so Attack at 2.6 proves the restart, and Walk5 afterwards proves that Attack was not
  // stored as its own return state.
  anim.setTrigger("Attack");
  EXPECT_EQ(at(2.6), "Attack");
  EXPECT_EQ(at(2.72), "Walk5");
  // A chain: wave, then bow, then idle, each timed from the moment the last ended.
  anim.setTrigger("Wave");
  EXPECT_EQ(at(3.1), "Wave");
  EXPECT_EQ(at(3.3), "Bow");
  EXPECT_EQ(at(3.9), "Idle");
  // Wave began near 2.7333 and the two half-second poses add 1.0; the tolerance is a little over
  // one frame.
  EXPECT_NEAR(anim.enteredAt(), 2.7333 + 1.0, 0.02);
  // Ending a pose by time is drawn only: no trigger and no trace line.
  EXPECT_EQ(anim.triggers().size(), 5u);  // Walk5, Attack, Attack, Attack, Wave
  size_t lines = 0;
  // Counts the quoted event name, which occurs once in each trigger's trace line. The inner
  // variable hides the lambda of the same name.
  for (size_t at = engine.trace().text().find("\"anim\""); at != std::string::npos; at = engine.trace().text().find("\"anim\"", at + 1)) ++lines;
  EXPECT_EQ(lines, 5u);
}

TEST(AnimatorTest, SceneFileStatesAndTransitionsAreChecked) {
  registerEngineTypes();
  fs::path dir = fs::temp_directory_path() / ("anim-scene-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto errorsOf = [&](const std::string& component) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the validator opens it. Each call overwrites the previous scene.
    std::ofstream(dir / "scene.json") << R"({"objects": [{"name": "A", "components": [)" + component + "]}]}";
    std::vector<std::string> out;
    for (auto& e : SceneLoader::validate("scene.json", dir.string())) out.push_back(e.text());
    return out;
  };
  // The wildcard passes as a source although it is not in the list of states.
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
      {R"({"type": "Animator", "states": ["Idle"], "timedStates": [{"state": "Bite", "seconds": 1}]})", "timed state 0: \"Bite\""},
      {R"({"type": "Animator", "states": ["Idle"], "timedStates": [{"state": "Idle", "seconds": 1, "to": "Run"}]})", "timed state 0: to \"Run\""},
      {R"({"type": "Animator", "states": ["Idle"], "timedStates": [{"state": "Idle", "seconds": 0}]})", "expected seconds above 0"},
  };
  for (auto& r : rows) {
    auto e = errorsOf(r.component);
    // Stops here when nothing was reported, because the next line reads the first error.
    ASSERT_FALSE(e.empty()) << r.component;
    EXPECT_NE(e[0].find(r.expect), std::string::npos) << e[0];
  }
  fs::remove_all(dir);
}

}  // namespace
