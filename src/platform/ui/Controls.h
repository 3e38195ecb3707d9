// Controls: a slider, a toggle and a button. Bindings and game code add handlers; every handler call is guarded.
#pragma once
#include <functional>

#include "platform/core/Handle.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/ui/Handlers.h"

namespace eng {

class UiRect;

class Slider : public Component {
 public:
  float minValue = 0.f;
  float maxValue = 1.f;
  bool interactable = true;
  Ref<UiRect> fillRect;  // optional: its maximum anchor x follows the value

  static void describe(TypeBuilder<Slider>& t);

  // Within minValue..maxValue; an inverted range gives minValue.
  float value() const;
  // Clamps; a change of the value fires the change handlers with the new value. NaN is ignored.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  void setInteractable(bool on) { interactable = on; }
  // 0..1 along the range (0 for an empty range).
  float normalizedValue() const;
  void addChangeHandler(std::function<void(float)> fn) { onChange_.add(std::move(fn)); }
  void clearChangeHandlers() { onChange_.clear(); }

  void onCreate() override { syncFill(); }

 private:
  bool store(float v);
  void syncFill();
  float value_ = 0.f;
  HandlerList<float> onChange_;
};

class Toggle : public Component {
 public:
  bool interactable = true;
  Ref<SceneObject> graphic;  // optional: shown while on (a check mark)

  static void describe(TypeBuilder<Toggle>& t);

  bool isOn() const { return isOn_; }
  // A different state fires the change handlers with the new state; the same state does nothing.
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);
  void setInteractable(bool on) { interactable = on; }
  // A tap: flips when live and interactable. True when it flipped.
  bool click();
  void addChangeHandler(std::function<void(bool)> fn) { onChange_.add(std::move(fn)); }
  void clearChangeHandlers() { onChange_.clear(); }

  void onCreate() override { syncGraphic(); }

 private:
  void syncGraphic();
  bool isOn_ = false;
  HandlerList<bool> onChange_;
};

class Button : public Component {
 public:
  bool interactable = true;

  static void describe(TypeBuilder<Button>& t);

  // Fires the click handlers when interactable and live. True when it fired.
  bool click();
  void setInteractable(bool on) { interactable = on; }
  void addClickHandler(std::function<void()> fn) { onClick_.add(std::move(fn)); }
  void clearClickHandlers() { onClick_.clear(); }

 private:
  HandlerList<> onClick_;
};

}  // namespace eng
