/*
 * Runs one quiz gate from its shuffled layout to the answer's effects. At start it draws where the
 * right answer stands and fills the windows to match; the registered operations then show or hide
 * the question in the HUD shared through GameManager and judge the window that was hit.
 * CheckAnswer records the chosen window before the breaking and emoji steps, which read it from
 * the gate. An answer counts once, and its score change goes through PlayerController.
 */
#include "course/QuestionGates.h"

#include "core/GameManager.h"
#include "platform/engine/Engine.h"
#include "platform/glass/BreakablePane.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "platform/view/Material.h"
#include "player/PlayerController.h"

using namespace eng;

void QuestionGates::describe(TypeBuilder<QuestionGates>& t) {
  t.setting("stringQuestion", &QuestionGates::stringQuestion)
      .setting("IsQuestionImg", &QuestionGates::IsQuestionImg)
      .setting("IshowQuestionImg", &QuestionGates::IshowQuestionImg)
      .setting("stringAnswer", &QuestionGates::stringAnswer)
      .setting("textAnswer", &QuestionGates::textAnswer)
      .setting("ShadowtextAnswer", &QuestionGates::ShadowtextAnswer)
      .setting("AnswerWindow", &QuestionGates::AnswerWindow)
      .setting("AnswerWindowTop", &QuestionGates::AnswerWindowTop)
      .setting("mtrAnswer", &QuestionGates::mtrAnswer)
      .setting("mtrAfterBreak", &QuestionGates::mtrAfterBreak)
      .setting("meshAnswerRenderer", &QuestionGates::meshAnswerRenderer)
      .setting("renderersObjects", &QuestionGates::renderersObjects)
      .setting("materialObjects", &QuestionGates::materialObjects)
      .setting("windowPosition", &QuestionGates::windowPosition);
  t.op("ShowQuestionMarkLarge", &QuestionGates::ShowQuestionMarkLarge)
      .op("ShowQuestion", &QuestionGates::ShowQuestion)
      .op("HideQuestion", &QuestionGates::HideQuestion)
      .op("CheckAnswer", &QuestionGates::CheckAnswer);
}

void QuestionGates::onStart() {
  // Answers dealt by the question bank must be in place by now, because the layout copies them
  // into the labels. A label count other than 2 takes the three-window path, which reads entries 0
  // to 2.
  if (textAnswer.size() == 2) Block2();
  else Block3();
}

void QuestionGates::Block2() {
  int32_t v = rng().range(0, 1000);
  // The draw is both the table row and the window number that CheckAnswer accepts, so row r has to
  // put answer 0, the right one, in column r.
  randomCorrectPostion = v % 2;
  for (int32_t i = 0; i < 2; ++i) {
    int32_t k = blockPositionsArrays2[size_t(randomCorrectPostion)][size_t(i)];
    // One index picks both material and text, so an answer keeps its material wherever it lands.
    at(meshAnswerRenderer, i)->setMaterial(at(mtrAnswer, k).get());
    at(textAnswer, i)->setText(at(stringAnswer, k));
  }
}

void QuestionGates::Block3() {
  int32_t v = rng().range(0, 1000);
  randomCorrectPostion = v % 3;
  // The number and the gate's name with nothing between them.
  log().info(std::to_string(randomCorrectPostion) + object().name());
  for (int32_t i = 0; i < 3; ++i) {
    int32_t k = blockPositionsArrays3[size_t(randomCorrectPostion)][size_t(i)];
    at(meshAnswerRenderer, i)->setMaterial(at(mtrAnswer, k).get());
    at(textAnswer, i)->setText(at(stringAnswer, k));
  }
}

void QuestionGates::ShowQuestionMarkLarge() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  gm.questionPanel->setActive(true);
  gm.QuestionLargeMark->setActive(true);
}

void QuestionGates::ShowQuestion() {
  GameManager& gm = GameManager::Instance.req("GameManager");
  // The panel is switched on here as well, so the question shows even if the large mark was not
  // shown first.
  gm.questionPanel->setActive(true);
  gm.QuestionLargeMark->setActive(false);
  // The picture is optional: without one only its step is skipped.
  if (IsQuestionImg) {
    if (SceneObject* img = IshowQuestionImg.get()) img->setActive(true);
  } else {
    gm.textQuestion->setText(stringQuestion);
  }
}

