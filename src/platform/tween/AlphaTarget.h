/*
 * Gives fades one way to read and write a component's alpha.
 */
#pragma once

namespace eng {

struct AlphaTarget {
  virtual float tweenAlpha() const = 0;
  virtual void setTweenAlpha(float) = 0;
};

}  // namespace eng
