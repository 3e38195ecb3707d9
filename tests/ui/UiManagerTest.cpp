/*
 * Drives the canvas's UiManager and the components around it through the real scene, and checks
 * the labels, the gem total and the anchors they leave behind. Gems reach the total by two paths:
 * the reward flight on the level-complete screen, which pays a sum out over its images, and
 * UpdateGemsCountTxt, which adds an amount and sends an image from a pool. The flight needs its
 * sum set before it is activated, since the share per image is fixed at that moment. Safe-area
 * anchors and the progress slider change as frames pass, so those tests let time run before they
 * look.
 */
#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "ui/GemsCollectionControll.h"
#include "ui/UiManager.h"

using namespace eng;

struct UiManagerTest : GameFixture {
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  UiManager& ui() { return comp<UiManager>("Canvas"); }
  GemsCollectionControll& flight() { return comp<GemsCollectionControll>("Canvas/LevelComplete/RewardFlight"); }
};

TEST_F(UiManagerTest, StartShowsTheMenuLevelLabelAndGems) {
  EXPECT_TRUE(at("Canvas/Menu").activeSelf());
  EXPECT_EQ(comp<RichText>("Canvas/HUD/LevelText").text(), "Level : 1");
  EXPECT_EQ(comp<RichText>("Canvas/HUD/GemsText").text(), "0");
}

TEST_F(UiManagerTest, RewardFlightCreditsAnEqualSharePerLandingAndTheWholeInTheEnd) {
  struct Row {
    float cash;
    int images;
  } rows[] = {{110.f, 20}, {0.f, 20}, {7.f, 1}, {50.f, 0}};
  for (auto& r : rows) {
    gm().set_totalGems(0.f);
    SceneObject& f = flight().object();
    // Goes from the last child down so that the indices still to be visited stay valid.
    for (int i = int(f.childCount()) - 1; i >= r.images; --i) engine->scene().destroy(f.child(i));
    // Lets the destruction take effect before the children are counted.
    frames(1);
    ASSERT_EQ(int(f.childCount()), r.images);
    flight().totalCash = r.cash;
    at("Canvas/LevelComplete").setActive(true);
    f.setActive(true);
    if (r.images > 0) {
      EXPECT_FLOAT_EQ(flight().pricepercash, r.cash / float(r.images));
    }
    // The time allowed grows by 0.05 s for each further image: 1.37 + 0.95 + 0.2 = 2.52 s for
    // twenty.
    seconds(1.37 + (r.images - 1) * 0.05 + 0.2);
    EXPECT_FLOAT_EQ(gm().totalGems(), r.cash) << r.cash << " over " << r.images;
    EXPECT_TRUE(flight().paid());
    EXPECT_FALSE(f.activeSelf());
    EXPECT_EQ(comp<RichText>("Canvas/HUD/GemsText").text(), std::to_string(int(r.cash)));
  }
}

TEST_F(UiManagerTest, GemImagesCycleThroughThePool) {
  at("Canvas/HUD").setActive(true);
  SceneObject& first = at("Canvas/HUD/GemsPool").child(0);
  // No frame passes between the calls, so all ten images are still flying when the eleventh comes.
  // The x of each start, 100 to 110, tells which call wrote it.
  for (int i = 0; i < 11; ++i) ui().UpdateGemsCountTxt({100.f + float(i), 100.f, 5.f}, 1);
  EXPECT_EQ(ui().gemsImageIndex, 1);  // ten images: the eleventh reused image 0
  EXPECT_FLOAT_EQ(gm().totalGems(), 11.f);
  // Still in flight: its start point was overwritten, the flight it is on goes on from the first.
  EXPECT_FLOAT_EQ(first.get<GemsMove>()->startingPosition.x, 110.f);
  EXPECT_FLOAT_EQ(first.placement().position().x, 100.f);
  seconds(1.0);
  for (auto* g : at("Canvas/HUD/GemsPool").children()) EXPECT_FALSE(g->activeSelf());
}

TEST_F(UiManagerTest, SafeAreaAnchorsFollowTheSafeAreaOnTheNextStep) {
  auto& rect = comp<UiRect>("Canvas/Menu");
  EXPECT_EQ(rect.anchorMin(), Vec2(0.f));
  EXPECT_EQ(rect.anchorMax(), Vec2(1.f));
  engine->ui().setSafeArea({0.f, 60.f, 720.f, 1440.f});
  frames(2);
  // The area starts 60 up and ends at 60 + 1440 = 1500, both as shares of the 1560-pixel height.
  EXPECT_NEAR(rect.anchorMin().y, 60.f / 1560.f, 1e-6f);
  EXPECT_NEAR(rect.anchorMax().y, 1500.f / 1560.f, 1e-6f);
  EXPECT_NEAR(rect.anchorMax().x, 1.f, 1e-6f);
}

TEST_F(UiManagerTest, SettingsButtonAlternatesDownAndUp) {
  EXPECT_FALSE(ui().SettingShow);
  ui().SettingHideShow();
  EXPECT_TRUE(ui().SettingShow);  // the first press plays settingDown
  ui().SettingHideShow();
  EXPECT_FALSE(ui().SettingShow);
}

TEST_F(UiManagerTest, ProgressSliderWaitsForTheTap) {
  auto& slider = comp<Slider>("Canvas/HUD/Progress");
  // Time alone must not move the slider: it stays at exactly 0 until TaptoPlay().
  seconds(0.5);
  EXPECT_EQ(slider.value(), 0.f);
  gm().TaptoPlay();
  seconds(2.0);
  EXPECT_GT(slider.value(), 0.05f);
}
