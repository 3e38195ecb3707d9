// What the renderer draws in one frame, gathered from the scene: camera, light, fog, meshes and world texts.
#pragma once
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/render/FontAtlas.h"
#include "platform/render/Particles.h"
#include "platform/render/Primitives.h"
#include "platform/render/TextLayout.h"
#include "platform/view/ViewSystem.h"

namespace eng {

struct CameraView {
  Mat4 view{1.f};
  Mat4 projection{1.f};
  Vec3 position{0.f};
  Color background{0.55f, 0.75f, 0.95f, 1.f};
  Color skyTop{0.f, 0.f, 0.f, 0.f};  // transparent: a plain background
};

// The scene's axes are x right, y up, z forward; a camera looks along its own +Z. The same matrices as the
// scene's Camera component makes, for drawing without a scene.
CameraView cameraView(const Vec3& position, const Quat& rotation, float fovYDeg, float aspect, float nearClip, float farClip);

struct LightSettings {
  Vec3 direction = glm::normalize(Vec3(-0.35f, -1.f, 0.45f));  // the way the light travels
  Color color{1.f, 0.98f, 0.94f, 1.f};
  Color ambient{0.42f, 0.45f, 0.5f, 1.f};
};

struct MeshItem {
  Shape shape = Shape::Box;
  float roundness = 0.1f;
  Mat4 model{1.f};
  Color color{1.f};
  bool transparent = false;  // drawn blended, back to front, even at alpha 1
  uint8_t pattern = 0;       // a SurfacePattern drawn over the colour (0: none)
};

// Text in the object's XY plane, readable from its -Z side (a camera looking along +Z sees it the right way).
struct WorldTextItem {
  std::string_view text;  // must outlive the render call
  Mat4 model{1.f};
  float size = 1.f;   // world units
  float width = 0.f;  // wrap width in world units; 0: one line per line break
  Color color{1.f};
  TextAlign align = TextAlign::Center;
  FontFace face = FontFace::Regular;
  Color outline{0.f, 0.f, 0.f, 0.f};  // drawn round the letters (distance atlas only)
  float fitWidth = 0.f;  // when > 0, a line wider than this is drawn smaller to fit
};

struct SceneFrame {
  CameraView camera;
  LightSettings light;
  FogSettings fog;  // the scene's: linear, exponential or squared, by distance from the eye
  std::vector<MeshItem> meshes;
  std::vector<WorldTextItem> texts;
  std::vector<BurstSettings> bursts;  // started by this frame's render
  float time = 0.f;  // game seconds, for surfaces that move (water)
  void clearItems() {
    meshes.clear();
    texts.clear();
    bursts.clear();
  }
};

struct FrameStats {
  int drawCalls = 0;
  int instances = 0;
  int triangles = 0;
};

}  // namespace eng
