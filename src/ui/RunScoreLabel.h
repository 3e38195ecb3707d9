// The end screens' score line: when its panel shows, writes the run's score against the score a win needs
// ("Score 64 / 91") into the label on its object.
#pragma once
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class UiText;
}

class RunScoreLabel : public eng::Component {
 public:
  std::string prefix = "Score ";
  float target = 91.f;  // the finish's win line

  static void describe(eng::TypeBuilder<RunScoreLabel>& t);
  void onActivate() override;
  // The text for a score: whole points, the target after a slash.
  std::string textFor(float score) const;
};
