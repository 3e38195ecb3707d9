// Images: a tinted sprite, and one drawn only up to a fill fraction.
#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/tween/AlphaTarget.h"

namespace eng {

class UiImage : public Component, public AlphaTarget {
 public:
  Color color{1.f};
  std::string sprite;    // empty: a plain rectangle of the colour
  bool tapTarget = true;  // blocks taps to what lies below it

  static void describe(TypeBuilder<UiImage>& t);

  float tweenAlpha() const override { return color.a; }
  void setTweenAlpha(float a) override { color.a = a; }

 protected:
  template <class T>
  static void describeImage(TypeBuilder<T>& t);
};

// Horizontal fills from the left, vertical from the bottom, radial clockwise from the top.
enum class FillMethod { Horizontal, Vertical, Radial };
const std::vector<std::string>& enumNames(FillMethod*);

class FillImage : public UiImage {
 public:
  FillMethod method = FillMethod::Horizontal;

  static void describe(TypeBuilder<FillImage>& t);

  // Always within 0..1, whatever was set (NaN reads 0).
  float fill() const;
  void setFill(float fraction);

 private:
  float fill_ = 1.f;
};

}  // namespace eng
