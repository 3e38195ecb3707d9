// Reads what the scene shows into a frame for the renderer: the main camera, fog, mesh renderers (posed by
// their animators), world texts, and the UI overlay in tree order (images, fills, labels, rich text, the
// pressed and disabled looks of controls, default looks for bare sliders and toggles).
#pragma once
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/UiBatch.h"
#include "platform/view/DrawnEffects.h"

namespace eng {

class Engine;
class SceneObject;
class UiText;
class Animator;
class LabelFade;

// A UI label as drawn, for checks of where text lands (review screenshots).
struct DrawnText {
  std::string path, text;
  Rect ink;  // screen pixels of the layout
  Color color, outline;
};

// A UI image as drawn (a panel, a button, an icon, a fill), for checks of what lies inside what.
struct DrawnImage {
  std::string path, sprite;
  Rect rect;  // screen pixels of the layout
  Color color;
};

class SceneReader {
 public:
  // When set, every UI image drawn by read() is listed here (cleared at each read).
  std::vector<DrawnImage>* drawnImages = nullptr;
  // When set, every UI label drawn by read() is listed here (cleared at each read).
  std::vector<DrawnText>* drawnTexts = nullptr;

  // `pressed` is the control the pointer holds down (drawn pressed), or null.
  void read(Engine& engine, SceneFrame& frame, UiBatch& ui, const SceneObject* pressed = nullptr);

 private:
  // `animator`: the nearest animator above (limbs swing while it walks, parts take its state's pose).
  // `fade`: the share of alpha the objects above leave this one (a passed gate fading out).
  void visit(SceneObject& o, const Mat4& parentWorld, const Animator* animator = nullptr, float fade = 1.f, float labelFade = 1.f);
  float depthOf(const Mat4& world) const;
  void drawUi(SceneObject& o);
  void noteText(const SceneObject& o, const std::string& text, const UiText& label);

  Engine* engine_ = nullptr;
  SceneFrame* frame_ = nullptr;
  UiBatch* ui_ = nullptr;
  const SceneObject* pressed_ = nullptr;
  float time_ = 0.f;
  bool world_ = false;  // a camera sees the scene
  Mat4 view_{1.f};
  Mat4 viewProjection_{1.f};
  const LabelFade* labelFade_ = nullptr;
  std::vector<LayoutRun> runs_;
  std::vector<std::string> unknownSprites_;  // named once in the log
  std::vector<BurstRequest> bursts_;
};

// The motion the renderer gives an animator's object for its state (a run bounces, a dance turns to the
// camera and hops...), in the object's own space, `since` seconds after the state was entered. Identity for
// states it has no motion for.
Mat4 animatorPose(const std::string& state, float since, float time);

}  // namespace eng
