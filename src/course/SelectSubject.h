// A subject gate: two sides, each labelled with a school subject. Passing one side swivels the platform
// towards it, fades that side's panel and hides the labels. It changes neither the score nor the gems.
#pragma once
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class WorldText;
class MeshRenderer;
class Material;
class SceneTweenSet;
class BreakablePane;
}  // namespace eng

class SelectSubject : public eng::Component {
 public:
  std::vector<std::string> stringSubject;
  std::vector<eng::Ref<eng::WorldText>> textsubject;  // labels on the gate, in the world
  eng::Ref<eng::SceneTweenSet> swivelNode;
  std::vector<eng::Ref<eng::MeshRenderer>> renderersObjects;  // 0: the right-hand side, 1: the other
  std::vector<eng::Ref<eng::Material>> materialObjects;
  bool isPassoutFromGate = false;
  std::string direction;
  eng::Ref<eng::BreakablePane> currentWindow;

  static void describe(eng::TypeBuilder<SelectSubject>& t);
  void onStart() override;

  void TurnPlateForm(const std::string& value);
  void ChangeRenderersObjects(eng::MeshRenderer* mat);
  void CurrentWindow(eng::SceneTweenSet* mirror);
  void ShowQuestionMarkLarge();
  void EffectControll();
};
