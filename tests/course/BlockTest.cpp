// Activity blocks on the campus level: the layout at start, a push paid for, a push that stalls.
#include "GameFixture.h"
#include "core/GameManager.h"
#include "core/TraceCount.h"
#include "course/Block.h"
#include "platform/core/Rng.h"
#include "platform/scene/FaultBoundary.h"
#include "platform/services/Haptics.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiText.h"
#include "platform/view/Animator.h"
#include "player/PlayerController.h"

using namespace eng;

namespace {
const char* kSet = "Levels/Level11/Blocks";
// Totals before the layout adds its raise of 5 to 14, so the last block ends between 25 and 34.
const int32_t kBases[] = {0, 5, 10, 20};
}  // namespace

struct BlockTest : GameFixture {
  void SetUp() override {
    GameFixture::SetUp();
    at("Levels/Level11").setActive(true);
    frames(1);
  }
  Block& set() { return comp<Block>(kSet); }
  PlayerController& pc() { return comp<PlayerController>("PlayerRoot/Player"); }
  // Through the set's own references: a pushed block leaves the set's object.
  SceneObject& blockAt(int i) { return set().block[size_t(i)].req(); }
  std::string number(int i) { return set().texttotal[size_t(i)]->text; }
  std::string name(int i) { return set().textBlock[size_t(i)]->text; }
  size_t sounds(const std::string& n) { return soundCount(engine->trace(), n); }
  // Lays the set out again from its scene state with the engine's draws seeded.
  void relayout(uint64_t seed, const std::vector<float>& xs) {
    Block& b = set();
    for (int i = 0; i < 4; ++i) {
      b.totalNumbers[size_t(i)] = kBases[i];
      Vec3 p = blockAt(i).placement().position();
      blockAt(i).placement().setPosition({xs[size_t(i)], p.y, p.z});
    }
    engine->rng().reseed(seed);
    b.onStart();
  }
  std::vector<float> sceneXs() { return {-2.25f, -0.75f, 0.75f, 2.25f}; }
};

TEST_F(BlockTest, LayoutDrawsTheRowFirstThenOneRaisePerBlockAndPermutesTheXs) {
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    // A second generator with the same seed replays the layout's draws. The order is part of the
    // check: an extra draw, or raises drawn before the row, would shift each later number.
    Rng expect(seed);
    int32_t row = expect.range(0, 4);
    relayout(seed, sceneXs());
    EXPECT_EQ(set().layoutRow(), row);
    // Entry i is the index of the scene position that block i takes, not the block that goes to
    // position i.
    std::vector<int32_t> from = Block::positionsFor(set().blockPositionsArrays[size_t(row)], 4);
    for (int i = 0; i < 4; ++i) {
      // The upper bound is exclusive, so 15 is not drawn and the largest raise is 14.
      int32_t raise = expect.range(5, 15);
      EXPECT_EQ(set().totalNumbers[size_t(i)], kBases[i] + raise) << seed << " block " << i;
      EXPECT_GE(raise, 5);
      EXPECT_LE(raise, 14);
      EXPECT_EQ(number(i), std::to_string(kBases[i] + raise));
      EXPECT_EQ(name(i), set().nameBlocks[size_t(row)][size_t(i)]);
      EXPECT_FLOAT_EQ(blockAt(i).placement().position().x, sceneXs()[size_t(from[size_t(i)])]);
    }
  }
}

TEST_F(BlockTest, RowOneOfFourNamesAndPlacesTheBlocksAsItsTableSays) {
  // Searches for a seed whose first draw is row 1, so the test does not depend on a fixed seed
  // giving that row.
  uint64_t seed = 1;
  while (Rng(seed).range(0, 4) != 1) ++seed;
  relayout(seed, sceneXs());
  ASSERT_EQ(set().layoutRow(), 1);
  const char* names[] = {"Haircut", "Friends", "Chatting", "Browsing"};
  // Block 0 takes position 1 (-0.75), block 1 position 3 (2.25), block 2 stays at 0.75 and block 3
  // goes to position 0 (-2.25).
  const int takes[] = {1, 3, 2, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(name(i), names[i]);
    EXPECT_FLOAT_EQ(blockAt(i).placement().position().x, sceneXs()[size_t(takes[i])]);
  }
}

