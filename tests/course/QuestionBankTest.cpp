#include <functional>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "GameFixture.h"
#include "core/GameManager.h"
#include "course/QuestionBank.h"
#include "course/QuestionGates.h"
#include "platform/scene/SceneBuilder.h"
#include "platform/services/PrefStore.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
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
          (q.picture.empty() || (g.IshowQuestionImg && g.IshowQuestionImg->name() == q.picture)) &&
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

  // Level after level, no question comes twice within the level, and none comes again within five levels.
  std::vector<std::set<const BankQuestion*>> asked;
  for (int32_t level = 0; level < 200; ++level) {
    EXPECT_EQ(bank().Deal(at("Levels/Level1"), level), 3);
    std::set<const BankQuestion*> seen;
    for (QuestionGates* g : gates()) {
      ASSERT_TRUE(entryOf(*g));
      EXPECT_TRUE(seen.insert(entryOf(*g)).second) << "level " << level;
      EXPECT_EQ(g->stringAnswer.size(), g->textAnswer.size());
    }
    for (size_t back = 1; back < 5 && back <= asked.size(); ++back)
      for (const BankQuestion* q : seen)
        EXPECT_EQ(asked[asked.size() - back].count(q), 0u) << "level " << level << " asks again " << q->text << " of level " << level - int32_t(back);
    asked.push_back(seen);
  }
  // Dealt by the level's number alone: the same level asks the same again, nothing drawn at random.
  bank().Deal(at("Levels/Level1"), 7);
  const std::string first = gate("Quiz1").stringQuestion;
  bank().Deal(at("Levels/Level1"), 8);
  bank().Deal(at("Levels/Level1"), 7);
  EXPECT_EQ(gate("Quiz1").stringQuestion, first);
}

// Every level of the game as it comes up, twice round: each quiz gate shows a question of the bank, none twice in a
// level, and none asked again within five levels running (the last levels and the first included, as the game
// goes round).
TEST_F(QuestionBankTest, EveryLevelInTurnAsksNoQuestionOfTheFourBefore) {
  const size_t count = comp<GameManager>("GameManager").AllLevels.size();
  ASSERT_GE(count, 8u);
  std::vector<std::set<std::string>> asked;
  size_t quizzes = 0;
  for (size_t stored = 0; stored < 2 * count; ++stored) {
    engine->prefs().setInt("currentLevel", int32_t(stored));
    engine->requestReload();
    frames(1);
    SceneObject& level = GameManager::Instance->AllLevels.at(stored % count).req("level");
    ASSERT_TRUE(level.activeInScene()) << level.path();
    const QuestionBank* levelBank = nullptr;
    std::vector<QuestionGates*> found;
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
      if (auto* b = o.get<QuestionBank>()) levelBank = b;
      if (auto* g = o.get<QuestionGates>()) found.push_back(g);
      for (SceneObject* c : o.children()) walk(*c);
    };
    walk(level);
    ASSERT_TRUE(levelBank) << level.path();
    std::set<std::string> seen;
    for (QuestionGates* g : found) {
      const std::string picture = g->IshowQuestionImg ? g->IshowQuestionImg->name() : "";
      ASSERT_FALSE(g->stringAnswer.empty()) << g->object().path();
      bool inBank = false;
      for (const auto& q : levelBank->questions)
        inBank |= q.text == g->stringQuestion && q.picture == picture && q.answers.front() == g->stringAnswer.front();
      EXPECT_TRUE(inBank) << g->object().path() << " asks " << g->stringQuestion << " " << picture << ", not a question of the bank";
      const std::string key = g->stringQuestion + "|" + picture + "|" + g->stringAnswer.front();
      EXPECT_TRUE(seen.insert(key).second) << g->object().path() << " asks again " << key;
    }
    quizzes += found.size();
    for (size_t back = 1; back < 5 && back <= asked.size(); ++back)
      for (const auto& q : seen)
        EXPECT_EQ(asked[asked.size() - back].count(q), 0u) << level.path() << " (stored " << stored << ") asks " << q << " again, "
                                                              << back << " level(s) after";
    asked.push_back(seen);
  }
  EXPECT_GT(quizzes, 2 * count) << "the levels hold quiz gates";
}

// A level with more gates of a kind than the bank deals each level: an error line names it.
TEST_F(QuestionBankTest, MoreGatesOfAKindThanALevelsRunIsAnError) {
  bank().perLevel = 1;
  engine->log().clear();
  EXPECT_EQ(bank().Deal(at("Levels/Level1"), 0), 3);  // two text gates, one picture gate
  EXPECT_EQ(engine->log().count(LogLevel::Error), 1u);
  bank().perLevel = 2;
  engine->log().clear();
  bank().Deal(at("Levels/Level1"), 0);
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u);
}

TEST_F(QuestionBankTest, AGateNoQuestionFitsKeepsItsOwnWithOneWarning) {
  const auto pictureBefore = gate("Quiz2").stringAnswer;
  const auto threeBefore = gate("Quiz3").stringAnswer;
  // One two-answer text question, which only the two-window gate can take; a picture the holder lacks never counts.
  bank().questions = {{"Only one?", "", {"yes", "no"}}, {"Lost picture", "NoSuchPicture", {"a", "b", "c"}}};
  engine->log().clear();
  EXPECT_EQ(bank().Deal(at("Levels/Level1"), 0), 1);
  EXPECT_EQ(gate("Quiz1").stringQuestion, "Only one?");
  EXPECT_EQ(gate("Quiz2").stringAnswer, pictureBefore);
  EXPECT_EQ(gate("Quiz3").stringAnswer, threeBefore);
  EXPECT_EQ(engine->log().count(LogLevel::Warning), 2u);  // one for each gate left with its own
  EXPECT_EQ(engine->log().count(LogLevel::Error), 0u);
}

