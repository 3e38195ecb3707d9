#include <set>

#include "GameFixture.h"
#include "course/QuestionBank.h"
#include "course/QuestionGates.h"
#include "platform/ui/UiText.h"

using namespace eng;

// Level 1 holds text gates (Quiz1 with two windows, Quiz3 with three) and a picture gate (Quiz2).
struct QuestionBankTest : GameFixture {
  QuestionBank& bank() { return comp<QuestionBank>("Levels/Level1/QuestionBank"); }
  QuestionGates& gate(const std::string& name) { return comp<QuestionGates>("Levels/Level1/" + name); }
  std::vector<QuestionGates*> gates() { return {&gate("Quiz1"), &gate("Quiz2"), &gate("Quiz3")}; }
  const BankQuestion* entryOf(const QuestionGates& g) {
    for (auto& q : bank().questions)
      if (q.text == g.stringQuestion && q.answers.size() >= g.stringAnswer.size() &&
          std::equal(g.stringAnswer.begin(), g.stringAnswer.end(), q.answers.begin()))
        return &q;
    return nullptr;
  }
};

TEST_F(QuestionBankTest, TheLevelsGatesGetDistinctBankQuestionsBeforeTheirLayoutIsDrawn) {
  ASSERT_GE(bank().questions.size(), 40u);
  for (QuestionGates* g : gates()) {
    const BankQuestion* q = entryOf(*g);
    ASSERT_TRUE(q) << g->object().name();
    EXPECT_EQ(q->picture.empty(), !g->IsQuestionImg) << g->object().name();
    if (g->IsQuestionImg) {
      EXPECT_EQ(g->IshowQuestionImg.get(), at("Canvas/HUD/QuestionPanel/Pictures").findChild(q->picture));
    }
    // The layout drawn at start already shows the dealt answers: the right window carries the first one.
    EXPECT_EQ(g->textAnswer.at(size_t(g->randomCorrectPostion))->text, q->answers[0]) << g->object().name();
  }

  // Deal after deal, no question comes twice within the level.
  for (int round = 0; round < 200; ++round) {
    EXPECT_EQ(bank().Deal(at("Levels/Level1")), 3);
    std::set<const BankQuestion*> seen;
    for (QuestionGates* g : gates()) {
      ASSERT_TRUE(entryOf(*g));
      EXPECT_TRUE(seen.insert(entryOf(*g)).second) << "round " << round;
      EXPECT_EQ(g->stringAnswer.size(), g->textAnswer.size());
    }
  }
}

TEST_F(QuestionBankTest, AGateNoQuestionFitsKeepsItsOwnWithOneWarning) {
  const auto pictureBefore = gate("Quiz2").stringAnswer;
  const auto threeBefore = gate("Quiz3").stringAnswer;
  // One two-answer text question, which only the two-window gate can take; a picture the holder lacks never counts.
  bank().questions = {{"Only one?", "", {"yes", "no"}}, {"Lost picture", "NoSuchPicture", {"a", "b", "c"}}};
  engine->log().clear();
  EXPECT_EQ(bank().Deal(at("Levels/Level1")), 1);
  EXPECT_EQ(gate("Quiz1").stringQuestion, "Only one?");
  EXPECT_EQ(gate("Quiz2").stringAnswer, pictureBefore);
  EXPECT_EQ(gate("Quiz3").stringAnswer, threeBefore);
  EXPECT_EQ(engine->log().count(LogLevel::Warning), 2u);  // one for each gate left with its own
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u);
}
