// The HUD's score meter, drawn only: its number counts with the animated fill, it pulses on a change, each
// change's amount flies from the character into it ("+20", "−10"), and it names the character's stage.
// It reads the stage bar's fills and the player's state and writes nothing that play reads.
#pragma once
#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/UiRect.h"

namespace eng {
class FillImage;
class UiRect;
class UiText;
class SceneTweenSet;
}  // namespace eng

class ScoreMeter : public eng::Component {
 public:
  eng::Ref<eng::FillImage> target;     // the bar set at once to the score (the red fill)
  eng::Ref<eng::FillImage> animated;   // the bar that grows to it (the green fill)
  eng::Ref<eng::UiText> count;         // the number the player reads, counting with the animated bar
  eng::Ref<eng::UiText> stageName;     // optional: the character's stage
  eng::Ref<eng::SceneTweenSet> pulse;  // optional: restarted on every change
  eng::Ref<eng::SceneObject> pops;     // optional: a pool of labels for the amounts that fly in
  eng::Ref<eng::UiRect> avoid;         // optional: a panel the amounts never cross while it shows (the quiz's)
  eng::Color good{0.18f, 0.83f, 0.39f, 1.f};
  eng::Color bad{1.f, 0.28f, 0.34f, 1.f};
  float flight = 0.55f;  // seconds from the character to the meter

  static void describe(eng::TypeBuilder<ScoreMeter>& t);
  void onStart() override;
  void onFrame(float dt) override;

  // Where an amount that starts at `from` ends its flight: the meter's number, or, while `panel` (the avoided
  // panel's rectangle) lies across the way, `gap` pixels under the panel's lower edge, where it fades.
  static eng::Vec3 flightEnd(eng::Vec3 from, eng::Vec3 meter, const eng::PixelRect* panel, float gap);

  // "+20", "−10" (a real minus sign), "0".
  static std::string amountText(int32_t delta);

 private:
  void launch(int32_t delta);
  int32_t lastTarget_ = -1;
  int32_t lastShown_ = -1;
  int32_t lastStage_ = -1;
  int32_t nextPop_ = 0;
};
