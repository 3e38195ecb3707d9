// What makes a won level feel won, drawn only: the reward's number counts up from nothing, and the run's
// stars (one for a win, two from 96, three at 100) pop in one after another.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class UiText;
class UiImage;
}  // namespace eng

// Shows the number of its `source` label counting up from 0, in the label on its own object, each time the
// source is given a new one; it ends on that number. The source keeps its text as written (it may be a
// label nobody sees, the one the screen's code writes).
class CountUp : public eng::Component {
 public:
  eng::Ref<eng::UiText> source;
  float duration = 1.f;
  float delay = 0.3f;

  static void describe(eng::TypeBuilder<CountUp>& t);
  void onFrame(float dt) override;

 private:
  std::string seen_;     // the source's text last counted to
  int64_t target_ = 0;
  float clock_ = -1.f;   // seconds into the count, < 0 when idle
};

class RunStars : public eng::Component {
 public:
  std::vector<eng::Ref<eng::UiImage>> stars;  // in order
  std::vector<float> scores{91.f, 96.f, 100.f};  // a star for each reached
  eng::Color lit{1.f, 0.776f, 0.16f, 1.f};
  eng::Color unlit{1.f, 1.f, 1.f, 0.18f};

  static void describe(eng::TypeBuilder<RunStars>& t);
  void onActivate() override;
  // Stars earned by a run with this score.
  int32_t earned(float score) const;
};
