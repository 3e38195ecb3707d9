// What an alpha tween drives: renderers and UI images implement it beside being components.
// An alpha tween on an object targets the first of its components that implements this.
#pragma once

namespace eng {

class AlphaTarget {
 public:
  virtual float tweenAlpha() const = 0;
  virtual void setTweenAlpha(float alpha) = 0;

 protected:
  ~AlphaTarget() = default;
};

}  // namespace eng
