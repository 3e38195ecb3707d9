/*
 * Covers tweens composed into sequences: placement on one timeline, restart and loops, lost
 * children, refused building and sequences built from callbacks. The fixture drives the tween
 * system directly in fixed steps and keeps its own clock, so callbacks can journal a name with the
 * time they ran. Comparing whole journals checks order as well as timing.
 */
#include <string>

#include "TweenTestKit.h"

using namespace tweentest;

namespace {

struct SequenceTest : TweenFixture {
  double now = 0;
  // Whole hundredths of a second, rounded so that the drift from adding 0.05f many times does not
  // shift a stamp: 1.2499999 becomes 125.
  void note(const std::string& what) { journal.push_back(what + "@" + std::to_string(int(now * 100 + 0.5))); }
  void run(float seconds, float dt = 0.05f) {
    for (int i = 0, n = int(seconds / dt + 0.5f); i < n; ++i) {
      // The clock moves first, so a callback inside the update is stamped with the end of its
      // step.
      now += dt;
      tw.update(dt);
    }
  }
};

TEST_F(SequenceTest, AppendIntervalsAndPrependShiftTheTimeline) {
  SceneObject& a = make("A");
  SceneObject& b = make("B");
  // The prepended 0.25 s shifts what was appended: a runs from 0.25 to 1.25 and b from 1.75 to
  // 2.75. The scale is inserted after that shift, so it stays at 0 and ends at 0.5.
  Sequence s = tw.sequence()
                   .append(tw.move(a, {1, 0, 0}, 1.f).ease(Ease::Linear).onComplete([&] { note("a"); }))
                   .appendInterval(0.5f)
                   .append(tw.move(b, {0, 2, 0}, 1.f).ease(Ease::Linear).onComplete([&] { note("b"); }))
                   .prependInterval(0.25f)
                   .insert(0.f, tw.scale(b, 2.f, 0.5f).onComplete([&] { note("scale"); }))
                   .onComplete([&] { note("sequence"); });
  run(0.5f);
  EXPECT_NEAR(a.placement().position().x, 0.25f, 1e-4f);
  b.placement().setPosition({5, 0, 0});  // the second move reads its start when it begins, at 1.75
  run(2.5f);
  EXPECT_EQ(journal, (std::vector<std::string>{"scale@50", "a@125", "b@275", "sequence@275"}));
  expectNear(b.placement().position(), {0, 2, 0});
  EXPECT_FALSE(s.alive());
  EXPECT_EQ(tw.liveCount(), 0u);  // its children went with it
}

TEST_F(SequenceTest, ChildrenKeepTheirStartsAcrossRestartAndLoops) {
  SceneObject& o = make("O");
  int firstDone = 0;
  Sequence s = tw.sequence()
                   .append(tw.move(o, {1, 0, 0}, 0.5f).ease(Ease::Linear).onComplete([&] { ++firstDone; }))
                   .append(tw.move(o, {1, 1, 0}, 0.5f).ease(Ease::Linear))
                   .loops(2)
                   .autoKill(false)
                   .id("Walk");
  // Each cycle lasts 1 s, so this stops 0.25 s into the second one, halfway through its first
  // child.
  run(1.25f);
  EXPECT_EQ(firstDone, 1);
  expectNear(o.placement().position(), {0.5f, 0, 0});  // the second cycle went back to the first child's start
  run(1.f);
  EXPECT_EQ(firstDone, 2);
  EXPECT_TRUE(s.completed());
  expectNear(o.placement().position(), {1, 1, 0});
  EXPECT_EQ(tw.restart("Walk"), 1);
  // The second child captured (1, 0, 0) as its start; rewound last, it would leave the object
  // there.
  expectNear(o.placement().position(), {0, 0, 0});  // children rewound in reverse: the first one's start wins
  run(0.25f);
  expectNear(o.placement().position(), {0.5f, 0, 0});
}

TEST_F(SequenceTest, AChildWhoseTargetDiesIsDroppedAndTheRestPlays) {
  SceneObject& a = make("A");
  SceneObject& b = make("B");
  SceneObject& c = make("C");
  Sequence s = tw.sequence()
                   .append(tw.move(a, {1, 0, 0}, 0.5f).onComplete([&] { note("a"); }))
                   .append(tw.move(b, {1, 0, 0}, 0.5f).onComplete([&] { note("b"); }))
                   .append(tw.move(c, {1, 0, 0}, 0.5f).onComplete([&] { note("c"); }))
                   .onComplete([&] { note("sequence"); });
  run(0.25f);
  scene.destroy(b);
  EXPECT_EQ(tw.kill(c), 1);  // kill by target reaches into sequences
  // Lost children leave their time behind: the sequence still ends at 1.5 s, not at 0.5 s, and
  // their completions never run.
  run(1.5f);
  EXPECT_EQ(journal, (std::vector<std::string>{"a@50", "sequence@150"}));
  EXPECT_FALSE(s.alive());
}

TEST_F(SequenceTest, BuildingIsRefusedOnceStarted) {
  SceneObject& o = make("O");
  Tween running = tw.move(o, {1, 0, 0}, 1.f);
  Sequence s = tw.sequence().append(tw.move(o, {2, 0, 0}, 1.f));
  run(0.25f);
  Tween late = tw.move(o, {3, 0, 0}, 1.f);
  // Both calls are refused with a warning each; appending the already running tween below gives
  // the third.
  s.append(late).appendInterval(1.f);
  Sequence other = tw.sequence().append(running);
  EXPECT_EQ(engine.log().count(LogLevel::Warning), 3u);
  EXPECT_TRUE(late.playing());  // still on its own
  run(1.f);
  EXPECT_FALSE(s.alive());      // its length did not grow
  EXPECT_FALSE(other.alive());  // empty: completed at once
}

// The reward-flight pattern: each child's completion builds a new sequence while the first still runs.
TEST_F(SequenceTest, CallbacksOfChildrenBuildNewSequences) {
  SceneObject& gem = make("Gem");
  Sequence second;
  tw.sequence().append(tw.move(gem, {1, 0, 0}, 0.25f).onComplete([&] {
    second = tw.sequence()
                 .append(tw.move(gem, {1, 1, 0}, 0.25f).ease(Ease::Linear))
                 .append(tw.scale(gem, 2.f, 0.25f).ease(Ease::Linear))
                 .prependInterval(0.25f)
                 .onComplete([&] { note("landed"); });
  }));
  // The first child ends at 0.25 s; counted from there, the new sequence takes 0.25 s of interval,
  // 0.25 s of move and 0.25 s of scale, landing at 1.00.
  run(1.f);
  EXPECT_EQ(journal, (std::vector<std::string>{"landed@100"}));
  expectNear(gem.placement().position(), {1, 1, 0});
  expectNear(gem.placement().localScale(), {2, 2, 2});
}

}  // namespace
