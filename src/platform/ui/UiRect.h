// Where a UI element sits on screen: a minimum and a maximum anchor corner as fractions of the parent's
// rectangle (the nearest ancestor UiRect, or the screen), plus pixel offsets of the two corners and a pivot.
// Screen pixels, origin bottom-left, y up.
//
// Layout places the object so its pivot sits on its pixel: a UI object's world position is the pivot's screen
// position, which is what tweens and game code read and move. The size always follows the anchors and
// offsets. A re-layout (new screen size, new anchors) keeps any move made since the last one. A loaded scene's
// elements are laid out as it loads, active or not; elements made later (added, spawned) when created.
#pragma once
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {

struct PixelRect {
  Vec2 min{0.f};
  Vec2 max{0.f};
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

class UiRect : public Component {
 public:
  static void describe(TypeBuilder<UiRect>& t);

  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 offsetMin() const { return offsetMin_; }
  Vec2 offsetMax() const { return offsetMax_; }
  Vec2 pivot() const { return pivot_; }
  // Each setter re-lays out this element and everything below it.
  void setAnchors(Vec2 min, Vec2 max);
  void setAnchorMin(Vec2 min) { setAnchors(min, anchorMax_); }
  void setAnchorMax(Vec2 max) { setAnchors(anchorMin_, max); }
  void setOffsets(Vec2 min, Vec2 max);
  void setPivot(Vec2 pivot);

  Vec2 size() const;
  // The layout rectangle with the pivot where the object now is.
  PixelRect rect() const;
  // As drawn and tapped: the layout rectangle scaled about the pivot by the object's world scale.
  PixelRect screenRect() const;
  // The rectangle the anchors refer to: the nearest ancestor UiRect's, or the screen.
  PixelRect parentRect() const;
  UiRect* parentUi() const;

  void onCreate() override;

  // ---- layout, driven by UiSystem and the setters ----
  bool laidOut() const { return laidOut_; }
  // Folds a move of the object since its last layout into the offsets (before anything changes).
  void keepMove();
  // Puts the pivot on its anchored pixel, keeping the object's depth.
  void place();

 private:
  Vec2 anchoredPivot(const PixelRect& parent) const;
  void keepMove(const PixelRect& parent);
  void place(const PixelRect& parent);
  template <class F>
  void relayout(F change);

  Vec2 anchorMin_{0.5f};
  Vec2 anchorMax_{0.5f};
  Vec2 offsetMin_{-50.f};
  Vec2 offsetMax_{50.f};
  Vec2 pivot_{0.5f};
  bool laidOut_ = false;
};

}  // namespace eng
