// The chest screen: keys, the continue control, prizes paid in batches of 5 at their times, one opening
// per chest, and a continue that waits for the last batch.
#include <cmath>
#include <string>

#include "../core/TraceCount.h"
#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/scene/Scene.h"
#include "platform/services/PrefStore.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/UiText.h"
#include "ui/BestPrizes.h"
#include "ui/GemsCollectionControll.h"
#include "ui/UiManager.h"

using namespace eng;

struct BestPrizesTest : GameFixture {
  GameManager& gm() { return comp<GameManager>("GameManager"); }
  BestPrizes& prizes() { return comp<BestPrizes>("Canvas/Chests"); }
  UiManager& ui() { return comp<UiManager>("Canvas"); }
  std::string chest(int i) { return "Canvas/Chests/Chest" + std::to_string(i); }
  bool keyShown(int i) { return at("Canvas/Chests/Keys/Slot" + std::to_string(i) + "/Key").activeSelf(); }
  bool continueShown() { return at("Canvas/Chests/Continue").activeSelf(); }
  bool press(int i) { return engine->ui().click(at(chest(i))); }
  int prize(int i) { return std::stoi(comp<UiText>(chest(i) + "/Prize/Amount").text()); }
  size_t counting() { return soundCount(engine->trace(), "Counting"); }
  void SetUp() override {
    GameFixture::SetUp();
    at("Canvas/Chests").setActive(true);
    frames(1);
  }
};

TEST_F(BestPrizesTest, ThreeChestsMarkThreeKeysAndTheThirdShowsContinueBeforeItsReveal) {
  EXPECT_FALSE(at("Canvas/LevelComplete").activeSelf());
  EXPECT_TRUE(at("Canvas/HUD").activeSelf());  // the counter the gems fly to
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(press(i));
    EXPECT_TRUE(keyShown(i)) << i;
    EXPECT_EQ(continueShown(), i == 2) << i;
    EXPECT_FALSE(comp<Button>(chest(i)).interactable) << "each chest opens once";
  }
  EXPECT_EQ(prizes().totalchestOpen, 3);
  // The third chest is still shrinking: continue came first.
  EXPECT_TRUE(at(chest(2) + "/Closed").activeSelf());
  EXPECT_FALSE(at(chest(2) + "/Prize").activeSelf());
  seconds(0.3);
  EXPECT_FALSE(at(chest(2) + "/Closed").activeSelf());
  EXPECT_TRUE(at(chest(2) + "/Prize").activeSelf());
  seconds(1.2);
  float paid = 0.f;
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(prize(i), 5);
    EXPECT_LE(prize(i), 45);
    EXPECT_EQ(prize(i) % 5, 0);
    paid += float(prize(i));
  }
  EXPECT_FLOAT_EQ(gm().totalGems(), paid);
  int logged = 0;
  for (auto& l : engine->log().lines()) logged += l.text == "total  = 3";
  EXPECT_EQ(logged, 3);
}

TEST_F(BestPrizesTest, APrizeOfCPaysCBatchesOfFiveWithCountingAtTheirTimes) {
  const double step = 1.0 / 200;  // fine frames to see each batch's time
  ASSERT_TRUE(press(0));
  auto until = [&](double t, double& now) {
    while (now + 1e-9 < t) {
      frames(1, step);
      now += step;
    }
  };
  double now = 0;
  until(0.29, now);
  EXPECT_FLOAT_EQ(gm().totalGems(), 0.f);  // nothing before the reveal's first batch
  const int c = prize(0) / 5;
  for (int batch = 1; batch <= c; ++batch) {
    until(0.3 + 0.1 * (batch - 1) + 0.02, now);
    EXPECT_FLOAT_EQ(gm().totalGems(), 5.f * float(batch)) << "batch " << batch << " of " << c;
    EXPECT_EQ(counting(), size_t(batch));
    // Each batch's gem image starts within -50..49 pixels of the chest on both axes.
    SceneObject& pool = at("Canvas/HUD/GemsPool");
    SceneObject& launched = pool.child((ui().gemsImageIndex + int(pool.childCount()) - 1) % int(pool.childCount()));
    Vec3 offset = launched.get<GemsMove>()->startingPosition - at(chest(0)).placement().position();
    for (float d : {offset.x, offset.y}) {
      EXPECT_GE(d, -50.f);
      EXPECT_LE(d, 49.f);
      EXPECT_EQ(d, std::floor(d));
    }
  }
  until(0.3 + 0.1 * c + 0.5, now);
  EXPECT_FLOAT_EQ(gm().totalGems(), 5.f * float(c));
  EXPECT_EQ(counting(), size_t(c));
}

