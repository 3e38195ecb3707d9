// The end screens' score line: the run's score against the win line, written when the screen shows.
#include <limits>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"
#include "ui/RunScoreLabel.h"

using namespace eng;

// Checks the score line first as plain text from a bare label, then on both end screens of a
// loaded scene, where the player's score has to reach the label.
struct RunScoreLabelTest : GameFixture {};

TEST(RunScoreLabelText, WholePointsAgainstTheTarget) {
  RunScoreLabel l;
  struct Row {
    float score;
    // The fraction is cut, not rounded: 90.9 reads 90, so a run just short of 91 does not look as
    // if it got there. Huge scores stop at 1000000 and NaN reads 0.
    const char* text;
  } rows[] = {{64.f, "64 % \u2014 91 % needed"}, {90.9f, "90 % \u2014 91 % needed"}, {0.f, "0 % \u2014 91 % needed"}, {1e30f, "1000000 % \u2014 91 % needed"},
              {std::numeric_limits<float>::quiet_NaN(), "0 % \u2014 91 % needed"}};
  for (auto& r : rows) EXPECT_EQ(l.textFor(r.score), r.text) << r.score;
}

TEST_F(RunScoreLabelTest, BothEndScreensShowTheRunsScore) {
  frames(1);
  comp<PlayerController>("PlayerRoot/Player").PickItems(54);  // 10 at the start
  comp<GameManager>("GameManager").GameOver();
  seconds(2.5);
  ASSERT_TRUE(at("Canvas/LevelFailed").activeInScene());
  EXPECT_EQ(comp<UiText>("Canvas/LevelFailed/ScoreLine").text(), "64 % \u2014 91 % needed");
  // Adds to the same run: 64 + 30 = 94, which the second screen must pick up.
  comp<PlayerController>("PlayerRoot/Player").PickItems(30);
  comp<GameManager>("GameManager").GameComplete();
  seconds(2.5);
  ASSERT_TRUE(at("Canvas/LevelComplete").activeInScene());
  EXPECT_EQ(comp<UiText>("Canvas/LevelComplete/ScoreLine").text(), "94 % \u2014 91 % needed");
}
