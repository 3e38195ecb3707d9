/*
 * Checks how a quiz gate deals its answers to windows, shows its question and reacts to a chosen
 * window. onStart draws the right window at random and sets labels and materials; ShowQuestion and
 * HideQuestion work on the HUD panel the gates share; CheckAnswer uses the gate up, breaks one
 * pane and moves the score by five within 0 to 100. As the right window is random, tests read
 * randomCorrectPostion after the layout or redraw until it has the wanted value. Results are
 * mostly read straight after a call, with frames run for reloads and tweens.
 */
#include <set>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "core/TraceCount.h"
#include "course/QuestionGates.h"
#include "platform/glass/BreakablePane.h"
#include "platform/scene/FaultBoundary.h"
#include "platform/services/Haptics.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "platform/view/Material.h"
#include "player/PlayerController.h"

using namespace eng;

// Level 1: Quiz1 has two windows and a text question, Quiz2 three windows and a picture question.
struct QuestionGatesTest : GameFixture {
  QuestionGates& gate(const std::string& name) { return comp<QuestionGates>("Levels/Level1/" + name); }
  PlayerController& pc() { return comp<PlayerController>("PlayerRoot/Player"); }
  UiText& question() { return comp<UiText>("Canvas/HUD/QuestionPanel/Question"); }
  bool on(const std::string& path) { return at(path).activeSelf(); }
  size_t haptics() { return engine->haptics().requests().size(); }
  // Draws the gate's layout anew until the right answer stands in `row`.
  void layOut(QuestionGates& g, int32_t row) {
    // The i > 0 test forces at least one new draw even if the row already fits. The cap of 200
    // ends the loop if the row never comes; with three windows the odds of that are (2/3)^200.
    for (int i = 0; i < 200 && !(i > 0 && g.randomCorrectPostion == row); ++i) g.onStart();
    ASSERT_EQ(g.randomCorrectPostion, row);
  }
  std::vector<Material*> splinterMaterials() {
    std::vector<Material*> out;
    for (auto* c : engine->scene().components())
      if (auto* s = dynamic_cast<GlassSplinter*>(c); s && s->live())  // in play, not waiting in the pool
        out.push_back(s->object().get<MeshRenderer>()->sharedMaterial());
    return out;
  }
  int activeChildren(const std::string& path) {
    int n = 0;
    for (auto* c : at(path).children()) n += c->activeSelf();
    return n;
  }
};

TEST_F(QuestionGatesTest, EachLayoutRowGivesTheWindowsTheirAnswersAndMaterials) {
  struct Row {
    const char* gate;
    int32_t row;
    // Entry i is the answer shown in window i. A row swaps answer 0 with the one at the right
    // window and leaves the rest: row 2 of three windows gives 2, 1, 0.
    std::vector<int> answerOfWindow;
  } rows[] = {{"Quiz1", 0, {0, 1}},    {"Quiz1", 1, {1, 0}},    {"Quiz2", 0, {0, 1, 2}},
              {"Quiz2", 1, {1, 0, 2}}, {"Quiz2", 2, {2, 1, 0}}};
  for (auto& r : rows) {
    QuestionGates& g = gate(r.gate);
    layOut(g, r.row);
    for (size_t i = 0; i < r.answerOfWindow.size(); ++i) {
      // One index picks both text and material, so the material goes with the answer, not with the
      // window.
      int k = r.answerOfWindow[i];
      std::string window = std::string("Levels/Level1/") + r.gate + "/Window" + std::to_string(i);
      EXPECT_EQ(comp<WorldText>(window + "/Label").text, g.stringAnswer.at(size_t(k))) << r.gate << " row " << r.row;
      EXPECT_EQ(comp<MeshRenderer>(window + "/Glass").sharedMaterial(), &comp<Material>("Materials/Answer" + std::to_string(k)))
          << r.gate << " row " << r.row << " window " << i;
    }
  }
  // Three windows: the row and the gate's name, nothing between them.
  EXPECT_TRUE(engine->log().contains("2Quiz2", LogLevel::Info));
}