// A block whose own entry is a place of the set stands there; the others take the places left over, in
// order. Keeping only the entries below n, in order, moved blocks whose entry was valid (level 8, row 1:
// "Chatting", block 2 of three, stood at x[0] where the table gives it x[2]).
TEST_F(BlockTest, ASmallerSetKeepsEachValidEntryAndGivesTheLeftOverPlacesToTheRest) {
  struct Row {
    int row, n;
    std::vector<int32_t> from;
  } rows[] = {{1, 2, {1, 0}},    {1, 3, {1, 0, 2}}, {2, 2, {0, 1}}, {2, 3, {1, 2, 0}}, {3, 2, {1, 0}},
              {3, 3, {2, 0, 1}}, {0, 1, {0}},       {0, 3, {0, 1, 2}}, {2, 4, {3, 2, 0, 1}}};
  for (auto& r : rows) EXPECT_EQ(Block::positionsFor(set().blockPositionsArrays[size_t(r.row)], r.n), r.from) << r.row << "/" << r.n;
  for (int row = 0; row < 4; ++row)
    for (int n = 1; n <= 4; ++n) {
      auto from = Block::positionsFor(set().blockPositionsArrays[size_t(row)], n);
      std::sort(from.begin(), from.end());
      for (int i = 0; i < n; ++i) EXPECT_EQ(from[size_t(i)], i) << row << "/" << n;
    }
}

TEST_F(BlockTest, ABlockOfTwentyPushedAtFiftyMovesOneUnitCountsDownBurstsAndCostsTwenty) {
  set().totalNumbers[2] = 20;
  pc().PlayerScore = 50.f;
  // Copies of the positions before the push; both the player and the block must end exactly one
  // unit further along z.
  Vec3 player = pc().placement().position(), block = blockAt(2).placement().position();
  engine->haptics().clearRequests();
  set().DetectBlock(2);
  EXPECT_EQ(pc().speed, 0.25f);
  EXPECT_FALSE(pc().CanMoveLeftRight);
  EXPECT_EQ(pc().anim->triggers().back(), "Pushing");
  EXPECT_EQ(engine->haptics().requests().size(), 2u);
  EXPECT_EQ(blockAt(2).parent(), nullptr);
  std::vector<int> shown;
  // Seventy frames last a little over a second, enough for the push to end. Reading the label
  // after each frame shows the count down itself and not just its end.
  for (int f = 0; f < 70; ++f) {
    frames(1);
    shown.push_back(std::stoi(number(2)));
  }
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i], shown[i - 1]);
  EXPECT_GE(shown.front(), 19);
  EXPECT_EQ(shown.back(), 0);
  EXPECT_NEAR(pc().placement().position().z, player.z + 1.f, 1e-4f);
  EXPECT_NEAR(blockAt(2).placement().position().z, block.z + 1.f, 1e-4f);
  EXPECT_FALSE(blockAt(2).activeSelf());
  SceneObject* burst = set().blockEffect[2].get();
  ASSERT_TRUE(burst == nullptr || burst->activeSelf());  // shown, then gone with its time to live
  EXPECT_EQ(sounds("Explosion"), 1u);
  // The price is the block's total, taken when the push succeeds: 50 - 20 = 30.
  EXPECT_EQ(pc().PlayerScore, 30.f);
  EXPECT_EQ(pc().speed, 6.f);
  EXPECT_TRUE(pc().CanMoveLeftRight);
  EXPECT_TRUE(pc().CanMoveForword);
  // The walk trigger ends in the current stage number. It is read from the player after the
  // payment, since a lower score may mean another stage.
  EXPECT_EQ(pc().anim->triggers().back(), "Walk" + std::to_string(int(pc().stages)));
}

