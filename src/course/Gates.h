// Course scoring elements: a good/bad gate pair, a pickup, and a gem.
#pragma once
#include <memory>
#include <string>

#include "platform/scene/Component.h"
#include "platform/scene/ObjectTemplate.h"
#include "platform/scene/TypeRegistry.h"

namespace eng {
class WorldText;
class MeshRenderer;
class Material;
}  // namespace eng

class Gates : public eng::Component {
 public:
  std::string titleGood;
  std::string titleBad;
  // Signed, like BadScore: GateAmounts shows a value above zero with a plus and one below zero
  // with a minus.
  int32_t goodScore = 0;
  int32_t BadScore = 0;
  eng::Ref<eng::WorldText> textTitleBad;
  eng::Ref<eng::WorldText> textTitleGood;
  // Set by the first pass and not cleared by the class, so a pair counts once.
  bool isTriger = false;

  static void describe(eng::TypeBuilder<Gates>& t);
  void onStart() override;
  void PassoutFromGoodGate(bool quality);
};

class AccessoriesItem : public eng::Component {
 public:
  float Score = 0.f;
  // May be unset: the item is then hidden at once instead of fading.
  eng::Ref<eng::MeshRenderer> rendererItem;
  eng::Ref<eng::Material> matTransparent;
  // May be null; then nothing is spawned.
  std::shared_ptr<const eng::ObjectTemplate> effect;
  // An optional extra part that disappears at the pick, before the main renderer has faded.
  eng::Ref<eng::SceneObject> ExtraRender;
  // Read and set in onTriggerEnter; PickItem itself does not look at it.
  bool isPickItem = false;

  static void describe(eng::TypeBuilder<AccessoriesItem>& t);
  void onStart() override { isPickItem = false; }
  void onTriggerEnter(eng::SceneObject& other) override;
  void PickItem();
  void EffectControll();
};

class Gems : public eng::Component {
 public:
  std::shared_ptr<const eng::ObjectTemplate> ExplosionEffect;
  bool isMagnetMoveToPlayer = false;

  static void describe(eng::TypeBuilder<Gems>& t);
  void collectStar();
};
