// The hazard runs --verify-levels plays: the autopilot steers to win but steps off the bridge's deck or runs
// into the cage, and the course goes on for a while behind the failed screen without an error line (after
// the fall a clean-up volume takes the character, and the swimmers once wrote a line a frame about it).
#include "GameFixture.h"
#include "app/Autopilot.h"
#include "core/GameManager.h"
#include "hazards/Obstacles.h"
#include "player/PlayerController.h"
#include "ui/UiManager.h"

using namespace eng;

struct HazardEndScenario : GameFixture {
  app::LevelResult play(int stored) {
    comp<GameManager>("GameManager").set_currentLevel(stored);
    engine->requestReload();
    frames(1);
    app::Autopilot pilot(*engine, app::Autopilot::Mode::Hazard, nullptr);
    for (int f = 0; f < 120 * 60 && pilot.results().empty(); ++f) {
      pilot.beforeFrame();
      frames(1);
      if (PlayerController* pc = PlayerController::Instance.get()) lowest = std::min(lowest, pc->placement().position().y);
    }
    EXPECT_EQ(pilot.results().size(), 1u);
    return pilot.results().empty() ? app::LevelResult{} : pilot.results()[0];
  }
  size_t logs(const std::string& text) {
    size_t n = 0;
    for (auto& l : engine->log().lines()) n += l.text == text;
    return n;
  }
  float lowest = 0.f;
};

TEST_F(HazardEndScenario, OffTheBridgeTheLevelIsLostAndTheCourseGoesOnQuietly) {
  app::LevelResult r = play(storedLevelOf("Level21"));
  EXPECT_FALSE(r.complete);
  EXPECT_LT(lowest, -1.f);  // it fell
  EXPECT_EQ(logs("before"), 1u);  // onto the deck, never off its far end
  EXPECT_EQ(logs("after"), 0u);
  engine->input().pointerUp();
  seconds(5.0);
  ASSERT_FALSE(PlayerController::Instance.absent());  // on the pit's floor, in sight, not thrown out of the picture
  EXPECT_GT(lowest, -10.f);
  EXPECT_TRUE(comp<UiManager>("Canvas").levelFailed.panel->activeInScene());
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u) << firstError();
}

TEST_F(HazardEndScenario, UnderTheCageTheLevelIsLostToTheCapture) {
  app::LevelResult r = play(storedLevelOf("Level16"));
  EXPECT_FALSE(r.complete);
  EXPECT_TRUE(comp<Obstacles>("Cage").IsPlayerCollided);  // released, the cage is a root of its own
  engine->input().pointerUp();
  seconds(5.0);
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u) << firstError();
}
