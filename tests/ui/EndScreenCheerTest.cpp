// A won level's cheer, drawn only: the reward counts up to the number the screen was given, and the run's
// stars light for the score reached.
#include "GameFixture.h"
#include "core/GameManager.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/view/Camera.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"
#include "ui/EndScreenCheer.h"

using namespace eng;

struct EndScreenCheerTest : GameFixture {};

TEST(RunStarsTable, AStarForEachScoreReached) {
  RunStars s;
  struct Row {
    float score;
    int32_t stars;
  } rows[] = {{0.f, 0}, {90.9f, 0}, {91.f, 1}, {95.f, 1}, {96.f, 2}, {99.9f, 2}, {100.f, 3}};
  for (auto& r : rows) EXPECT_EQ(s.earned(r.score), r.stars) << r.score;
}

TEST_F(EndScreenCheerTest, TheRewardCountsUpToItsNumberAndTheStarsLightForTheScore) {
  frames(1);
  comp<PlayerController>("PlayerRoot/Player").PickItems(86);  // 96: two stars
  comp<GameManager>("GameManager").GameComplete();
  seconds(2.0);
  ASSERT_TRUE(at("Canvas/LevelComplete").activeInScene());
  UiText& reward = comp<UiText>("Canvas/LevelComplete/RewardCount");
  seconds(0.6);
  const int mid = std::stoi(reward.text());
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 100);
  seconds(1.0);
  EXPECT_EQ(reward.text(), "100");  // ends on what the screen wrote
  EXPECT_EQ(comp<UiText>("Canvas/LevelComplete/Reward").text(), "100");  // which it leaves as written
  const RunStars& stars = comp<RunStars>("Canvas/LevelComplete/Stars");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(comp<UiImage>("Canvas/LevelComplete/Stars/Star" + std::to_string(i)).color, i < 2 ? stars.lit : stars.unlit) << i;
}

// The level-complete card stands in the upper part of the screen and the camera looks up as it comes, so the
// character below it is in sight; the card's contents stay on the card.
TEST_F(EndScreenCheerTest, TheCompleteScreenLooksUpAndLeavesTheCharacterInSightBelowTheCard) {
  frames(1);
  Camera& cam = *Camera::main(*engine);
  comp<PlayerController>("PlayerRoot/Player").PickItems(90);
  comp<GameManager>("GameManager").GameComplete();
  seconds(2.0);
  ASSERT_TRUE(at("Canvas/LevelComplete").activeInScene());
  seconds(1.0);  // the look up has ended
  const Vec3 euler = glm::degrees(glm::eulerAngles(cam.object().placement().rotation()));
  EXPECT_NEAR(euler.x, 17.f, 0.5f) << "pitched up from the run's 24 degrees";
  const PixelRect card = comp<UiRect>("Canvas/LevelComplete/Card").screenRect();
  const Vec3 head = cam.worldToScreen(comp<PlayerController>("PlayerRoot/Player").placement().position() + Vec3(0.f, 1.8f, 0.f));
  const Vec3 feet = cam.worldToScreen(comp<PlayerController>("PlayerRoot/Player").placement().position());
  EXPECT_LT(head.y, card.min.y) << "the head shows below the card";
  EXPECT_GT(feet.y, 0.f) << "and the feet above the screen's bottom";
}