TEST_F(QuestionGatesTest, TheRightWindowIsOneEngineDrawFrom0To999ModTheWindowCount) {
  struct Row {
    const char* gate;
    // Of 0 to 999, 334 numbers leave 0 when divided by 3 (0, 3, up to 999) and 333 each leave 1
    // and 2, so window 0 is right slightly more often.
    std::vector<int> perWindow;
  } rows[] = {{"Quiz1", {500, 500}}, {"Quiz2", {334, 333, 333}}};
  for (auto& r : rows) {
    QuestionGates& g = gate(r.gate);
    const int windows = int(r.perWindow.size());
    std::vector<int> windowOf(1000, -1);
    int seen = 0;
    // Seeing all 1000 values takes about 7500 random draws on average, so 60000 leaves ample room
    // and still ends the loop.
    for (int i = 0; i < 60000 && seen < 1000; ++i) {
      // A copy, so drawing from it leaves the engine's generator where the gate will find it.
      Rng expected = engine->rng();  // the draw the gate will make
      int v = expected.range(0, 1000);
      g.onStart();
      ASSERT_EQ(g.randomCorrectPostion, v % windows) << r.gate << " v " << v;
      // Both generators must now stand at the same point: had the gate drawn twice or not at all,
      // their next values would part.
      ASSERT_EQ(engine->rng().next(), expected.next()) << "one draw per layout";
      if (windowOf[size_t(v)] < 0) ++seen;
      windowOf[size_t(v)] = g.randomCorrectPostion;
    }
    ASSERT_EQ(seen, 1000) << r.gate;
    std::vector<int> count(size_t(windows), 0);
    for (int w : windowOf) ++count[size_t(w)];
    EXPECT_EQ(count, r.perWindow) << r.gate;
  }
}

TEST_F(QuestionGatesTest, AnAnswerBreaksTheChosenWindowMarksScoresAndCleansUp) {
  struct Row {
    bool right;
    // Five points either way: 10 becomes 15 or 5, while 100 and 0 are already at the bounds and
    // stay.
    float start, expect;
  } rows[] = {{true, 10, 15}, {false, 10, 5}, {true, 100, 100}, {false, 0, 0}};
  for (auto& r : rows) {
    // The reload happens in the next frame, so the gate is looked up only afterwards; references
    // taken before it belong to the old scene.
    engine->requestReload();  // a fresh course per answer
    frames(1);
    QuestionGates& g = gate("Quiz2");
    const std::string base = "Levels/Level1/Quiz2/";
    // The next window round is wrong by construction: if 2 is right, (2 + 1) % 3 picks 0.
    int32_t window = r.right ? g.randomCorrectPostion : (g.randomCorrectPostion + 1) % 3;
    pc().PlayerScore = r.start;
    // Gives the later check for an empty text something to clear.
    question().setText("?");
    engine->haptics().clearRequests();
    engine->log().clear();

    g.CheckAnswer(window);

    EXPECT_EQ(pc().PlayerScore, r.expect) << r.right << " from " << r.start;
    EXPECT_TRUE(g.isPassfromGate);
    EXPECT_EQ(g.isCorrectAnswer, r.right);
    EXPECT_EQ(g.currentWindowSelect, window);
    EXPECT_EQ(haptics(), 4u);  // its own VibrationMobile and that of PickItems, two requests each
    EXPECT_TRUE(engine->log().contains(r.right ? "Correct" : "Wrong", LogLevel::Info));
    EXPECT_EQ(on("Canvas/HUD/QuestionPanel/GreenMark"), r.right);
    EXPECT_EQ(on("Canvas/HUD/QuestionPanel/RedMark"), !r.right);
    EXPECT_EQ(on("Canvas/HUD/Praise"), r.right);
    EXPECT_EQ(question().text(), "");
    EXPECT_FALSE(g.IshowQuestionImg->activeSelf());
    for (int i = 0; i < 3; ++i) {
      std::string w = base + "Window" + std::to_string(i);
      EXPECT_EQ(comp<BreakablePane>(w + "/Glass").broken(), i == window) << i;
      EXPECT_EQ(on(w + "/Top"), i != window) << i;
      EXPECT_FALSE(on(w + "/Label")) << i;
      EXPECT_EQ(comp<MeshRenderer>(w + "/Top").sharedMaterial(), &comp<Material>("Materials/Fade")) << i;
    }
    auto splinters = splinterMaterials();
    // With no splinters the loop below would pass without checking anything.
    ASSERT_FALSE(splinters.empty());
    for (Material* m : splinters) EXPECT_EQ(m, &comp<Material>(r.right ? "Materials/GlassRight" : "Materials/GlassWrong"));

    const std::string shown = r.right ? "Canvas/HUD/EmojiHappy" : "Canvas/HUD/EmojiAngry";
    const std::string other = r.right ? "Canvas/HUD/EmojiAngry" : "Canvas/HUD/EmojiHappy";
    EXPECT_EQ(activeChildren(shown), 1);
    EXPECT_EQ(activeChildren(other), 0);
    for (auto* e : at(shown).children())
      if (e->activeSelf()) {
        // No frame has run since the answer, so the pop-up still has the zero scale its growth
        // starts from.
        EXPECT_EQ(e->placement().localScale(), kVecZero);
        Vec3 pane = at(base + "Window" + std::to_string(window) + "/Glass").placement().position();
        EXPECT_EQ(e->placement().position(), Camera::main(*engine)->worldToScreen(pane));
      }
    seconds(1.05);
    EXPECT_EQ(activeChildren(shown), 0);  // the pop-up ends with its scale tween
    EXPECT_EQ(comp<MeshRenderer>(base + "Window0/Top").drawnMaterial().color.a, 0.f);
  }
}

