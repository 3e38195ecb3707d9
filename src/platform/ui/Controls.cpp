/*
 * Holds the state of sliders, toggles and buttons and tells handlers about changes. The notifying
 * setters store the new state and update the linked visual before they fire, so a handler finds
 * both in step; the WithoutNotify variants stop short of firing.
 */
#include "platform/ui/Controls.h"

#include <cmath>

#include "platform/scene/SceneObject.h"
#include "platform/ui/UiRect.h"

namespace eng {

// ---- Slider ----

void Slider::describe(TypeBuilder<Slider>& t) {
  t.setting("minValue", &Slider::minValue)
      .setting("maxValue", &Slider::maxValue)
      .setting("value", &Slider::value_)
      .setting("interactable", &Slider::interactable)
      .setting("fillRect", &Slider::fillRect);
  t.op("SetValue", &Slider::setValue).op("SetInteractable", &Slider::setInteractable);
}

namespace {
// An inverted range holds only its minimum (as eng::clamp gives), so clamping twice changes nothing.
float toRange(float v, float lo, float hi) { return lo > hi ? lo : clamp(v, lo, hi); }
}  // namespace

// Clamped on reading too, since the value_ setting and the public limits can change without
// passing through store().
float Slider::value() const { return toRange(value_, minValue, maxValue); }

float Slider::normalizedValue() const {
  float range = maxValue - minValue;
  // Written as a negation so that a NaN range also gives 0, and the division never sees zero.
  if (!(range > 0.f)) return 0.f;
  return clamp01((value() - minValue) / range);
}

bool Slider::store(float v) {
  if (std::isnan(v)) return false;
  // Clamped values are compared: in a range of 0..1 with the value at 1, storing 5 gives 1 again,
  // so nothing is synced or fired.
  float before = value();
  value_ = toRange(v, minValue, maxValue);
  if (value() == before) return false;
  syncFill();
  return true;
}

void Slider::setValue(float v) {
  if (store(v)) onChange_.fire(log(), this, "slider change", value());
}

void Slider::setValueWithoutNotify(float v) { store(v); }

void Slider::syncFill() {
  // With limits 0..10 and a value of 4, the maximum anchor x becomes 0.4; y is passed back as it
  // was.
  if (UiRect* r = fillRect.get()) r->setAnchorMax({normalizedValue(), r->anchorMax().y});
}

// ---- Toggle ----

void Toggle::describe(TypeBuilder<Toggle>& t) {
  t.setting("isOn", &Toggle::isOn_).setting("interactable", &Toggle::interactable).setting("graphic", &Toggle::graphic);
  t.op("SetIsOn", &Toggle::setIsOn).op("SetInteractable", &Toggle::setInteractable);
}

void Toggle::setIsOn(bool on) {
  if (on == isOn_) return;
  isOn_ = on;
  syncGraphic();
  onChange_.fire(log(), this, "toggle change", on);
}

void Toggle::setIsOnWithoutNotify(bool on) {
  // There is no early return for an equal state here, so this also puts back a graphic that other
  // code has switched.
  isOn_ = on;
  syncGraphic();
}

bool Toggle::click() {
  if (!interactable || !live()) return false;
  setIsOn(!isOn_);
  return true;
}

void Toggle::syncGraphic() {
  if (SceneObject* g = graphic.get()) g->setActive(isOn_);
}

// ---- Button ----

void Button::describe(TypeBuilder<Button>& t) {
  t.setting("interactable", &Button::interactable);
  t.op("SetInteractable", &Button::setInteractable);
}

bool Button::click() {
  if (!interactable || !live()) return false;
  onClick_.fire(log(), this, "button click");
  return true;
}

}  // namespace eng
