// The character's poses as a level plays them: every pose the run takes on returns to the run. The shark's
// bite in the water used to hold its "Attack" pose to the end of the level (level 6: from 13.4 s to the stamp).
#include <algorithm>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "app/Autopilot.h"
#include "core/GameManager.h"
#include "player/PlayerController.h"
#include "platform/view/Animator.h"

using namespace eng;

struct PoseScenarioTest : GameFixture {};

TEST_F(PoseScenarioTest, EveryBiteInTheWaterReturnsToTheRun) {
  GameManager::Instance->set_currentLevel(storedLevelOf("Level26"));  // the water section with three swimmers
  engine->requestReload();
  frames(2);
  app::Autopilot pilot(*engine, app::Autopilot::Mode::Win, nullptr);
  int bites = 0;
  double biteAt = -1.0, longest = 0.0;
  for (int f = 0; f < 90 * 60 && pilot.results().empty(); ++f) {
    pilot.beforeFrame();
    engine->runFrame(1.0 / 60);
    PlayerController* pc = PlayerController::Instance.get();
    if (!pc || !pc->anim.get()) continue;
    const std::string& state = pc->anim->state();
    const double now = engine->time().gameTime;
    if (state == "Attack") {
      if (biteAt < 0.0) {
        biteAt = now;
        ++bites;
      }
      longest = std::max(longest, now - biteAt);
    } else if (biteAt >= 0.0) {
      EXPECT_EQ(state.rfind("Walk", 0), 0u) << "after a bite at " << biteAt << " s the character is in " << state;
      biteAt = -1.0;
    }
  }
  EXPECT_GE(bites, 2) << "the autopilot catches swimmers on its way";
  EXPECT_LT(longest, 1.0) << "a bite held " << longest << " s";
}

namespace {

// Plays level 1 with the autopilot to its result and gives the character's animation triggers.
std::vector<std::string> triggersOfARun(GameFixture& f, app::Autopilot::Mode mode) {
  GameManager::Instance->set_currentLevel(0);
  f.engine->requestReload();
  f.frames(2);
  app::Autopilot pilot(*f.engine, mode, nullptr);
  for (int i = 0; i < 90 * 60 && pilot.results().empty(); ++i) {
    pilot.beforeFrame();
    f.engine->runFrame(1.0 / 60);
  }
  for (int i = 0; i < 4 * 60; ++i) f.engine->runFrame(1.0 / 60);  // the end screen comes up 2 s after the end
  PlayerController* pc = PlayerController::Instance.get();
  if (!pc || !pc->anim.get()) return {};
  return pc->anim->triggers();
}

bool has(const std::vector<std::string>& v, const char* s) { return std::find(v.begin(), v.end(), s) != v.end(); }

}  // namespace

TEST_F(PoseScenarioTest, AWinEndsInTheVictoryDanceAndALossInTheSadPose) {
  auto won = triggersOfARun(*this, app::Autopilot::Mode::Win);
  EXPECT_TRUE(has(won, "Dance"));
  EXPECT_FALSE(has(won, "Sad"));
  auto lost = triggersOfARun(*this, app::Autopilot::Mode::Lose);
  EXPECT_TRUE(has(lost, "Sad"));
  EXPECT_FALSE(has(lost, "Dance"));
}
