// Registers every game component type with the engine's type registry.
#include "GameRegistration.h"

#include "core/AudioManager.h"
#include "core/GameEvents.h"
#include "course/Gates.h"
#include "course/GateAmounts.h"
#include "course/QuestionBank.h"
#include "course/QuestionGates.h"
#include "course/Block.h"
#include "course/SelectSubject.h"
#include "player/CareerProgress.h"
#include "player/SteeringControllers.h"
#include "hazards/Bridge.h"
#include "hazards/Obstacles.h"
#include "hazards/Swimmer.h"
#include "player/CameraControll.h"
#include "core/GameManager.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/TypeRegistry.h"
#include "player/PlayerController.h"
#include "player/PlayerMovement.h"
#include "ui/BestPrizes.h"
#include "ui/GemsCollectionControll.h"
#include "ui/NextLevelButton.h"
#include "ui/OfflineReward.h"
#include "ui/RunScoreLabel.h"
#include "ui/EndScreenCheer.h"
#include "ui/ScoreMeter.h"
#include "ui/ShopMenu.h"
#include "ui/UiManager.h"

namespace game {

// Fills the process-wide type registry in one pass: the first call adds the engine's own types and
// then pairs each game component class with a text name, and later calls return at once. The names
// are literals, separate from the C++ identifiers, so renaming a class leaves its registered name
// as it was until the string is changed too.
void registerTypes() {
  static bool done = false;
  if (done) return;
  // Set before the work, not after it, so a call that came back in here during registration would
  // return instead of adding the types twice.
  done = true;
  eng::registerEngineTypes();
  // Must stay a reference: with plain auto the adds below would go to a local copy, if the
  // registry can be copied at all, and be lost on return.
  auto& r = eng::TypeRegistry::global();
  r.add<GameManager>("GameManager");
  r.add<ChangeEnvironment>("ChangeEnvironment");
  r.add<AudioManager>("AudioManager");
  r.add<TimeToLive>("TimeToLive");
  r.add<PlayerController>("PlayerController");
  r.add<PlayerMovement>("PlayerMovement");
  r.add<PathFollower>("PathFollower");
  r.add<UiManager>("UiManager");
  r.add<SafeArea>("SafeArea");
  r.add<GemsCollectionControll>("GemsCollectionControll");
  r.add<GemsMove>("GemsMove");
  r.add<NextLevelButton>("NextLevelButton");
  r.add<ShopMenu>("ShopMenu");
  // The autopilot compares the component names in control bindings with this same spelling, as it
  // does for "GameManager", "OfflineReward" and "NextLevelButton", so a change of name has to be
  // made there as well.
  r.add<BestPrizes>("BestPrizes");
  r.add<OpenChest>("OpenChest");
  r.add<OfflineReward>("OfflineReward");
  r.add<RunScoreLabel>("RunScoreLabel");
  r.add<ScoreMeter>("ScoreMeter");
  r.add<CountUp>("CountUp");
  r.add<RunStars>("RunStars");
  r.add<GemBalance>("GemBalance");
  r.add<OnOffLabel>("OnOffLabel");
  r.add<GameEvents>("GameEvents");
  r.add<StampActivation>("StampActivation");
  r.add<GameComplete>("GameComplete");
  r.add<HideQuestionPanel>("HideQuestionPanel");
  r.add<CameraControll>("CameraControll");
  r.add<Gates>("Gates");
  r.add<AccessoriesItem>("AccessoriesItem");
  r.add<Gems>("Gems");
  r.add<QuestionGates>("QuestionGates");
  r.add<QuestionBank>("QuestionBank");
  r.add<GateAmounts>("GateAmounts");
  r.add<SelectSubject>("SelectSubject");
  r.add<Block>("Block");
  r.add<CareerProgress>("CareerProgress");
  r.add<Player>("Player");
  r.add<Rotate>("Rotate");
  r.add<DragInX>("DragInX");
  r.add<DragMovement>("DragMovement");
  r.add<DragObject>("DragObject");
  r.add<Obstacles>("Obstacles");
  r.add<CageUpper>("CageUpper");
  r.add<Extras>("Extras");
  r.add<Destroyer>("Destroyer");
  r.add<Granny>("Granny");
  r.add<Ground>("Ground");
  r.add<Bridge>("Bridge");
  r.add<Swimmer>("Swimmer");
  r.add<BodyExplosion>("BodyExplosion");
  r.add<SharkAttack>("SharkAttack");
}

}  // namespace game
