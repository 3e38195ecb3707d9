// The end screens' score line: when its panel shows, writes the run's score against the score a win needs
// ("64 % — 91 % needed") into the label on its object.
#pragma once
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class UiText;
}

class RunScoreLabel : public eng::Component {
 public:
  std::string prefix;
  float target = 91.f;  // the finish's win line

  static void describe(eng::TypeBuilder<RunScoreLabel>& t);
  void onActivate() override;
  // The text for a score: whole points, then the target a win needs.
  std::string textFor(float score) const;
};