// A stage reached while pushing changes the outfit at once, but the character keeps leaning into the block
// until the push ends and only then runs on in the new stage's walk (the walk trigger used to cut the
// push pose short on the spot).
TEST_F(BlockTest, AStageReachedDuringAPushHoldsThePushPoseUntilThePushEnds) {
  comp<GameManager>("GameManager").isGameStart = true;  // as the tap to play sets it
  frames(1);
  set().totalNumbers[2] = 20;
  pc().PlayerScore = 20.f;
  set().DetectBlock(2);
  frames(1);
  const auto before = pc().stages;
  pc().PassoutFromGate(70);  // 90: past every stage mark
  frames(1);
  ASSERT_GT(int(pc().stages), int(before));
  int held = 0;
  while (!set().pushed() && held < 200) {
    ASSERT_EQ(pc().anim->state(), "Pushing") << "frame " << held << " of the push";
    frames(1);
    ++held;
  }
  ASSERT_TRUE(set().pushed());
  EXPECT_GT(held, 30);  // most of the push's second
  EXPECT_EQ(pc().anim->state(), "Walk" + std::to_string(int(pc().stages)));
}

TEST_F(BlockTest, TheSameBlockAtTwelveStallsAsleepWithTheScoreKeptAndTheRunEnds) {
  set().totalNumbers[0] = 20;
  pc().PlayerScore = 12.f;
  set().DetectBlock(0);
  seconds(1.5);
  EXPECT_TRUE(set().stalled());
  int left = std::stoi(number(0));
  // With 12 points against 20 the label stops at 20 - 12 = 8, or slightly lower because one update
  // can carry the counter past 12.
  EXPECT_LE(left, 8);  // stopped on the first update at which the counter reached 12 or more
  EXPECT_GE(left, 6);
  EXPECT_EQ(pc().PlayerScore, 12.f);
  EXPECT_EQ(sounds("Explosion"), 0u);
  EXPECT_EQ(sounds("Lose"), 1u);
  EXPECT_EQ(pc().anim->triggers().back(), "Sleep");
  EXPECT_TRUE(blockAt(0).activeSelf());
  EXPECT_EQ(pc().speed, 0.25f);
  EXPECT_FALSE(pc().CanMoveLeftRight);
  Vec3 held = blockAt(0).placement().position();
  EXPECT_EQ(engine->tweens().count("blockMovement"), 3u);  // paused, never resumed
  GameManager& gm = comp<GameManager>("GameManager");
  // The stall is less than two seconds old at this point, so the run is not over yet; the next
  // three seconds take it past that moment.
  EXPECT_FALSE(gm.isGameOver);
  seconds(3);
  EXPECT_TRUE(gm.isGameOver);  // two seconds after the stall
  EXPECT_EQ(sounds("Lose"), 2u);  // and the lost run's own
  EXPECT_EQ(blockAt(0).placement().position(), held);
  EXPECT_EQ(number(0), std::to_string(left));
  EXPECT_EQ(pc().PlayerScore, 12.f);
}

// When score and total are equal, the counter reaches the score on the update that also brings the
// label to 0. The stall check wins this tie, so a push needs more points than the block's total,
// and the score stays at 20.
TEST_F(BlockTest, ACountDownThatRunsOutOnItsLastUpdateStallsInsteadOfFinishing) {
  set().totalNumbers[1] = 20;
  pc().PlayerScore = 20.f;
  set().DetectBlock(1);
  seconds(1.5);
  EXPECT_TRUE(set().stalled());
  EXPECT_FALSE(set().pushed());
  EXPECT_EQ(number(1), "0");
  EXPECT_EQ(pc().PlayerScore, 20.f);
  EXPECT_EQ(sounds("Explosion"), 0u);
  EXPECT_EQ(sounds("Lose"), 1u);
  EXPECT_TRUE(blockAt(1).activeSelf());
  EXPECT_EQ(pc().speed, 0.25f);
  EXPECT_FALSE(pc().CanMoveLeftRight);
}

