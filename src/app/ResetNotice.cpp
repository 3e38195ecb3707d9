#include "app/ResetNotice.h"

#include "platform/engine/Engine.h"
#include "platform/scene/Scene.h"
#include "platform/services/PrefStore.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

namespace app {

void showResetNotice(eng::Engine& e) {
  if (!e.prefs().startedAfresh()) return;
  eng::Scene& scene = e.scene();
  eng::SceneObject* canvas = scene.find("Canvas");
  if (!canvas) return;
  // Low on the screen, under the menu's tap prompt; last under the canvas, so it is drawn over the rest. It
  // lets taps through to what lies below.
  eng::SceneObject& card = scene.create("ProfileNotice", canvas);
  auto& box = scene.addComponent<eng::UiRect>(card);
  box.setAnchors({0.5f, 0.075f}, {0.5f, 0.075f});
  box.setOffsets({-330.f, -75.f}, {330.f, 75.f});
  auto& panel = scene.addComponent<eng::UiImage>(card);
  panel.color = {0.106f, 0.122f, 0.231f, 0.92f};
  panel.sprite = "rounded";
  panel.tapTarget = false;
  eng::SceneObject& label = scene.create("Text", &card);
  auto& area = scene.addComponent<eng::UiRect>(label);
  area.setAnchors({0.f, 0.f}, {1.f, 1.f});
  area.setOffsets({28.f, 14.f}, {-28.f, -14.f});
  auto& text = scene.addComponent<eng::UiText>(label);
  text.fontSize = 38.f;
  text.bold = true;
  text.shadow = {0.043f, 0.051f, 0.118f, 0.56f};
  text.setText(kResetNoticeText);
  scene.destroy(card, 8.f);
  e.log().info("profile: the player is told the saved progress could not be read");
}

}  // namespace app
