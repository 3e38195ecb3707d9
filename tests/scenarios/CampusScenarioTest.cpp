// The campus level played through by the autopilot: a subject gate, a block pushed and paid for, the
// career climbing to the top; and the careless run whose push stalls and ends the run. At 60 and 120 fps.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "GameFixture.h"
#include "app/Autopilot.h"
#include "core/GameManager.h"
#include "core/TraceCount.h"
#include "course/Block.h"
#include "course/SelectSubject.h"
#include "platform/view/Animator.h"
#include "player/PlayerController.h"
#include "player/WrapAngle.h"

using namespace eng;

struct CampusScenario : GameFixture, ::testing::WithParamInterface<int> {
  // Plays the campus's first level until the autopilot reports its end.
  app::LevelResult play(app::Autopilot::Mode mode) {
    comp<GameManager>("GameManager").set_currentLevel(storedLevelOf("Level11"));
    engine->requestReload();
    frames(1);
    app::Autopilot pilot(*engine, mode, nullptr);
    const double dt = 1.0 / GetParam();
    for (int f = 0; f < 120 * GetParam() && pilot.results().empty(); ++f) {
      pilot.beforeFrame();
      engine->runFrame(dt);
      if (auto* gate = engine->scene().find("Levels/Level11/Subject"))
        if (auto* s = gate->get<SelectSubject>(); s && s->isPassoutFromGate && direction.empty()) direction = s->direction;
      if (auto* set = engine->scene().find("Levels/Level11/Blocks"))
        if (auto* b = set->get<Block>(); b && b->isBlockDetect) {
          if (!pushedOrStalled) scoreAtPush = PlayerController::Instance->PlayerScore;
          pushedOrStalled = true;
          // The classmate on the verge stands still while the push holds steering.
          if (b->pushing() && !PlayerController::Instance->CanMoveLeftRight) pushZ.push_back(z("Levels/Level11/Classmate"));
        }
      if (auto* globe = engine->scene().find("Levels/Level11/Globe/Turntable"))
        maxGlobeTurn = std::max(maxGlobeTurn, std::fabs(WrapAngle(globe->placement().localEulerDeg().y)));
    }
    EXPECT_EQ(pilot.results().size(), 1u);
    return pilot.results().empty() ? app::LevelResult{} : pilot.results()[0];
  }
  size_t sounds(const std::string& n) { return soundCount(engine->trace(), n); }
  size_t logs(const std::string& text) {
    size_t n = 0;
    for (auto& l : engine->log().lines()) n += l.text == text;
    return n;
  }
  float z(const char* path) { return at(path).placement().position().z; }
  std::string direction;
  std::vector<float> pushZ;
  float maxGlobeTurn = 0.f;
  bool pushedOrStalled = false;
  float scoreAtPush = 0.f;
};

TEST_P(CampusScenario, TheWinningRunChoosesASubjectPaysForABlockAndGraduatesToTheTop) {
  app::LevelResult r = play(app::Autopilot::Mode::Win);
  EXPECT_TRUE(r.complete);
  EXPECT_GE(r.score, 91.f);
  EXPECT_EQ(r.level, storedLevelOf("Level11") + 1);
  EXPECT_EQ(direction, "Right");
  EXPECT_EQ(logs("fad subject gate"), 1u);
  EXPECT_TRUE(pushedOrStalled);
  Block& set = comp<Block>("Levels/Level11/Blocks");
  EXPECT_TRUE(set.pushed());
  EXPECT_FALSE(set.stalled());
  EXPECT_EQ(sounds("Explosion"), 1u);
  EXPECT_EQ(PlayerController::Instance->stages, PlayerController::Stages::Einstein);
  EXPECT_EQ(sounds("StageChange"), 4u);  // Graduate to Einstein, one stage a threshold
  EXPECT_EQ(sounds("Lose"), 0u);
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u) << firstError();
  // The steering pieces of the level were in play: the classmate walked, held still during the push,
  // and the autopilot's drags turned the globe.
  ASSERT_GE(pushZ.size(), 2u);
  EXPECT_EQ(pushZ.front(), pushZ.back());
  EXPECT_GT(z("Levels/Level11/Classmate"), 60.f);
  EXPECT_GT(maxGlobeTurn, 0.5f);
}

TEST_P(CampusScenario, TheLosingRunStallsAtTheBlocksFallsAsleepAndFails) {
  app::LevelResult r = play(app::Autopilot::Mode::Lose);
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(direction, "Left");
  Block& set = comp<Block>("Levels/Level11/Blocks");
  EXPECT_TRUE(set.stalled());
  EXPECT_EQ(sounds("Explosion"), 0u);
  EXPECT_GE(sounds("Lose"), 2u);  // the stall's and the lost run's
  const auto& trig = PlayerController::Instance->anim->triggers();
  EXPECT_NE(std::find(trig.begin(), trig.end(), "Sleep"), trig.end());
  // The stalled push kept the score: nothing was subtracted.
  EXPECT_EQ(r.score, scoreAtPush);
  EXPECT_TRUE(comp<GameManager>("GameManager").isGameOver);
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u) << firstError();
}

INSTANTIATE_TEST_SUITE_P(Fps, CampusScenario, ::testing::Values(60, 120));
