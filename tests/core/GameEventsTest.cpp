/*
 * Checks the end of a run on level 1: the verdict at the winning line, what starting the walk to
 * the target changes, and how long that walk takes. The fixture's accessors look objects up by
 * path on each call, so they can be used again after a reload. Sounds and analytics are read from
 * the engine's trace, which keeps growing during a test, so the checks use its last entry or a
 * difference in counts.
 */
#include <algorithm>
#include <cmath>

#include "GameFixture.h"
#include "core/GameEvents.h"
#include "core/GameManager.h"
#include "core/TraceCount.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerController.h"
#include "player/PlayerMovement.h"

using namespace eng;

struct GameEventsTest : GameFixture {
  const std::string finish = "Levels/Level1/Finish/";
  GameEvents& events() { return comp<GameEvents>(finish + "Events"); }
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  FillImage& red() { return comp<FillImage>("Canvas/HUD/Meter/Red"); }
  SceneObject& target() { return at(finish + "Target"); }
  Placement& player() { return at("PlayerRoot/Player").placement(); }
  bool effectsOn() { return at(finish + "Events/Win").activeSelf(); }
  // Values come back as JSON text, so names are compared with their quotes included.
  std::vector<std::string> sounds() { return traceValues(engine->trace(), "sound", "name"); }
  std::vector<std::string> progression() { return traceValues(engine->trace(), "analytics", "status"); }
};

TEST_F(GameEventsTest, TheWinningLineWinsOnlyAboveNinetyHundredthsOfTheRedBar) {
  // The bar set directly, or drawn from the player's score (its whole part).
  struct Row {
    // True sends the value through the player's score, false writes it straight to the bar. A
    // score of 90.9 loses because only 90 counts, while 91 wins.
    bool byScore;
    float value;
    bool win;
  } rows[] = {{false, 0.90f, false}, {false, 0.91f, true}, {false, 1.0f, true}, {false, 0.f, false},
              {false, NAN, false},   {true, 90.9f, false},  {true, 91.f, true}};
  auto& pc = comp<PlayerController>("PlayerRoot/Player");
  for (auto& r : rows) {
    at(finish + "Events/Win").setActive(false);
    if (r.byScore) {
      pc.PlayerScore = r.value;
      // A gate worth zero leaves the score alone but makes the bar follow it.
      pc.PassoutFromGate(0);
    } else {
      red().setFill(r.value);
    }
    size_t loses = soundCount(engine->trace(), "Lose");
    events().CrossedWinningLine();
    EXPECT_EQ(effectsOn(), r.win) << r.value;
    // The loop never resets this flag, so the 0 row after the full bar needs the call to clear it.
    EXPECT_EQ(gm().IsGameComplete, r.win) << r.value;
    EXPECT_EQ(progression().back(), r.win ? "\"Complete\"" : "\"Fail\"") << r.value;
    EXPECT_EQ(soundCount(engine->trace(), "Lose"), loses + (r.win ? 0 : 1)) << r.value;
  }
}

TEST_F(GameEventsTest, GotoTargetStopsTheWalkHidesTheHudAndPlaysWinBeforeALoss) {
  gm().TaptoPlay();
  at("Canvas/HUD").setActive(true);
  Vec3 camTarget = at("PlayerRoot/Player/CameraTarget").placement().localPosition();
  frames(5);
  events().GotoTarget(&target());
  EXPECT_EQ(sounds().back(), "\"Win\"");
  EXPECT_FALSE(comp<PlayerMovement>("PlayerRoot/Player").isPlayerWalk);
  EXPECT_FALSE(at("Canvas/HUD").activeSelf());
  frames(30);
  EXPECT_NE(at("PlayerRoot/Player/CameraTarget").placement().localPosition(), camTarget);  // zooming out
  // Half a bar is under the threshold, so this crossing loses although Win has already sounded.
  red().setFill(0.5f);
  events().CrossedWinningLine();
  // Carried straight from the start, the character passes gates on its way; the finish's own sounds are one
  // Win at GotoTarget and then the Lose.
  auto s = sounds();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(std::count(s.begin(), s.end(), "\"Win\""), 1);
  EXPECT_EQ(s.back(), "\"Lose\"");
  EXPECT_FALSE(effectsOn());
}

TEST_F(GameEventsTest, TheCharacterReachesTheTargetTwoSecondsAfterGotoTargetWhateverTheWay) {
  for (float way : {1.f, 20.f}) {
    engine->requestReload();
    frames(1);
    Vec3 to = target().placement().position();
    Vec3 from = to + Vec3(way, 0.f, 0.f);  // from the side: no finish volume lies on the way
    player().setPosition(from);
    events().GotoTarget(&target());
    frames(60);
    EXPECT_NEAR(player().position().x, to.x + way / 2, 1e-3f) << way;  // linear: halfway at 1 s
    frames(59);
    // One frame before the end a linear walk has way/120 left, about 0.167 of 20, so an early
    // arrival fails here.
    EXPECT_GT(distance(player().position(), to), way / 200) << way;
    frames(1);
    EXPECT_NEAR(distance(player().position(), to), 0.f, 1e-4f) << way;
  }
}
