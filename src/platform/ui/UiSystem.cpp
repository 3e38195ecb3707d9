/*
 * Holds the screen size and safe area, lays out the scene's UI rectangles and turns screen points
 * into clicks. A tap walks the scene for the topmost target, climbs from there to the nearest
 * control and clicks it. A size change goes through relayoutAll, so moves made to elements since
 * their last layout survive it.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/scene/Scene.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"

namespace eng {

UiSystem& Engine::ui() { return module<UiSystem>(); }

namespace {

// The tap target under the point that is drawn last (later siblings and later roots are on top).
// The object's first component of type C, told by its registered type: a walk over the whole scene asks
// each object, and most have nothing of the UI.
template <class C>
C* firstOf(const SceneObject& o) {
  for (auto& c : o.components())
    if (auto* p = castByType<C>(*c)) return p;
  return nullptr;
}

// Depth-first, and each later hit overwrites top, so the last one visited wins. Children are
// tested even when the point misses their parent's rectangle; an inactive object cuts off its
// whole subtree.
void findTop(SceneObject& o, Vec2 point, SceneObject*& top) {
  if (!o.activeInScene() || o.destroyed()) return;
  if (auto* r = firstOf<UiRect>(o); r && r->enabled() && r->screenRect().contains(point)) {
    bool target = firstOf<Button>(o) || firstOf<Toggle>(o);
    for (auto& c : o.components())
      if (auto* img = castByType<UiImage>(*c); img && img->enabled() && img->tapTarget) target = true;
    if (target) top = &o;
  }
  for (auto* child : o.children()) findTop(*child, point, top);
}

bool takesTaps(const Component* c, bool interactable) { return c && interactable && c->live(); }

}  // namespace

UiSystem::UiSystem(Engine& engine) : engine_(&engine) {
  const EngineConfig& cfg = engine.config();
  width_ = std::max(1, cfg.screenWidth);
  height_ = std::max(1, cfg.screenHeight);
  if (width_ != cfg.screenWidth || height_ != cfg.screenHeight)
    engine.log().warning("screen size " + std::to_string(cfg.screenWidth) + " x " + std::to_string(cfg.screenHeight) +
                         " is not a size: using at least 1 x 1 pixels");
  if (cfg.safeArea) setSafeArea(*cfg.safeArea);
}

void UiSystem::setScreenSize(int width, int height) {
  relayoutAll([&] {
    width_ = std::max(1, width);
    height_ = std::max(1, height);
  });
}

Vec4 UiSystem::safeArea() const {
  Vec4 whole{0.f, 0.f, float(width_), float(height_)};
  if (!safeArea_) return whole;
  // Kept inside the screen, which may have changed size since the area was set.
  const Vec4& a = *safeArea_;
  // On a 100 x 200 screen, an area of -10, 20, 60, 300 gives x 0 to 50 and y 20 to 200, returned
  // as 0, 20, 50, 180.
  float x0 = clamp(a.x, 0.f, whole.z), y0 = clamp(a.y, 0.f, whole.w);
  float x1 = clamp(a.x + a.z, x0, whole.z), y1 = clamp(a.y + a.w, y0, whole.w);
  if (x1 <= x0 || y1 <= y0) return whole;
  return {x0, y0, x1 - x0, y1 - y0};
}

void UiSystem::setSafeArea(const Vec4& area) {
  bool finite = std::isfinite(area.x) && std::isfinite(area.y) && std::isfinite(area.z) && std::isfinite(area.w);
  if (!finite || area.z <= 0.f || area.w <= 0.f) {
    engine_->log().warning("safe area is not a rectangle: using the whole screen");
    safeArea_.reset();
    return;
  }
  safeArea_ = area;
}

bool UiSystem::click(SceneObject& object) {
  bool took = false;
  if (auto* b = object.get<Button>()) took = b->click() || took;
  // The click stands before the ||, so a toggle beside a button still flips after the button took
  // the click.
  if (auto* t = object.get<Toggle>()) took = t->click() || took;
  if (took && engine_->trace().on())
    engine_->trace().emit("ui", Trace::Fields{{"action", "click"}, {"object", object.path()}});
  return took;
}

SceneObject* UiSystem::hitTest(Vec2 point) const {
  SceneObject* top = nullptr;
  for (auto* root : engine_->scene().roots()) findTop(*root, point, top);
  for (SceneObject* o = top; o; o = o->parent()) {
    auto* b = o->get<Button>();
    auto* t = o->get<Toggle>();
    if (!b && !t) continue;
    if (takesTaps(b, b && b->interactable) || takesTaps(t, t && t->interactable)) return o;
    // The nearest control settles it: one that can't take the tap swallows it rather than passing
    // it to a control further up.
    return nullptr;
  }
  return nullptr;
}

bool UiSystem::tap(Vec2 point) {
  SceneObject* o = hitTest(point);
  return o && click(*o);
}

void UiSystem::layoutScene() {
  sceneLaidOut_ = true;
  for (auto* root : engine_->scene().roots())
    forEachUiRect(*root, [](UiRect& r) {
      // Placing again one already laid out would undo any move made since.
      if (!r.laidOut()) r.place();
    });
}

void UiSystem::relayoutAll(const std::function<void()>& change) {
  const auto& roots = engine_->scene().roots();
  // Every move is folded in while the old size still holds, since offsets are measured against the
  // parent rectangle. Placing then runs parents first, so children see their parent's new
  // position.
  for (auto* root : roots) forEachUiRect(*root, [](UiRect& r) { r.keepMove(); });
  change();
  for (auto* root : roots) forEachUiRect(*root, [](UiRect& r) { r.place(); });
  sceneLaidOut_ = true;
}

}  // namespace eng