TEST_F(BestPrizesTest, OpenChestPaysExactlyItsBatchesFromOneToNine) {
  struct Row {
    int counter;
    double last;  // seconds after GiveReward to the last batch
  } rows[] = {{1, 0.05}, {9, 0.85}};
  for (auto& r : rows) {
    gm().set_totalGems(0.f);
    SceneObject& o = engine->scene().create("Payer", &at("Canvas/Chests"));
    OpenChest& payer = o.add<OpenChest>();
    size_t before = counting();
    payer.GiveReward(r.counter);
    seconds(r.last - 0.03);
    EXPECT_FLOAT_EQ(gm().totalGems(), 5.f * float(r.counter - 1)) << r.counter;
    seconds(0.05);
    EXPECT_FLOAT_EQ(gm().totalGems(), 5.f * float(r.counter)) << r.counter;
    seconds(1.0);  // idle after its last batch
    EXPECT_FLOAT_EQ(gm().totalGems(), 5.f * float(r.counter)) << r.counter;
    EXPECT_EQ(counting() - before, size_t(r.counter));
    EXPECT_TRUE(payer.paidAll());
  }
}

TEST_F(BestPrizesTest, AFourthPressOnlyShowsContinueAndAChestPressedTwicePaysOnce) {
  ASSERT_TRUE(press(0));
  EXPECT_FALSE(press(0));  // its button no longer responds
  prizes().GetReward(&at(chest(0)));  // and a press that gets through is not a further chest
  EXPECT_EQ(prizes().totalchestOpen, 1);
  EXPECT_FALSE(keyShown(1));
  ASSERT_TRUE(press(1));
  ASSERT_TRUE(press(2));
  seconds(1.5);
  float paid = float(prize(0) + prize(1) + prize(2));
  EXPECT_FLOAT_EQ(gm().totalGems(), paid);
  at("Canvas/Chests/Continue").setActive(false);
  SceneObject& fourth = engine->scene().create("Chest3", &at("Canvas/Chests"));
  prizes().GetReward(&fourth);
  EXPECT_EQ(prizes().totalchestOpen, 4);
  EXPECT_TRUE(continueShown());
  seconds(1.5);
  EXPECT_FLOAT_EQ(gm().totalGems(), paid);
  EXPECT_EQ(fourth.get<OpenChest>(), nullptr);
}

TEST_F(BestPrizesTest, ContinueWaitsForTheLastBatchThenGoesToTheNextLevel) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(press(i));
  ASSERT_TRUE(engine->ui().click(at("Canvas/Chests/Continue")));
  prizes().Continue();  // a second press moves on only once
  frames(2);
  EXPECT_FALSE(prizes().allPaid());
  EXPECT_EQ(engine->prefs().getInt("currentLevel"), 0);  // still paying
  seconds(0.27);  // every chest revealed, the third's first batch still to come
  ASSERT_EQ(engine->prefs().getInt("currentLevel"), 0);
  float expected = 0.f;
  for (int i = 0; i < 3; ++i) expected += float(prize(i));
  seconds(1.5);
  EXPECT_EQ(engine->prefs().getInt("currentLevel"), 1);
  EXPECT_FLOAT_EQ(engine->prefs().getFloat("totalGems"), expected);
}
