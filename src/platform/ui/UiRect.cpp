/*
 * Turns anchors, offsets and pivot into a world position for the object, and reads the rectangle
 * back from wherever that object now is. Size is worked out from the parent's rectangle at each
 * call, while position lives in the placement. A change of layout values therefore takes three
 * steps: keepMove() turns movement since the last layout into offsets, the values change, and
 * place() writes the new positions.
 */
#include "platform/ui/UiRect.h"

#include <cmath>
#include <vector>

#include "platform/scene/SceneObject.h"
#include "platform/ui/UiSystem.h"

namespace eng {

void UiRect::describe(TypeBuilder<UiRect>& t) {
  t.setting("anchorMin", &UiRect::anchorMin_)
      .setting("anchorMax", &UiRect::anchorMax_)
      .setting("offsetMin", &UiRect::offsetMin_)
      .setting("offsetMax", &UiRect::offsetMax_)
      .setting("pivot", &UiRect::pivot_);
}

// The nearest rectangle above, told by registered type (a rectangle's every layout question walks up here).
UiRect* UiRect::parentUi() const {
  for (SceneObject* o = object().parent(); o; o = o->parent())
    for (auto& c : o->components())
      if (auto* r = castByType<UiRect>(*c)) return r;
  return nullptr;
}

PixelRect UiRect::parentRect() const {
  if (UiRect* p = parentUi()) return p->rect();
  return {Vec2{0.f}, object().engine().ui().screenSize()};
}

Vec2 UiRect::size() const {
  // A parent 200 wide with anchors 0.25 and 0.75 and offsets -10 and 10 gives 200 * 0.5 + 20 =
  // 120.
  return parentRect().size() * (anchorMax_ - anchorMin_) + (offsetMax_ - offsetMin_);
}

PixelRect UiRect::rect() const {
  Vec3 p = placement().position();
  Vec2 sz = size();
  Vec2 min = Vec2(p.x, p.y) - pivot_ * sz;
  return {min, min + sz};
}

PixelRect UiRect::screenRect() const {
  PixelRect r = rect();
  Vec3 s = placement().lossyScale();
  // A negative scale would swap the corners, and contains() needs min below max.
  Vec2 scale{std::fabs(s.x), std::fabs(s.y)};
  // This is the pivot's own position, which scaling leaves fixed: min 0, max 100, pivot 0.5 and
  // scale 2 give -50 to 150.
  Vec2 at = r.min + pivot_ * r.size();
  return {at + (r.min - at) * scale, at + (r.max - at) * scale};
}

Vec2 UiRect::anchoredPivot(const PixelRect& parent) const {
  Vec2 min = parent.min + anchorMin_ * parent.size() + offsetMin_;
  Vec2 max = parent.min + anchorMax_ * parent.size() + offsetMax_;
  return min + pivot_ * (max - min);
}

void UiRect::keepMove() {
  if (laidOut_) keepMove(parentRect());
}

void UiRect::keepMove(const PixelRect& parent) {
  // Before the first layout the position does not come from the anchors, so its distance from them
  // is not a move to keep.
  if (!laidOut_) return;
  Vec3 p = placement().position();
  Vec2 moved = Vec2(p.x, p.y) - anchoredPivot(parent);
  // Both offsets take the same shift, so the size stays as it was: a pivot found at 130 instead of
  // 100 adds 30 to each.
  offsetMin_ += moved;
  offsetMax_ += moved;
}

void UiRect::place() { place(parentRect()); }

void UiRect::place(const PixelRect& parent) {
  Vec2 at = anchoredPivot(parent);
  Vec3 p = placement().position();
  placement().setPosition({at.x, at.y, p.z});
  laidOut_ = true;
}

void forEachUiRect(SceneObject& root, const std::function<void(UiRect&)>& fn) {
  for (auto& c : root.components())
    if (auto* r = castByType<UiRect>(*c)) fn(*r);
  for (auto* child : root.children()) forEachUiRect(*child, fn);
}

namespace {
template <class F>
void eachUiRect(SceneObject& root, const F& fn) {
  for (auto& c : root.components())
    if (auto* r = castByType<UiRect>(*c)) fn(*r);
  for (auto* child : root.children()) eachUiRect(*child, fn);
}
}  // namespace

// Moves are folded in over the whole subtree before anything changes, since each fold reads its parent's rect.
// This element's own parent rect is above the subtree, so it holds still throughout: worked out once.
template <class F>
void UiRect::relayout(F change) {
  const PixelRect parent = parentRect();
  eachUiRect(object(), [&](UiRect& r) {
    if (&r == this) keepMove(parent);
    else r.keepMove();
  });
  change();
  // The walk visits parents before their children, so each place() below this element reads a
  // parent rectangle that is already in its new position.
  eachUiRect(object(), [&](UiRect& r) {
    if (&r == this) place(parent);
    else r.place();
  });
}

void UiRect::setAnchors(Vec2 min, Vec2 max) {
  relayout([&] {
    anchorMin_ = min;
    anchorMax_ = max;
  });
}

void UiRect::setOffsets(Vec2 min, Vec2 max) {
  relayout([&] {
    offsetMin_ = min;
    offsetMax_ = max;
  });
}

void UiRect::setPivot(Vec2 pivot) {
  relayout([&] { pivot_ = pivot; });
}

void UiRect::onCreate() {
  UiSystem& ui = engine().ui();
  if (!ui.sceneLaidOut()) ui.layoutScene();
  // The scene layout above may already have placed this element; one created after it is placed
  // here.
  if (!laidOut_) place();
}

}  // namespace eng
