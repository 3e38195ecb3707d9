/*
 * Describes the settings of both image types and keeps the fill fraction within 0..1. FillImage
 * takes the common settings from describeImage and adds its own.
 */
#include "platform/ui/UiImage.h"

#include <cmath>

namespace eng {

template <class T>
void UiImage::describeImage(TypeBuilder<T>& t) {
  t.template setting<Color>("color", &T::color)
      .template setting<std::string>("sprite", &T::sprite)
      .template setting<bool>("tapTarget", &T::tapTarget);
}

void UiImage::describe(TypeBuilder<UiImage>& t) { describeImage(t); }

// The pointer only selects the overload; the names stand in enumerator order.
const std::vector<std::string>& enumNames(FillMethod*) {
  static const std::vector<std::string> n{"Horizontal", "Vertical", "Radial"};
  return n;
}

void FillImage::describe(TypeBuilder<FillImage>& t) {
  describeImage(t);
  t.setting("fill", &FillImage::fill_).setting("method", &FillImage::method);
  t.op("SetFill", &FillImage::setFill);
}

// Checked on reading as well, because the "fill" setting binds fill_ directly, bypassing
// setFill().
float FillImage::fill() const { return std::isnan(fill_) ? 0.f : clamp01(fill_); }

void FillImage::setFill(float fraction) { fill_ = std::isnan(fraction) ? 0.f : clamp01(fraction); }

}  // namespace eng