TEST_F(QuestionGatesTest, ASecondAnswerOnTheSameGateDoesNothing) {
  QuestionGates& g = gate("Quiz1");
  int32_t right = g.randomCorrectPostion, wrong = 1 - right;
  g.CheckAnswer(right);
  size_t pulses = haptics();
  g.CheckAnswer(wrong);
  g.CheckAnswer(right);
  EXPECT_EQ(pc().PlayerScore, 15.f);
  EXPECT_EQ(haptics(), pulses);
  EXPECT_TRUE(g.isCorrectAnswer);
  EXPECT_EQ(g.currentWindowSelect, right);
  EXPECT_FALSE(comp<BreakablePane>("Levels/Level1/Quiz1/Window" + std::to_string(wrong) + "/Glass").broken());
  EXPECT_TRUE(on("Levels/Level1/Quiz1/Window" + std::to_string(wrong) + "/Top"));
  EXPECT_FALSE(on("Canvas/HUD/QuestionPanel/RedMark"));
  EXPECT_EQ(activeChildren("Canvas/HUD/EmojiHappy") + activeChildren("Canvas/HUD/EmojiAngry"), 1);
  EXPECT_EQ(traceValues(engine->trace(), "glass", "pane").size(), 1u);
}

TEST_F(QuestionGatesTest, AWindowNumberTheGateLacksChangesNothingAndLogsOneError) {
  QuestionGates& g = gate("Quiz1");
  // One below the range, the first number past Quiz1's two windows, and one far beyond.
  for (int32_t bad : {-1, 2, 1000}) {
    engine->log().clear();
    EXPECT_FALSE(guarded(engine->log(), &g, "CheckAnswer", [&] { g.CheckAnswer(bad); })) << bad;
    EXPECT_EQ(engine->log().count(LogLevel::Error), 1u) << bad;
    // The failure has to come before the gate is marked used, or the real answer at the end would
    // be ignored.
    EXPECT_FALSE(g.isPassfromGate) << bad;
  }
  EXPECT_EQ(pc().PlayerScore, 10.f);
  EXPECT_EQ(haptics(), 0u);
  EXPECT_TRUE(on("Levels/Level1/Quiz1/Window0/Top"));
  EXPECT_TRUE(on("Levels/Level1/Quiz1/Window1/Top"));
  EXPECT_TRUE(traceValues(engine->trace(), "glass", "pane").empty());
  g.CheckAnswer(g.randomCorrectPostion);  // the gate still takes a real answer
  EXPECT_EQ(pc().PlayerScore, 15.f);
}

