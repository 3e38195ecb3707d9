// The HUD's score meter, drawn only: its number counts with the bar, never backwards on the way, and each
// change of the run's score sends its amount flying from the character into the meter.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"
#include "ui/ScoreMeter.h"

using namespace eng;

struct ScoreMeterTest : GameFixture {
  std::string text(const std::string& path) { return comp<UiText>(path).text(); }
};

TEST(ScoreMeterText, AmountsWithTheirSigns) {
  EXPECT_EQ(ScoreMeter::amountText(20), "+20");
  EXPECT_EQ(ScoreMeter::amountText(-10), "\u221210");
  EXPECT_EQ(ScoreMeter::amountText(0), "0");
}

TEST_F(ScoreMeterTest, TheNumberCountsWithTheBarAndTheAmountFliesIn) {
  at("Canvas/HUD").setActive(true);  // as the tap to play shows it
  comp<GameManager>("GameManager").TaptoPlay();
  frames(2);
  EXPECT_EQ(text("Canvas/HUD/Meter/Score"), "10 %");
  comp<PlayerController>("PlayerRoot/Player").PassoutFromGate(20);
  std::vector<int> shown;
  for (int f = 0; f < 40; ++f) {
    frames(1);
    shown.push_back(std::stoi(text("Canvas/HUD/Meter/Score")));
  }
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i], shown[i - 1]) << i;
  EXPECT_GT(shown.size(), 3u);
  EXPECT_LT(shown[2], 30) << "counts rather than jumps";
  EXPECT_EQ(shown.back(), 30);
  EXPECT_EQ(text("Canvas/HUD/Meter/ScoreValue"), "30 %");  // the bar's own text, as written
  // The amount flew and is put away at the end of its flight.
  SceneObject& pop = at("Canvas/HUD/Pops/Pop0");
  EXPECT_EQ(comp<UiText>("Canvas/HUD/Pops/Pop0").text(), "+20");
  seconds(1.0);
  EXPECT_FALSE(pop.activeSelf());
}
