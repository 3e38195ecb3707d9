// The screen as the UI sees it: its size and safe area in pixels, layout of every UiRect, taps on controls.
#pragma once
#include <functional>
#include <optional>

#include "platform/core/Math.h"
#include "platform/engine/Engine.h"
#include "platform/ui/UiTaps.h"

namespace eng {

class SceneObject;
class UiRect;

class UiSystem : public EngineModule {
 public:
  explicit UiSystem(Engine& engine);

  // Pixels. The size is at least 1 × 1.
  Vec2 screenSize() const { return {float(width_), float(height_)}; }
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }
  // A new screen size re-lays out every UiRect in the scene.
  void setScreenSize(int width, int height);

  // x, y, w, h in pixels, inside the screen. Default: the whole screen.
  Vec4 safeArea() const;
  void setSafeArea(const Vec4& area);
  void resetSafeArea() { safeArea_.reset(); }

  // A tap on the control at this object: a button is clicked, a toggle flips. True when a live,
  // interactable control took it.
  bool click(SceneObject& object);
  // The control a tap at this screen point would reach: the topmost tap target under the point (a control,
  // or an image that blocks taps) and from there the nearest control at or above it; null when that control
  // is missing, not live or not interactable.
  SceneObject* hitTest(Vec2 point) const;
  bool tap(Vec2 point);
  // The control the pointer holds down, drawn pressed; null when none.
  const SceneObject* pressedControl() const { return taps_.pressed(); }

  // Lays out every UiRect that has not been laid out yet (scene load; the first UI element created).
  void layoutScene();
  bool sceneLaidOut() const { return sceneLaidOut_; }
  // Runs `change` between folding moves into offsets and placing again, over every UiRect in the scene.
  void relayoutAll(const std::function<void()>& change);

  void inputPolled() override { taps_.update(*engine_); }
  void sceneCleared() override { sceneLaidOut_ = false; }
  void sceneLoaded() override { layoutScene(); }

 private:
  Engine* engine_;
  int width_ = 1;
  int height_ = 1;
  std::optional<Vec4> safeArea_;
  bool sceneLaidOut_ = false;
  UiTaps taps_;
};

// Every UiRect in this subtree, parents before children, active or not.
void forEachUiRect(SceneObject& root, const std::function<void(UiRect&)>& fn);

}  // namespace eng
