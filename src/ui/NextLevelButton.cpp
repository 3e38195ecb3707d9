#include "ui/NextLevelButton.h"

#include "core/GameManager.h"
#include "ui/GemsCollectionControll.h"

using namespace eng;

void NextLevelButton::describe(TypeBuilder<NextLevelButton>& t) {
  t.setting("rewardFlight", &NextLevelButton::rewardFlight);
  t.op("Press", &NextLevelButton::Press);
}

void NextLevelButton::Press() {
  if (pressed) return;  // one flight, one move on
  pressed = true;
  GemsCollectionControll* flight = rewardFlight.get();
  if (!flight) {
    GameManager::Instance->Next();
    return;
  }
  flight->whenPaid = [] {
    if (GameManager* gm = GameManager::Instance.get()) gm->Next();
  };
  flight->object().setActive(true);
}