TEST_F(BlockTest, EveryTouchAfterTheFirstIsIgnoredEvenOnceThePushHasEnded) {
  // 90 points are well above the largest total the layout can give, so the first push is sure to
  // succeed.
  pc().PlayerScore = 90.f;
  set().DetectBlock(3);
  frames(2);
  Vec3 other = blockAt(1).placement().position();
  set().DetectBlock(1);
  EXPECT_EQ(blockAt(1).placement().position(), other);
  seconds(2.5);
  ASSERT_TRUE(set().pushed());
  // Taken after the first push was paid for, so a second charge would show as a difference.
  float score = pc().PlayerScore;
  // Emptied here so that an ignored touch can be seen to cause no vibration either.
  engine->haptics().clearRequests();
  set().DetectBlock(1);
  seconds(1);
  EXPECT_EQ(blockAt(1).placement().position(), other);
  EXPECT_TRUE(blockAt(1).activeSelf());
  EXPECT_EQ(pc().PlayerScore, score);
  EXPECT_EQ(pc().speed, 6.f);
  EXPECT_TRUE(engine->haptics().requests().empty());
}

TEST_F(BlockTest, ABlockNumberOutsideTheSetIsOneErrorAndLeavesTheSetArmedAndStill) {
  engine->log().clear();
  Vec3 p = pc().placement().position();
  for (int bad : {4, -1}) {
    // guarded turns the failure into one logged error and returns false, so two bad numbers make
    // two errors.
    EXPECT_FALSE(guarded(engine->log(), &set(), "DetectBlock", [&] { set().DetectBlock(bad); })) << bad;
  }
  EXPECT_EQ(engine->log().count(LogLevel::Error), 2u);
  // The number has to be refused before this flag is set. A set that has taken a touch ignores
  // later ones, so a bad number would otherwise use up the only push.
  EXPECT_FALSE(set().isBlockDetect);
  EXPECT_EQ(pc().speed, 6.f);
  EXPECT_TRUE(pc().CanMoveLeftRight);
  frames(10);
  EXPECT_EQ(pc().placement().position(), p);
  set().totalNumbers[0] = 20;
  pc().PlayerScore = 50.f;
  set().DetectBlock(0);  // still armed: a good touch pushes
  seconds(1.5);
  EXPECT_TRUE(set().pushed());
}

TEST_F(BlockTest, ATwoBlockSetOnAnyRowKeepsBothPlacesAcrossTheRoad) {
  at("Levels/Level6").setActive(true);
  frames(1);
  Block& two = comp<Block>("Levels/Level6/Blocks");
  std::vector<SceneObject*> blocks{two.block[0].get(), two.block[1].get()};
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    for (int i = 0; i < 2; ++i) {
      two.totalNumbers[size_t(i)] = i * 10;
      Vec3 p = blocks[size_t(i)]->placement().position();
      blocks[size_t(i)]->placement().setPosition({i == 0 ? -1.5f : 1.5f, p.y, p.z});
    }
    engine->rng().reseed(seed);
    two.onStart();
    ASSERT_GE(two.layoutRow(), 0);
    ASSERT_LE(two.layoutRow(), 1);
    float a = blocks[0]->placement().position().x, b = blocks[1]->placement().position().x;
    EXPECT_FLOAT_EQ(std::min(a, b), -1.5f) << seed;
    EXPECT_FLOAT_EQ(std::max(a, b), 1.5f) << seed;
    // Row 1 reads 1, 3, 2, 0: below two, block 0 takes block 1's place and block 1 block 0's.
    EXPECT_FLOAT_EQ(a, two.layoutRow() == 1 ? 1.5f : -1.5f) << seed;
    EXPECT_EQ(two.textBlock[0]->text, two.nameBlocks[size_t(two.layoutRow())][0]);
  }
}
