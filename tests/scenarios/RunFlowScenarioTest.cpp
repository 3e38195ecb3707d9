// A run that flows: over every level's autopilot win the character keeps running, and the only places it
// slows or stops are the ones that stop it on purpose (a block push or its stall, the bridge, a fall, a catch
// in the water, the finish). Sampled as a player sees it: the character's position every 0.1 s.
#include <cmath>
#include <sstream>
#include <string>

#include "GameFixture.h"
#include "app/Autopilot.h"
#include "core/GameManager.h"
#include "platform/physics/RigidBody.h"
#include "player/PlayerController.h"
#include "player/PlayerMovement.h"

using namespace eng;

namespace {

// Why the character may be slower than its run at this moment, or null when it should be running.
const char* excuse(const GameManager& gm, const PlayerController& pc) {
  if (!gm.isGameStart) return "not started";
  if (gm.isGameOver) return "game over";
  const PlayerMovement* pm = pc.playerMovement.get();
  if (!pm || !pm->isPlayerWalk) return "finish";
  if (!pc.CanMoveLeftRight) return "push";
  const RigidBody* rb = pc.object().get<RigidBody>();
  if (rb && rb->useGravity) return "bridge";
  if (pc.IsSharkAttack) return "water";
  return nullptr;
}

struct Stop {
  double time;
  float moved, expected;
};

}  // namespace

struct RunFlowScenarioTest : GameFixture {
  // Plays the level to a win and lists each 0.1 s in which the character ran less than 80 % of its speed
  // with nothing to excuse it.
  std::vector<Stop> stopsIn(int level, bool& won) {
    GameManager::Instance->set_currentLevel(level);
    engine->requestReload();
    frames(2);
    app::Autopilot pilot(*engine, app::Autopilot::Mode::Win, nullptr);
    std::vector<Stop> stops;
    constexpr double kDt = 1.0 / 60;
    constexpr int kSample = 6;  // frames in 0.1 s
    Vec3 last{0.f};
    bool haveLast = false;
    double t = 0.0;
    for (int f = 0; f < 180 * 60 && pilot.results().empty(); ++f) {
      pilot.beforeFrame();
      engine->runFrame(kDt);
      t += kDt;
      if (f % kSample != 0) continue;
      GameManager* gm = GameManager::Instance.get();
      PlayerController* pc = PlayerController::Instance.get();
      if (!gm || !pc) {
        haveLast = false;
        continue;
      }
      const Vec3 now = pc->placement().position();
      const char* why = excuse(*gm, *pc);
      if (haveLast && !why) {
        const Vec3 d = now - last;
        const float moved = std::sqrt(d.x * d.x + d.z * d.z);
        const float expected = pc->speed * float(kSample * kDt);
        if (moved < 0.8f * expected) stops.push_back({t, moved, expected});
      }
      // A sample with an excuse starts the next span afresh, so a stop is measured only while running.
      last = now;
      haveLast = !why;
    }
    won = !pilot.results().empty() && pilot.results().front().complete;
    return stops;
  }
};

TEST_F(RunFlowScenarioTest, EveryLevelsWinRunsWithoutAStopOutsideItsPushesBridgesFallsCatchesAndFinish) {
  const int levels = static_cast<int>(GameManager::Instance->AllLevels.size());
  ASSERT_GT(levels, 0);
  for (int level = 0; level < levels; ++level) {
    bool won = false;
    std::vector<Stop> stops = stopsIn(level, won);
    EXPECT_TRUE(won) << "level " << level + 1;
    std::ostringstream named;
    for (const Stop& s : stops) named << " at " << s.time << " s (" << s.moved << " of " << s.expected << " m);";
    EXPECT_TRUE(stops.empty()) << "level " << level + 1 << " stops" << named.str();
  }
}
