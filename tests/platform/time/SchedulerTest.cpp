/*
 * Runs an engine frame by frame with chosen frame lengths and checks in which frame delayed calls,
 * repeating calls, routines and physics steps happen. One component logs what was called on it.
 * Another asks for a single delay from a chosen callback and notes the frame it asked in and the
 * frame the delay ended. Both types are registered before a scene object receives them, and the
 * tests compare the recorded text or frame numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/time/Routine.h"
#include "platform/time/Scheduler.h"

using namespace eng;

namespace {

struct Timed : Component {
  std::vector<std::string> log;
  int ticks = 0;
  int steps = 0;
  int cancelAt = 3;
  // Delayed calls are found by the names given here. WithArg is listed too, to show that being
  // registered is not enough.
  static void describe(TypeBuilder<Timed>& t) {
    t.op("Ring", &Timed::Ring);
    t.op("Tick", &Timed::Tick);
    t.op("WithArg", &Timed::WithArg);
  }
  void onPhysicsStep(float) override { ++steps; }
  void Ring() { log.push_back("ring@" + std::to_string(engine().time().frame)); }
  // Cancels before it logs, so the "tick3" entry proves that a call which cancels itself still
  // runs to its end.
  void Tick() {
    ++ticks;
    if (ticks == cancelAt) cancelInvoke("Tick");
    log.push_back("tick" + std::to_string(ticks));
  }
  void WithArg(int) { log.push_back("arg"); }
  // The routine keeps a raw pointer to the caller's vector, which must last as long as the routine
  // can resume.
  Routine Steps(std::vector<std::string>* out) {
    out->push_back("a");
    co_await waitSeconds(0.5f);
    out->push_back("b");
    co_await nextFrame();
    out->push_back("c");
    Ref<SceneObject> none;
    none->setActive(true);  // a fault inside a routine ends it
    out->push_back("never");
  }
};

struct SchedulerTest : ::testing::Test {
  void SetUp() override {
    // Runs before each test on a global registry, so the same type is added repeatedly under the
    // same name.
    TypeRegistry::global().add<Timed>("Timed");
    engine.log().setCapture(true);
    t = &engine.scene().create("T").add<Timed>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.runFrame(0.1);
  }
  Engine engine;
  Timed* t = nullptr;
};

// At 0.1 s a frame, 0.25 s is not reached after two frames (0.2 s) but is after three (0.3 s),
// hence "ring@3".
TEST_F(SchedulerTest, DelayedCallByNameRunsOnceWhenItsTimeHasCome) {
  t->invoke("Ring", 0.25f);
  t->invoke("NoSuchName", 0.1f);  // does nothing
  t->invoke("WithArg", 0.1f);     // operations with an argument are not delayed calls
  EXPECT_TRUE(t->isInvoking("Ring"));
  EXPECT_TRUE(t->isInvoking("NoSuchName"));  // known or not, a call waits under the name it was asked by
  EXPECT_FALSE(t->isInvoking("Rin"));
  frames(2);
  EXPECT_TRUE(t->log.empty());
  frames(1);
  EXPECT_EQ(t->log, (std::vector<std::string>{"ring@3"}));
  frames(5);
  EXPECT_EQ(t->log.size(), 1u);
  EXPECT_EQ(engine.log().count(LogLevel::Error), 0u);
}

// Calls fall due at 0.2, 0.4 and 0.6 s, and the third cancels the rest; the 2 s run here leaves
// room for about ten.
TEST_F(SchedulerTest, RepeatingCallCancelledFromInsideFinishesTheCurrentCall) {
  t->invokeRepeating("Tick", 0.2f, 0.2f);
  EXPECT_TRUE(t->isInvoking("Tick"));
  frames(20);
  EXPECT_EQ(t->log, (std::vector<std::string>{"tick1", "tick2", "tick3"}));
  EXPECT_FALSE(t->isInvoking("Tick"));
}

TEST_F(SchedulerTest, CallsAndRoutinesEndWithTheirComponent) {
  std::vector<std::string> out;
  t->invoke("Ring", 0.3f);
  t->startRoutine(t->Steps(&out));
  EXPECT_EQ(out, (std::vector<std::string>{"a"}));  // the first step runs at once
  engine.scene().destroy(t->object());
  frames(10);
  EXPECT_EQ(out, (std::vector<std::string>{"a"}));
  EXPECT_EQ(engine.scheduler().pendingCalls(), 0u);
  EXPECT_EQ(engine.scheduler().runningRoutines(), 0u);
}

// The wait ends in frame 5, nextFrame resumes the routine in frame 6, and the empty reference ends
// it there, so "never" is not added.
TEST_F(SchedulerTest, RoutineWaitsAndAFaultEndsIt) {
  std::vector<std::string> out;
  t->startRoutine(t->Steps(&out));
  frames(4);
  EXPECT_EQ(out, (std::vector<std::string>{"a"}));
  frames(1);  // 0.5 s have passed
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
  frames(3);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(engine.log().contains("Timed on 'T', routine: missing reference", LogLevel::Error));
  EXPECT_EQ(engine.scheduler().runningRoutines(), 0u);
}

TEST_F(SchedulerTest, TimeScaleZeroStopsStepsCallsAndRoutines) {
  std::vector<std::string> out;
  frames(2);  // the first frame starts it; steps come from the second
  int steps = t->steps;
  EXPECT_EQ(steps, 5);  // 0.1 s of 0.02 s steps
  engine.time().timeScale = 0.f;
  t->invoke("Ring", 0.f);
  t->startRoutine(t->Steps(&out));
  frames(1);  // a zero delay is due at once, even frozen
  // Removes the entry left by the zero-delay call, so a later one can come from the 0.1 s delay
  // alone.
  t->log.clear();
  t->invoke("Ring", 0.1f);
  frames(30);
  EXPECT_EQ(t->steps, steps);
  EXPECT_TRUE(t->log.empty());
  EXPECT_EQ(out, (std::vector<std::string>{"a"}));
  engine.time().timeScale = 1.f;
  frames(1);
  EXPECT_EQ(t->log.size(), 1u);
}

TEST_F(SchedulerTest, FixedStepsFollowTheAccumulatorAndAreCapped) {
  struct Row {
    double frame;
    // With 0.02 s steps, 0.01 s gives none and the next 0.01 s completes one. Then 0.05 s gives
    // two and leaves 0.01 s over. The last frame has time for 50 steps but runs 8.
    int expectSteps;
  } rows[] = {{0.01, 0}, {0.01, 1}, {0.05, 2}, {0.0, 0}, {1.0, 8}};
  int before = t->steps;
  engine.runFrame(0.0);  // start
  before = t->steps;
  for (auto& r : rows) {
    engine.runFrame(r.frame);
    EXPECT_EQ(t->steps - before, r.expectSteps) << "frame of " << r.frame;
    before = t->steps;
  }
}

// A delay counts from the frame it is asked in, wherever in the frame that is: a 0.1 s delay asked during a
// 0.25 s frame is due in the next frame, not in the one that asked.
struct Asker : Component {
  enum class Where { Step, Start, Frame };
  enum class What { Invoke, Repeating, RoutineWait, Destroy, After };
  Where where = Where::Step;
  What what = What::Invoke;
  float delay = 0.1f;
  bool asked = false;
  int64_t askedFrame = -1, ranFrame = -1;
  static void describe(TypeBuilder<Asker>& t) { t.op("Ran", &Asker::Ran); }
  // Keeps the first frame only, so a repeating call cannot overwrite the result.
  void Ran() {
    if (ranFrame < 0) ranFrame = engine().time().frame;
  }
  Routine Waits() {
    co_await waitSeconds(delay);
    Ran();
  }
  void ask(Where here) {
    if (here != where || asked) return;
    asked = true;
    askedFrame = engine().time().frame;
    switch (what) {
      case What::Invoke: invoke("Ran", delay); break;
      case What::Repeating: invokeRepeating("Ran", delay, 10.f); break;
      case What::RoutineWait: startRoutine(Waits()); break;
      // Nothing calls Ran in this case, so ranFrame stays -1 and the test watches for the object's
      // disappearance instead.
      case What::Destroy: engine().scene().destroy(engine().scene().create("Doomed"), delay); break;
      case What::After: engine().scheduler().after(delay, [this] { Ran(); }, this); break;
    }
  }
  void onPhysicsStep(float) override { ask(Where::Step); }
  void onStart() override { ask(Where::Start); }
  void onFrame(float) override { ask(Where::Frame); }
};

TEST(SchedulerTiming, ADelayCountsFromTheFrameItIsAskedIn) {
  TypeRegistry::global().add<Asker>("SchedulerTestAsker");
  using Where = Asker::Where;
  using What = Asker::What;
  for (Where where : {Where::Step, Where::Start, Where::Frame})
    for (What what : {What::Invoke, What::Repeating, What::RoutineWait, What::Destroy, What::After}) {
      SCOPED_TRACE(testing::Message() << "where " << int(where) << ", what " << int(what));
      Engine engine;
      // Run before the component exists, so that its own start falls in an ordinary 0.25 s frame
      // rather than the engine's first.
      engine.runFrame(0.25);
      Asker& a = engine.scene().create("A").add<Asker>();
      a.where = where;
      a.what = what;
      int64_t destroyedFrame = -1;
      for (int i = 0; i < 4; ++i) {
        engine.runFrame(0.25);
        // Without the check of a.asked, an object not yet created would count as already
        // destroyed.
        if (destroyedFrame < 0 && !engine.scene().find("Doomed") && a.asked) destroyedFrame = engine.time().frame;
      }
      ASSERT_GE(a.askedFrame, 0);
      const int64_t ran = what == What::Destroy ? destroyedFrame : a.ranFrame;
      EXPECT_EQ(ran, a.askedFrame + 1);
    }
}

// The level screens wait 2 s after the finish: at 50 frames a second that is exactly 100 frames, float sums
// of 0.02 s included.
TEST(SchedulerTiming, WholeFramesOfDelayAreReachedExactly) {
  TypeRegistry::global().add<Asker>("SchedulerTestAsker");
  for (double fps : {50.0, 60.0, 120.0}) {
    Engine engine;
    Asker& a = engine.scene().create("A").add<Asker>();
    a.where = Asker::Where::Frame;
    a.delay = 2.f;
    engine.runFrame(1.0 / fps);
    // The slowest case needs 240 frames, at 120 a second, so 400 is ample and still ends the loop
    // if the call never comes. A sum just short of 2 s would show as one frame too many.
    for (int i = 0; i < 400 && a.ranFrame < 0; ++i) engine.runFrame(1.0 / fps);
    EXPECT_EQ(a.ranFrame - a.askedFrame, std::llround(2.0 * fps)) << fps;
  }
}

}  // namespace
