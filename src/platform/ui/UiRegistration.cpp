/*
 * Adds the UI component classes to the type registry, each under a string equal to its class name.
 * Labels, images, controls and the control binding are all registered in this one call.
 */
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/ControlBinding.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace eng {

void registerUiTypes(TypeRegistry& r) {
  r.add<UiRect>("UiRect");
  r.add<UiText>("UiText");
  r.add<RichText>("RichText");
  r.add<WorldText>("WorldText");
  r.add<UiImage>("UiImage");
  r.add<FillImage>("FillImage");
  r.add<Slider>("Slider");
  r.add<Toggle>("Toggle");
  r.add<Button>("Button");
  r.add<ControlBinding>("ControlBinding");
}

}  // namespace eng
