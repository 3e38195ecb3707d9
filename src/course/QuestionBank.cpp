/*
 * Deals questions from the bank to the quiz gates found below a root object. On activation it
 * collects the gates, picks for each a random unused question that fits, and copies text, answers
 * and picture into the gate. The bank's own list is not changed, so a later Deal starts from the
 * full set.
 */
#include "course/QuestionBank.h"

#include <algorithm>

#include "course/QuestionGates.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"

using namespace eng;

void BankQuestion::describe(RecordBuilder<BankQuestion>& r) {
  r.field("text", &BankQuestion::text).field("picture", &BankQuestion::picture).field("answers", &BankQuestion::answers);
}

void QuestionBank::describe(TypeBuilder<QuestionBank>& t) {
  t.setting("questions", &QuestionBank::questions).setting("pictures", &QuestionBank::pictures).setting("course", &QuestionBank::course);
}

namespace {
// Goes depth first, a parent before its children; a destroyed object takes its whole subtree out
// of the search.
void gatesUnder(SceneObject& o, std::vector<QuestionGates*>& out) {
  if (o.destroyed()) return;
  if (auto* g = o.get<QuestionGates>()) out.push_back(g);
  for (SceneObject* c : o.children()) gatesUnder(*c, out);
}
}  // namespace

// Runs before the gates' first frame, so their layout draw already sees the dealt answers.
void QuestionBank::onActivate() {
  SceneObject* root = course ? course.get() : object().parent();
  if (root) Deal(*root);
}

// A picture question fits only if its picture is found under pictures, which is why Deal can use
// that holder without testing it again.
bool QuestionBank::fits(const BankQuestion& q, const QuestionGates& gate) const {
  if (q.answers.size() < gate.textAnswer.size()) return false;
  if (gate.IsQuestionImg != !q.picture.empty()) return false;
  return q.picture.empty() || (pictures && pictures->findChild(q.picture));
}

int QuestionBank::Deal(SceneObject& root) {
  std::vector<QuestionGates*> gates;
  gatesUnder(root, gates);
  std::vector<bool> used(questions.size(), false);
  int dealt = 0;
  for (QuestionGates* gate : gates) {
    if (gate->isPassfromGate) continue;
    // Rebuilt for each gate; earlier gates may use up the questions a later one could take.
    std::vector<size_t> open;
    for (size_t i = 0; i < questions.size(); ++i)
      if (!used[i] && fits(questions[i], *gate)) open.push_back(i);
    if (open.empty()) {
      log().warning("question bank: no unused question fits gate " + gate->object().path() + "; it keeps its own");
      continue;
    }
    const int32_t pick = rng().range(0, int32_t(open.size()));
    const BankQuestion& q = questions[open[size_t(pick)]];
    used[open[size_t(pick)]] = true;
    gate->stringQuestion = q.text;
    // Cuts surplus answers from the end: four answers on a two-label gate leave the right one and
    // the first wrong one.
    gate->stringAnswer.assign(q.answers.begin(), q.answers.begin() + std::ptrdiff_t(gate->textAnswer.size()));
    if (!q.picture.empty()) gate->IshowQuestionImg = pictures->findChild(q.picture);
    ++dealt;
  }
  return dealt;
}
