/*
 * Gives the reward flight its callback before activating it, because a flight without images pays
 * and calls whenPaid during the activation itself.
 */
#include "ui/NextLevelButton.h"

#include "core/GameManager.h"
#include "platform/scene/SceneObject.h"
#include "ui/GemsCollectionControll.h"

using namespace eng;

void NextLevelButton::describe(TypeBuilder<NextLevelButton>& t) {
  t.setting("rewardFlight", &NextLevelButton::rewardFlight).setting("nextScreen", &NextLevelButton::nextScreen);
  t.op("Press", &NextLevelButton::Press);
}

void NextLevelButton::Press() {
  if (pressed) return;  // one flight, one move on
  pressed = true;
  // The callback holds its own reference to the screen and so does not depend on this button still
  // existing when the flight ends.
  Ref<SceneObject> screen = nextScreen;
  auto moveOn = [screen] {
    if (SceneObject* next = screen.get()) next->setActive(true);
    else if (GameManager* gm = GameManager::Instance.get()) gm->Next();
  };
  GemsCollectionControll* flight = rewardFlight.get();
  if (!flight) {
    moveOn();
    return;
  }
  flight->whenPaid = moveOn;
  flight->object().setActive(true);
}
