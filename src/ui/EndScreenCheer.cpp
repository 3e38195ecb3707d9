/*
 * Animates the end screen from results that other code produces. CountUp compares its source
 * label's text with the last text it saw, and a change restarts its clock, so nothing has to tell
 * it to begin. RunStars works once per activation, colouring its images from the first on by how
 * many thresholds the player's score reaches.
 */
#include "ui/EndScreenCheer.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/Math.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiText.h"
#include "player/PlayerController.h"

using namespace eng;

void CountUp::describe(TypeBuilder<CountUp>& t) {
  t.setting("source", &CountUp::source).setting("duration", &CountUp::duration).setting("delay", &CountUp::delay);
}

void CountUp::onFrame(float dt) {
  UiText* label = object().get<UiText>();
  UiText* from = source.get();
  if (!label || !from) return;
  const std::string& now = from->text();
  if (now != seen_) {
    seen_ = now;
    // A new number: count up to it. Anything that is not a whole number above 0 is shown as it is.
    char* end = nullptr;
    const long long v = std::strtoll(now.c_str(), &end, 10);
    if (now.empty() || !end || *end != '\0' || v <= 0) {
      label->setText(now);
      // Stops a count still under way, which would write over this text on the next frame.
      clock_ = -1.f;
      return;
    }
    target_ = v;
    clock_ = 0.f;
  }
  if (clock_ < 0.f) return;
  clock_ += dt;
  const float u = duration > 0.f ? clamp01((clock_ - delay) / duration) : 1.f;
  // Quick at first, then slowing: half way u is 0.5 and eased 0.75, so a target of 100 shows 75.
  const float eased = 1.f - (1.f - u) * (1.f - u);
  label->setText(std::to_string(static_cast<int64_t>(std::llround(double(target_) * eased))));
  if (u >= 1.f) clock_ = -1.f;
}

void RunStars::describe(TypeBuilder<RunStars>& t) {
  t.setting("stars", &RunStars::stars).setting("scores", &RunStars::scores).setting("lit", &RunStars::lit).setting("unlit", &RunStars::unlit);
}

int32_t RunStars::earned(float score) const {
  int32_t n = 0;
  for (float s : scores)
    if (score >= s) ++n;
  return n;
}

void RunStars::onActivate() {
  PlayerController* pc = PlayerController::Instance.get();
  // Without a player no star is lit; with the default scores, 97 lights the first two.
  const int32_t n = pc ? earned(pc->PlayerScore) : 0;
  for (size_t i = 0; i < stars.size(); ++i)
    if (UiImage* s = stars[i].get()) s->color = static_cast<int32_t>(i) < n ? lit : unlit;
}
