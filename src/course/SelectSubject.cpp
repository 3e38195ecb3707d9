/*
 * Handles a two-sided subject gate: labels are filled at start, and the side passed decides which
 * panel fades. TurnPlateForm acts once, fading that panel, restarting swivelNode with the side's
 * text and hiding the labels. The other operations are separate steps that do not test
 * isPassoutFromGate.
 */
#include "course/SelectSubject.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/glass/BreakablePane.h"
#include "platform/tween/SceneTweenSet.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiText.h"
#include "platform/view/Material.h"

using namespace eng;

void SelectSubject::describe(TypeBuilder<SelectSubject>& t) {
  t.setting("stringSubject", &SelectSubject::stringSubject)
      .setting("textsubject", &SelectSubject::textsubject)
      .setting("swivelNode", &SelectSubject::swivelNode)
      .setting("renderersObjects", &SelectSubject::renderersObjects)
      .setting("materialObjects", &SelectSubject::materialObjects)
      .setting("currentWindow", &SelectSubject::currentWindow);
  t.op("TurnPlateForm", &SelectSubject::TurnPlateForm)
      .op("ChangeRenderersObjects", &SelectSubject::ChangeRenderersObjects)
      .op("CurrentWindow", &SelectSubject::CurrentWindow)
      .op("ShowQuestionMarkLarge", &SelectSubject::ShowQuestionMarkLarge)
      .op("EffectControll", &SelectSubject::EffectControll);
}

void SelectSubject::onStart() {
  // Each text needs a label at the same index; spare labels keep what they show.
  for (size_t i = 0; i < stringSubject.size(); ++i)
    at(textsubject, static_cast<long long>(i))->setText(stringSubject[i]);
}

void SelectSubject::TurnPlateForm(const std::string& value) {
  if (isPassoutFromGate) return;
  direction = value;
  isPassoutFromGate = true;
  // Exactly "Right" is the right-hand side; any other text, "right" included, is the other side.
  MeshRenderer* panel = at(renderersObjects, value == "Right" ? 0 : 1).get();
  if (!panel) throw ContentFault("SelectSubject: no panel for the side '" + value + "'");
  ChangeRenderersObjects(panel);
  swivelNode->restart(direction);
  for (auto& label : textsubject) label->object().setActive(false);
}

void SelectSubject::ChangeRenderersObjects(MeshRenderer* mat) {
  if (!mat) throw ContentFault("SelectSubject: ChangeRenderersObjects without a renderer");
  // Entry 0 is used for whichever panel is passed, so TurnPlateForm gives it to the second panel
  // too; EffectControll pairs by index instead.
  mat->setMaterial(at(materialObjects, 0).get());
  engine().tweens().fade(*mat, 0.f, 1.f);
  log().info("fad subject gate");
}

void SelectSubject::CurrentWindow(SceneTweenSet* mirror) {
  if (!mirror) throw ContentFault("SelectSubject: CurrentWindow without a tween set");
  mirror->restartAll();
}

// Switches on the mark alone and leaves the question panel as it is, unlike the method of the same
// name in QuestionGates.
void SelectSubject::ShowQuestionMarkLarge() { GameManager::Instance->QuestionLargeMark->setActive(true); }

// Fades every panel over one second, where TurnPlateForm fades one. An empty entry is skipped but
// keeps its index, so later panels still get their own material.
void SelectSubject::EffectControll() {
  for (size_t i = 0; i < renderersObjects.size(); ++i) {
    MeshRenderer* r = renderersObjects[i].get();
    if (!r) continue;
    r->setMaterial(at(materialObjects, static_cast<long long>(i)).get());
    engine().tweens().fade(*r, 0.f, 1.f);
  }
}
