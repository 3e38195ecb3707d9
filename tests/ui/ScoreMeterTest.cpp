// The HUD's score meter, drawn only: its number counts with the bar, never backwards on the way, and each
// change of the run's score sends its amount flying from the character into the meter.
#include <string>
#include <vector>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/ui/UiRect.h"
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

TEST(ScoreMeterFlight, AnAmountStopsShortOfAPanelAcrossItsWayAndElseEndsInTheMeter) {
  const PixelRect panel{{30.f, 1078.f}, {690.f, 1268.f}};
  const Vec3 meter{360.f, 1376.f, 0.f};
  struct Row {
    Vec3 from;
    const PixelRect* panel;
    Vec3 end;
  } rows[] = {
      {{360.f, 700.f, 0.f}, nullptr, meter},                          // no panel: into the meter
      {{360.f, 700.f, 0.f}, &panel, {360.f, 1038.f, 0.f}},            // under it: stops 40 px below its edge
      {{160.f, 700.f, 0.f}, &panel, {260.f, 1038.f, 0.f}},            // on its way to the meter, half of it
      {{360.f, 1300.f, 0.f}, &panel, meter},                          // already past it
      {{360.f, 1050.f, 0.f}, &panel, {360.f, 1050.f, 0.f}},           // too near to rise: stays
  };
  for (const Row& r : rows) {
    const Vec3 end = ScoreMeter::flightEnd(r.from, meter, r.panel, 40.f);
    EXPECT_NEAR(end.x, r.end.x, 1e-3f) << r.from.x << "," << r.from.y;
    EXPECT_NEAR(end.y, r.end.y, 1e-3f) << r.from.x << "," << r.from.y;
  }
}

TEST_F(ScoreMeterTest, WhileTheQuizPanelShowsAnAmountNeverCrossesItAndFadesBelowIt) {
  at("Canvas/HUD").setActive(true);
  comp<GameManager>("GameManager").TaptoPlay();
  frames(2);
  at("Canvas/HUD/QuestionPanel").setActive(true);
  frames(1);
  const PixelRect panel = comp<UiRect>("Canvas/HUD/QuestionPanel").screenRect();
  comp<PlayerController>("PlayerRoot/Player").PassoutFromGate(-5);
  frames(1);
  SceneObject& pop = at("Canvas/HUD/Pops/Pop0");
  UiText& label = comp<UiText>("Canvas/HUD/Pops/Pop0");
  ASSERT_TRUE(pop.activeSelf());
  float top = 0.f;
  for (int f = 0; f < 60 && pop.activeSelf(); ++f) {
    const PixelRect r = comp<UiRect>("Canvas/HUD/Pops/Pop0").screenRect();
    const float inkTop = r.center().y + 0.5f * label.fontSize * pop.placement().lossyScale().y;
    EXPECT_LT(inkTop, panel.min.y) << "frame " << f;
    top = std::max(top, r.center().y);
    frames(1);
  }
  EXPECT_FALSE(pop.activeSelf());
  EXPECT_GT(top, panel.min.y - 200.f) << "it still rose towards the meter";
  EXPECT_LT(label.color.a, 0.1f) << "faded out where it stopped";
}
