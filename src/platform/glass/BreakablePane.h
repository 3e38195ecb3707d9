// A glass pane that shatters once into triangular splinters: each takes the given material, falls as a
// rigid body, fades out and is removed after a few seconds. The pane's own renderer and collider go off.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/glass/Fracture.h"
#include "platform/scene/Component.h"

namespace eng {

template <class T>
class TypeBuilder;
class Material;
class MeshRenderer;

class BreakablePane : public Component {
 public:
  // Pane-local units, so a unit box mesh scaled by the object is matched by the defaults.
  Vec2 size{1.f, 1.f};
  float thickness = 1.f;
  Vec2 impactPoint{0.f, 0.f};  // where the cracks start, before a random offset
  float impactJitter = 0.25f;  // the offset's reach, as a fraction of the half size
  int32_t cracks = 6;          // radial cracks besides those towards the corners
  int32_t rings = 1;
  float lifetime = 3.f;        // seconds until a splinter is removed
  float fadeTime = 1.f;        // the last seconds of its life, fading out
  float splinterMass = 0.05f;
  float burstSpeed = 1.5f;     // how fast splinters leave the pane (world units per second)

  static void describe(TypeBuilder<BreakablePane>& t);

  // Makes sure splinters wait in the pool for this pane (and one more breaking while these fall).
  void onCreate() override;
  // Shatters the pane. A null material keeps the pane's own. Returns the splinters; once broken, nothing.
  // The splinters come from the scene's splinter pool and go back to it at the end of their life.
  const std::vector<Ref<SceneObject>>& breakPane(Material* material);
  bool broken() const { return broken_; }

 private:
  void Break(Material* material) { breakPane(material); }
  bool broken_ = false;
  std::vector<Shard> shards_;  // kept, so a shatter allocates nothing
  std::vector<Ref<SceneObject>> splinters_;
};

// One splinter's remaining life: fades its renderer in the last seconds (removal is scheduled at birth).
class GlassSplinter : public Component {
 public:
  float lifetime = 3.f;
  float fadeTime = 1.f;
  Vec2 corners[3]{};  // the triangle in the splinter's local unit square, for a renderer that draws it

  static void describe(TypeBuilder<GlassSplinter>& t);
  void onFrame(float dt) override;
  float age() const { return age_; }
  // A splinter taken from the pool starts its life again.
  void restart() {
    age_ = 0.f;
    startAlpha_ = -1.f;
  }

 private:
  float age_ = 0.f;
  float startAlpha_ = -1.f;
};

}  // namespace eng
