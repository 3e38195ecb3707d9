// Tweens configured in the scene on an object: each record makes one tween when the set is created,
// playing unless autoPlay is off, kept after completion so it can be played or restarted by identifier.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/RecyclingHeap.h"
#include "platform/scene/Component.h"
#include "platform/scene/TypeRegistry.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tween.h"

namespace eng {

// File names: "move" (world position), "localMove", "rotate" (local Euler degrees), "worldRotate",
// "scale" (local), "fade" (alpha), "path" (world points).
enum class TweenKind : uint8_t { Move, LocalMove, Rotate, WorldRotate, Scale, Fade, Path };
const std::vector<std::string>& enumNames(TweenKind*);

struct TweenRecord {
  std::string id;
  TweenKind kind = TweenKind::Move;
  Ref<SceneObject> target;   // unset: the set's own object
  Vec3 to{0.f};              // end (or offset when relative) of the placement kinds
  float alpha = 0.f;         // end of a fade
  std::vector<Vec3> points;  // path
  float duration = 1.f;
  float delay = 0.f;
  Ease ease = kDefaultEase;
  int32_t loops = 1;  // cycles in all, -1 forever
  LoopType loopType = LoopType::Restart;
  bool relative = false;
  bool autoPlay = true;
  static void describe(RecordBuilder<TweenRecord>& r);
};

class SceneTweenSet : public Component {
 public:
  std::vector<TweenRecord> tweens;

  static void describe(TypeBuilder<SceneTweenSet>& t);
  void onCreate() override;
  void onDestroy() override;

  // Operations "Play", "Pause", "Restart" (identifier), "RestartAll", "Kill".
  void play();
  void pause();
  void restart(const std::string& id);
  void restartAll();
  void kill();

  // The tween made for record i (inert when it could not be made or has been killed).
  Tween tween(size_t i) const { return i < made_.size() ? made_[i] : Tween(); }

 private:
  PooledVector<Tween> made_;  // pooled: sets are made by activations in play too
};

}  // namespace eng
