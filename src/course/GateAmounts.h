// The big amounts on a pair of score gates, written from the gates' own scores, so a gate placed from an
// element file with other scores never shows stale numbers.
#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class WorldText;
}
class Gates;

class GateAmounts : public eng::Component {
 public:
  eng::Ref<Gates> gates;
  eng::Ref<eng::WorldText> textGood;
  eng::Ref<eng::WorldText> textBad;

  static void describe(eng::TypeBuilder<GateAmounts>& t);
  void onStart() override;
  static std::string label(int32_t score);  // "+20", "−15" (a true minus sign), "0"
};
