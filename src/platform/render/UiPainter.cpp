/*
 * Draws buttons, sliders and toggles from UiBatch shapes, with every measure taken from the given
 * rect and look and no state kept between calls.
 */
#include "platform/render/UiPainter.h"

#include <algorithm>

namespace eng {

Color buttonColor(const ButtonLook& look, ButtonState state) {
  switch (state) {
    case ButtonState::Normal: return look.color;
    case ButtonState::Pressed: return look.color * look.pressedTint;
    case ButtonState::Disabled: return look.color * look.disabledTint;
  }
  return look.color;
}

void drawButton(UiBatch& ui, const Rect& r, const ButtonLook& look, ButtonState state) {
  Rect shape = r;
  if (state == ButtonState::Pressed) {
    // A pressed button sinks a little as well as darkening.
    float inset = std::min(r.w, r.h) * 0.04f;
    // A 200 x 50 button shrinks by 2 on each side to 196 x 46.
    shape = {r.x + inset, r.y + inset, r.w - 2 * inset, r.h - 2 * inset};
  }
  ui.roundedRect(shape, look.cornerRadius, buttonColor(look, state));
}

void drawSlider(UiBatch& ui, const Rect& r, float value01, const SliderLook& look) {
  float v = clamp01(value01);
  float radius = r.h * 0.5f;
  ui.roundedRect(r, radius, look.track);
  float w = r.w * v;
  // The fill is at least as wide as it is high, so its round ends keep their shape: 5% of a 200 x
  // 20 track draws 20 wide, not 10.
  if (w > 0.f) ui.roundedRect({r.x, r.y, std::max(w, std::min(r.h, r.w)), r.h}, radius, look.fill);
  if (look.showHandle) {
    float d = r.h * 1.6f;
    // Centred on the true value, so at 0 half the handle hangs over the left end.
    ui.disc({r.x + w - d * 0.5f, r.y + (r.h - d) * 0.5f, d, d}, look.handle);
  }
}

void drawToggle(UiBatch& ui, const Rect& r, bool on, const ToggleLook& look) {
  ui.roundedRect(r, r.h * 0.5f, on ? look.on : look.off);
  float d = r.h * 0.8f, pad = (r.h - d) * 0.5f;
  ui.disc({on ? r.x + r.w - pad - d : r.x + pad, r.y + pad, d, d}, look.knob);
}

}  // namespace eng
