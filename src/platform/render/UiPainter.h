// How the standard widgets look: buttons with pressed and disabled looks, sliders and toggles.
#pragma once
#include "platform/render/UiBatch.h"

namespace eng {

enum class ButtonState : uint8_t { Normal, Pressed, Disabled };

// The default pressed tint holds 0.75 in the colour channels and keeps alpha at 1, while the
// disabled one holds 0.6 and also halves alpha to 0.5.
struct ButtonLook {
  Color color{1.f};
  Color pressedTint{0.75f, 0.75f, 0.75f, 1.f};
  Color disabledTint{0.6f, 0.6f, 0.6f, 0.5f};
  float cornerRadius = 12.f;
};

struct SliderLook {
  Color track{0.f, 0.f, 0.f, 0.35f};
  Color fill{0.3f, 0.8f, 0.35f, 1.f};
  Color handle{1.f};
  bool showHandle = true;
};

// The default on colour equals the default fill of SliderLook, so changing one alone makes the two
// widgets differ.
struct ToggleLook {
  Color off{0.55f, 0.55f, 0.6f, 1.f};
  Color on{0.3f, 0.8f, 0.35f, 1.f};
  Color knob{1.f};
};

Color buttonColor(const ButtonLook& look, ButtonState state);
void drawButton(UiBatch& ui, const Rect& r, const ButtonLook& look, ButtonState state);
void drawSlider(UiBatch& ui, const Rect& r, float value01, const SliderLook& look);
void drawToggle(UiBatch& ui, const Rect& r, bool on, const ToggleLook& look);

}  // namespace eng
