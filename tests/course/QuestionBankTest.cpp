#include <set>

#include "GameFixture.h"
#include "course/QuestionBank.h"
#include "course/QuestionGates.h"
#include "platform/ui/UiText.h"

using namespace eng;

struct QuestionBankTest : GameFixture {
  QuestionBank& bank() { return comp<QuestionBank>("Levels/Level1/QuestionBank"); }
  QuestionGates& gate(const std::string& name) { return comp<QuestionGates>("Levels/Level1/" + name); }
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
  QuestionGates& text = gate("Quiz1");
  QuestionGates& picture = gate("Quiz2");
  const BankQuestion* t = entryOf(text);
  const BankQuestion* p = entryOf(picture);
  ASSERT_TRUE(t && p);
  EXPECT_TRUE(t->picture.empty());
  EXPECT_FALSE(p->picture.empty());
  EXPECT_EQ(picture.IshowQuestionImg.get(), at("Canvas/QuestionPanel/Pictures").findChild(p->picture));
  // The layout drawn at start already shows the dealt answers: the right window carries the first one.
  for (QuestionGates* g : {&text, &picture}) {
    auto& label = g->textAnswer.at(size_t(g->randomCorrectPostion));
    EXPECT_EQ(label->text, entryOf(*g)->answers[0]) << g->object().name();
  }

  // Deal after deal, no question comes twice within the level.
  for (int round = 0; round < 200; ++round) {
    EXPECT_EQ(bank().Deal(at("Levels/Level1")), 2);
    EXPECT_NE(entryOf(text), entryOf(picture));
    ASSERT_TRUE(entryOf(text) && entryOf(picture));
    EXPECT_EQ(text.stringAnswer.size(), text.textAnswer.size());
    EXPECT_EQ(picture.stringAnswer.size(), picture.textAnswer.size());
  }
}

TEST_F(QuestionBankTest, AGateNoQuestionFitsKeepsItsOwnWithOneWarning) {
  QuestionGates& text = gate("Quiz1");
  QuestionGates& picture = gate("Quiz2");
  const auto before = picture.stringAnswer;
  // One text question for the text gate; a picture the holder lacks never counts.
  bank().questions = {{"Only one?", "", {"yes", "no"}}, {"Lost picture", "NoSuchPicture", {"a", "b", "c"}}};
  engine->log().clear();
  EXPECT_EQ(bank().Deal(at("Levels/Level1")), 1);
  EXPECT_EQ(text.stringQuestion, "Only one?");
  EXPECT_EQ(picture.stringAnswer, before);
  EXPECT_EQ(engine->log().count(LogLevel::Warning), 1u);
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u);
}