void QuestionGates::HideQuestion() {
  if (IsQuestionImg) {
    if (SceneObject* img = IshowQuestionImg.get()) img->setActive(false);
  } else {
    GameManager::Instance->questionPanel->setActive(false);
  }
}

void QuestionGates::HideAnswerWindowTop(int32_t number) { at(AnswerWindowTop, number)->setActive(false); }

void QuestionGates::CheckAnswer(int32_t number) {
  // The first accepted hit settles the gate; touching a second window afterwards changes neither
  // score nor effects. The question bank also passes over a gate with this flag set.
  if (isPassfromGate) return;
  // A window number the gate does not have changes nothing.
  if (number < 0 || size_t(number) >= AnswerWindowTop.size() || size_t(number) >= AnswerWindow.size())
    throw ContentFault("CheckAnswer: no window " + std::to_string(number));
  GameManager& gm = GameManager::Instance.req("GameManager");
  // Must be set before BreakWindow and ShowEmoji, which take no window number and use this field.
  currentWindowSelect = number;
  isPassfromGate = true;
  HideAnswerWindowTop(number);
  if (number == randomCorrectPostion) {
    log().info("Correct");
    gm.ShowPraiseText();
    gm.QuestionGreenMark->setActive(true);
    gm.VibrationMobile(HapticTypes::LightImpact);
    // Entry 0 of mtrAfterBreak is the look of a right answer's broken pane, entry 1 that of a
    // wrong one.
    BreakWindow(at(mtrAfterBreak, 0).get());
    PlayerController::Instance->PickItems(kAnswerScore);
    isCorrectAnswer = true;
    ShowEmoji(gm.emojiHappy.req("emojiHappy"));
  } else {
    log().info("Wrong");
    gm.VibrationMobile(HapticTypes::LightImpact);
    gm.QuestionRedMark->setActive(true);
    BreakWindow(at(mtrAfterBreak, 1).get());
    PlayerController::Instance->PickItems(-kAnswerScore);
    isCorrectAnswer = false;
    ShowEmoji(gm.EmojiAngry.req("EmojiAngry"));
  }
  // Clears the caption on both outcomes, so the old question is gone when the panel is next shown.
  gm.textQuestion->setText("");
  if (SceneObject* img = IshowQuestionImg.get()) gm.HideQuestionImg(img);
  EffectControll();
}

void QuestionGates::BreakWindow(Material* mtr) { at(AnswerWindow, currentWindowSelect)->breakPane(mtr); }

void QuestionGates::ShowEmoji(SceneObject& parent) {
  if (parent.childCount() == 0) {
    log().warning("QuestionGates: emoji parent '" + parent.path() + "' has no emoji");
    return;
  }
  int32_t i = rng().range(0, 1000) % static_cast<int32_t>(parent.childCount());
  SceneObject& emoji = parent.child(i);
  // An emoji used before was left at full scale by its tween, so it goes back to zero before it is
  // shown and grows again.
  emoji.placement().setLocalScale(kVecZero);
  emoji.setActive(true);
  Camera* cam = Camera::main(engine());
  if (!cam) throw ContentFault("no main camera");
  // The emoji is placed in screen coordinates, so the window's world position is converted. This
  // happens once: the emoji does not follow the window as the camera moves.
  emoji.placement().setPosition(cam->worldToScreen(at(AnswerWindow, currentWindowSelect)->placement().position()));
  Ref<SceneObject> ref(&emoji);
  // The callback asks the reference again instead of keeping a plain pointer, since the emoji may
  // be gone when the one-second tween ends.
  engine().tweens().scale(emoji, kVecOne, 1.f).ease(Ease::Linear).onComplete([ref] {
    if (SceneObject* e = ref.get()) e->setActive(false);
  });
}

void QuestionGates::EffectControll() {
  for (auto& label : textAnswer) label->object().setActive(false);
  for (size_t i = 0; i < renderersObjects.size(); ++i) {
    MeshRenderer* r = renderersObjects[i].get();
    // An empty slot is skipped but still uses up its index, so renderer i stays paired with
    // material i.
    if (!r) continue;
    r->setMaterial(at(materialObjects, static_cast<long long>(i)).get());
    engine().tweens().fade(r->object(), 0.f, 0.5f);
  }
}
