/*
 * Writes the scores of a linked gate pair onto its two labels once at start; a label that is not
 * set is skipped.
 */
#include "course/GateAmounts.h"

#include "course/Gates.h"
#include "platform/ui/UiText.h"

using namespace eng;

void GateAmounts::describe(TypeBuilder<GateAmounts>& t) {
  t.setting("gates", &GateAmounts::gates).setting("textGood", &GateAmounts::textGood).setting("textBad", &GateAmounts::textBad);
}

std::string GateAmounts::label(int32_t score) {
  if (score > 0) return "+" + std::to_string(score);
  // Widening first lets -2147483648 be negated, which would overflow in 32 bits.
  if (score < 0) return "\u2212" + std::to_string(-int64_t{score});
  return "0";
}

void GateAmounts::onStart() {
  Gates& g = gates.req("gates");
  if (WorldText* t = textGood.get()) t->setText(label(g.goodScore));
  if (WorldText* t = textBad.get()) t->setText(label(g.BadScore));
}
