// The player character's run state (score, stage, speed, movement permissions) and its visible
// reactions: animation triggers, outfits, the certificate sequence and the water-section attack.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class Animator;
class RigidBody;
}  // namespace eng
class PlayerMovement;

class PlayerController : public eng::Component {
 public:
  // The numeric values carry meaning: they index dress, form the "Walk" trigger names and decide
  // the cap, which shows at 4. Reordering the list changes all three.
  enum class Stages : int32_t { Student, Junior, Senior, Bachelor, Graduate, Master, Professor, PHD, Einstein };

  static eng::Ref<PlayerController> Instance;

  bool IsSharkAttack = false;
  float AttackRange = 3.f;
  eng::Ref<eng::SceneObject> DeadSwimmerInstantiatePos;
  std::shared_ptr<const eng::ObjectTemplate> DeadSwimmerMale;
  std::shared_ptr<const eng::ObjectTemplate> DeadSwimmerFemale;
  eng::Ref<eng::Animator> anim;
  float speed = 5.f;
  eng::Ref<eng::SceneObject> stageSliderPosition;
  // Kept within 0 to 100 by PickItems and PassoutFromGate, and put back to 10 in onCreate.
  float PlayerScore = 10.f;
  // Indexed by stage number, so entry 0 is the Student outfit.
  std::vector<eng::Ref<eng::SceneObject>> dress;
  eng::Ref<eng::SceneObject> cap;
  eng::Ref<eng::SceneObject> stageChangeEffect;
  eng::Ref<eng::SceneObject> starEffect;
  bool isPickBriefCase = false;
  // While false, PathFollower holds its distance along the course.
  bool CanMoveForword = true;
  // While false, DragInX skips its forward movement.
  bool CanMoveLeftRight = true;
  Stages stages = Stages::Student;
  eng::Ref<PlayerMovement> playerMovement;

  static void describe(eng::TypeBuilder<PlayerController>& t);
  void onCreate() override;
  void onStart() override;

  void PickItems(float value);
  // Changes the score as PickItems does, but takes whole numbers and gives no vibration.
  void PassoutFromGate(int32_t value);
  void SetStages(int32_t score, bool IsEffectShow);
  void PlayAnimation(const std::string& name);
  void BackToWalkAnimation();
  void CameraTurnToStamp(eng::Animator* officer);
  void SharkAttack();
  void DeadSwimerActivate(bool IsMaleSwimmer);

  // Stage mechanics, available to levels that change stages during a run.
  void StageChange(int32_t number, bool IsEffectShow);
  // Starts the celebration and stops forward travel; BackToWalkAnimation has to follow to end it.
  void CanPlayHappyAnimation(int32_t number);
  void DressChange(int32_t number, bool IsEffectShow);
  void StamponCertificate();
  void StampToPlayer();

 private:
  void initial();
  void drawStageBar();

  eng::Ref<eng::RigidBody> rb;
  int32_t walkNumber = 0;
  // Set by CameraTurnToStamp and read by StamponCertificate one second later.
  eng::Ref<eng::Animator> officer;
};

const std::vector<std::string>& enumNames(PlayerController::Stages*);
