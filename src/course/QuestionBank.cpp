/*
 * Hands questions to the quiz gates below a course root by overwriting a gate's question, answers
 * and picture. On activation the bank finds the root and the level, Deal collects the gates in
 * tree order, and fits decides whether a candidate suits a gate. The used marks and the two
 * cursors live for one Deal call, so nothing carries over to the next.
 */
#include "course/QuestionBank.h"

#include <algorithm>

#include "core/GameManager.h"
#include "course/QuestionGates.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"

using namespace eng;

void BankQuestion::describe(RecordBuilder<BankQuestion>& r) {
  r.field("text", &BankQuestion::text).field("picture", &BankQuestion::picture).field("answers", &BankQuestion::answers);
}

void QuestionBank::describe(TypeBuilder<QuestionBank>& t) {
  t.setting("questions", &QuestionBank::questions).setting("pictures", &QuestionBank::pictures).setting("course", &QuestionBank::course)
      .setting("perLevel", &QuestionBank::perLevel);
}

namespace {
// Depth first, a parent before its children. This order decides which gate gets which question, so
// rearranging the scene objects changes the deal.
void gatesUnder(SceneObject& o, std::vector<QuestionGates*>& out) {
  if (o.destroyed()) return;
  if (auto* g = o.get<QuestionGates>()) out.push_back(g);
  for (SceneObject* c : o.children()) gatesUnder(*c, out);
}
}  // namespace

// Runs before the gates' first frame, so their layout draw already sees the dealt answers.
void QuestionBank::onActivate() {
  SceneObject* root = course ? course.get() : object().parent();
  GameManager* gm = GameManager::Instance.get();
  if (root) Deal(*root, gm ? gm->currentLevel() : 0);
}

bool QuestionBank::fits(const BankQuestion& q, const QuestionGates& gate) const {
  // Spare answers are fine, since Deal copies just as many as the gate has labels; too few would
  // run that copy past the end.
  if (q.answers.size() < gate.textAnswer.size()) return false;
  if (gate.IsQuestionImg != !q.picture.empty()) return false;
  return q.picture.empty() || (pictures && pictures->findChild(q.picture));
}

int QuestionBank::Deal(SceneObject& root, int32_t level) {
  std::vector<QuestionGates*> gates;
  gatesUnder(root, gates);
  std::vector<bool> used(questions.size(), false);
  // The bank's text and picture questions, each in the bank's order.
  std::vector<size_t> pool[2];
  for (size_t i = 0; i < questions.size(); ++i) pool[questions[i].picture.empty() ? 0 : 1].push_back(i);
  const int64_t per = std::max<int32_t>(perLevel, 1);
  size_t cursor[2] = {0, 0};
  int kinds[2] = {0, 0};
  // With perLevel 7 and a pool of 10, level 3 starts at 21 % 10 = 1. The product is 64-bit so a
  // high level cannot overflow it, and an empty pool is skipped because its size is the divisor.
  for (int k = 0; k < 2; ++k)
    if (!pool[k].empty()) cursor[k] = size_t((int64_t{std::max<int32_t>(level, 0)} * per) % int64_t(pool[k].size()));
  int dealt = 0;
  for (QuestionGates* gate : gates) {
    if (gate->isPassfromGate) continue;
    const int k = gate->IsQuestionImg ? 1 : 0;
    if (++kinds[k] == per + 1)
      log().error("question bank: " + root.path() + " has more than " + std::to_string(per) + (k ? " picture" : " text") +
                  " quiz gates; the next level would ask some of their questions again");
    const std::vector<size_t>& open = pool[k];
    size_t found = open.size();
    for (size_t n = 0; n < open.size(); ++n) {
      const size_t at = (cursor[k] + n) % open.size();
      if (!used[open[at]] && fits(questions[open[at]], *gate)) {
        found = at;
        break;
      }
    }
    if (found == open.size()) {
      log().warning("question bank: no unused question fits gate " + gate->object().path() + "; it keeps its own");
      continue;
    }
    cursor[k] = (found + 1) % open.size();
    const BankQuestion& q = questions[open[found]];
    used[open[found]] = true;
    gate->stringQuestion = q.text;
    // The right answer comes first in the bank, so cutting the list to the gate's size drops wrong
    // answers from the end.
    gate->stringAnswer.assign(q.answers.begin(), q.answers.begin() + std::ptrdiff_t(gate->textAnswer.size()));
    if (!q.picture.empty()) gate->IshowQuestionImg = pictures->findChild(q.picture);
    ++dealt;
  }
  return dealt;
}