namespace {
// What the pictures must show, written out here apart from the generator's tables so a slip in either is caught.
const std::map<std::string, std::string> kColours = {
    {"Red", "#e8322eff"},    {"Blue", "#2f6fe8ff"},   {"Green", "#2fbf4fff"}, {"Yellow", "#ffd21fff"}, {"Orange", "#ff8a1fff"},
    {"Purple", "#9b4fe0ff"}, {"Pink", "#ff7ac0ff"},   {"Brown", "#a8683aff"}, {"White", "#ffffffff"},  {"Grey", "#9aa0a8ff"}};
const std::map<std::string, std::string> kThingSprites = {{"ball", "disc"},   {"balls", "disc"},      {"square", "square"},
                                                          {"boxes", "square"}, {"triangle", "triangle"}, {"triangles", "triangle"},
                                                          {"stars", "star"},  {"gems", "gem"}};
struct Shape {
  const char* sprite;
  bool even;  // as wide as tall
  int sides, corners;  // -1: not asked
};
const std::map<std::string, Shape> kShapes = {
    {"Circle", {"circle", true, -1, 0}},       {"Square", {"square", true, 4, 4}},      {"Triangle", {"triangle", true, 3, 3}},
    {"Pentagon", {"pentagon", true, 5, 5}},    {"Hexagon", {"hexagon", true, 6, 6}},    {"Heptagon", {"heptagon", true, 7, 7}},
    {"Octagon", {"octagon", true, 8, 8}},      {"Star", {"star", true, -1, -1}},        {"Diamond", {"diamond", false, 4, 4}},
    {"Rectangle", {"square", false, 4, 4}},    {"Oval", {"disc", false, -1, 0}},         {"Semicircle", {"semicircle", false, 1, 2}}};
}  // namespace

// At least 150 questions, 30 or more of each kind, no two alike, and every picture shows what its answer says.
TEST_F(QuestionBankTest, EveryPictureMatchesItsAnswer) {
  const auto& qs = bank().questions;
  EXPECT_GE(qs.size(), 150u);
  std::map<std::string, int> kinds;
  std::set<std::tuple<std::string, std::string, std::string>> alike;
  SceneObject& holder = at("Canvas/HUD/QuestionPanel/Pictures");
  for (const BankQuestion& q : qs) {
    const std::string what = q.text + " [" + q.picture + "]";
    ASSERT_GE(q.answers.size(), 3u) << what;
    EXPECT_EQ(std::set<std::string>(q.answers.begin(), q.answers.end()).size(), q.answers.size()) << what;
    EXPECT_TRUE(alike.insert({q.text, q.picture, q.answers[0]}).second) << "twice: " << what;
    if (q.picture.empty()) {
      ++kinds["text"];
      continue;
    }
    SceneObject* pic = holder.findChild(q.picture);
    ASSERT_TRUE(pic) << what;
    const std::string& right = q.answers[0];
    char word[32] = {};
    if (std::sscanf(q.text.c_str(), "How many %31[a-z]?", word) == 1 && kThingSprites.count(word)) {
      ++kinds["counts"];
      EXPECT_EQ(std::to_string(pic->children().size()), right) << what;
      for (SceneObject* item : pic->children()) EXPECT_EQ(item->get<UiImage>()->sprite, kThingSprites.at(word)) << what;
    } else if (std::sscanf(q.text.c_str(), "What colour is the %31[a-z]?", word) == 1) {
      ++kinds["colours"];
      ASSERT_TRUE(kColours.count(right)) << what;
      Vec4 c;
      ASSERT_TRUE(hexColor(kColours.at(right), c));
      const UiImage* img = pic->get<UiImage>();
      ASSERT_TRUE(img) << what;
      EXPECT_LT(length(Vec4(img->color.r, img->color.g, img->color.b, img->color.a) - c), 1e-3f) << what;
      EXPECT_EQ(img->sprite, kThingSprites.at(word)) << what;
    } else {
      ++kinds["shapes"];
      ASSERT_TRUE(kShapes.count(q.picture)) << what;
      const Shape& s = kShapes.at(q.picture);
      const UiImage* img = pic->get<UiImage>();
      ASSERT_TRUE(img) << what;
      EXPECT_EQ(img->sprite, s.sprite) << what;
      const Vec2 size = pic->get<UiRect>()->offsetMax() - pic->get<UiRect>()->offsetMin();
      EXPECT_EQ(std::fabs(size.x - size.y) < 1.f, s.even) << what;
      if (q.text == "Which shape is it?") EXPECT_EQ(right, q.picture);
      else if (q.text == "How many sides?" || q.text == "How many straight sides?") EXPECT_EQ(right, std::to_string(s.sides)) << what;
      else if (q.text == "How many corners?") EXPECT_EQ(right, std::to_string(s.corners)) << what;
      else if (q.text == "How many points?") EXPECT_EQ(right, "5") << what;
      else ADD_FAILURE() << "a picture question of no known kind: " << what;
    }
  }
  for (const char* k : {"text", "counts", "colours", "shapes"}) EXPECT_GE(kinds[k], 30) << k;
}