TEST_F(QuestionGatesTest, APictureQuestionShowsAndHidesThePictureAndLeavesThePanel) {
  QuestionGates& g = gate("Quiz2");
  ASSERT_TRUE(g.IsQuestionImg);
  // A marker text: a picture question must leave it alone until an answer clears it.
  question().setText("keep");
  g.ShowQuestionMarkLarge();
  EXPECT_TRUE(on("Canvas/HUD/QuestionPanel"));
  EXPECT_TRUE(on("Canvas/HUD/QuestionPanel/LargeMark"));
  g.ShowQuestion();
  EXPECT_TRUE(on("Canvas/HUD/QuestionPanel"));
  EXPECT_FALSE(on("Canvas/HUD/QuestionPanel/LargeMark"));
  EXPECT_TRUE(g.IshowQuestionImg->activeSelf());
  EXPECT_EQ(question().text(), "keep");
  g.HideQuestion();
  EXPECT_FALSE(g.IshowQuestionImg->activeSelf());
  EXPECT_TRUE(on("Canvas/HUD/QuestionPanel"));
  g.ShowQuestion();
  // Window 0 may be right or wrong; both outcomes clear the question.
  g.CheckAnswer(0);
  EXPECT_EQ(question().text(), "");
  EXPECT_FALSE(g.IshowQuestionImg->activeSelf());
  EXPECT_TRUE(on("Canvas/HUD/QuestionPanel"));
}

TEST_F(QuestionGatesTest, APictureQuestionWithoutItsPictureSkipsOnlyThePictureSteps) {
  QuestionGates& g = gate("Quiz2");
  g.IshowQuestionImg = {};
  question().setText("keep");
  engine->log().clear();
  // Errors are counted since the log was cleared, so a call passes only if it succeeds and neither
  // it nor anything before it logged one.
  auto call = [&](const char* op) { return callOperation(g, op) && engine->log().count(LogLevel::Error) == 0; };
  EXPECT_TRUE(call("ShowQuestion")) << firstError();
  EXPECT_TRUE(on("Canvas/HUD/QuestionPanel"));
  EXPECT_FALSE(on("Canvas/HUD/QuestionPanel/LargeMark"));
  EXPECT_EQ(question().text(), "keep");
  EXPECT_TRUE(call("HideQuestion")) << firstError();
  EXPECT_TRUE(on("Canvas/HUD/QuestionPanel"));
  g.CheckAnswer(g.randomCorrectPostion);
  EXPECT_EQ(question().text(), "");
  EXPECT_EQ(pc().PlayerScore, 15.f);
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u) << firstError();
}

TEST_F(QuestionGatesTest, ATextQuestionFillsTheTextAndHidingClosesThePanel) {
  QuestionGates& g = gate("Quiz1");
  ASSERT_FALSE(g.IsQuestionImg);
  // Turns the large mark on first, so the check that ShowQuestion turns it off means something.
  g.ShowQuestionMarkLarge();
  g.ShowQuestion();
  EXPECT_TRUE(on("Canvas/HUD/QuestionPanel"));
  EXPECT_FALSE(on("Canvas/HUD/QuestionPanel/LargeMark"));
  EXPECT_FALSE(gate("Quiz2").IshowQuestionImg->activeSelf());
  // Rules out two empty strings matching in the next check.
  EXPECT_FALSE(g.stringQuestion.empty());
  EXPECT_EQ(question().text(), g.stringQuestion);
  g.HideQuestion();
  EXPECT_FALSE(on("Canvas/HUD/QuestionPanel"));
}
