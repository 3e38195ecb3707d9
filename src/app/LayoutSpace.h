// The game lays its screens out for a reference phone of 720 x 1560 pixels. A screen of any size shows that
// layout scaled by the factor that fits both its width and its height, the layout space growing along the
// longer side, so nothing drawn for the reference leaves the screen and text keeps its proportion. The
// window, the screenshots and the browser page all use this one rule.
#pragma once
#include <algorithm>
#include <cmath>
#include <utility>

namespace app {

inline constexpr double kLayoutWidth = 720, kLayoutHeight = 1560;

inline double layoutScale(int drawableWidth, int drawableHeight) {
  if (drawableWidth <= 0 || drawableHeight <= 0) return 1.0;
  return std::min(drawableWidth / kLayoutWidth, drawableHeight / kLayoutHeight);
}

inline std::pair<int, int> layoutSize(int drawableWidth, int drawableHeight) {
  const double s = layoutScale(drawableWidth, drawableHeight);
  const int w = int(std::lround(drawableWidth / s)), h = int(std::lround(drawableHeight / s));
  return {std::max(w, 1), std::max(h, 1)};
}

}  // namespace app
