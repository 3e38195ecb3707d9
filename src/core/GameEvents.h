// The finish: zoom out, carry the character to the stamping point, decide the level at the winning line
// by the stage bar; the stamp mark on the certificate.
#pragma once
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class Animator;
class Material;
}  // namespace eng

class GameEvents : public eng::Component {
 public:
  eng::Ref<eng::SceneObject> Effects;
  eng::Ref<eng::Animator> animOfficer;
  std::vector<eng::Ref<eng::Animator>> animGraduate;
  static void describe(eng::TypeBuilder<GameEvents>& t);

  void GotoTarget(eng::SceneObject* target);
  void CrossedWinningLine();
};

class StampActivation : public eng::Component {
 public:
  eng::Ref<eng::SceneObject> CertificateStamp;
  static void describe(eng::TypeBuilder<StampActivation>& t);
  void ActivateStamp();
};

// Markers without behaviour, kept for the scene.
class GameComplete : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<GameComplete>&) {}
};
class HideQuestionPanel : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<HideQuestionPanel>&) {}
};
