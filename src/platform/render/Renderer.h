// The GL ES 3 renderer: lit instanced meshes, a sorted transparent pass, linear fog, world text, particle
// bursts, and the UI overlay on top. Needs a current GL ES 3 context; never seen by game code.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/render/FontAtlas.h"
#include "platform/render/GlProgram.h"
#include "platform/render/MeshCache.h"
#include "platform/render/Particles.h"
#include "platform/render/RenderFrame.h"
#include "platform/render/RenderTarget.h"
#include "platform/render/UiBatch.h"

namespace eng {

class DiagLog;

struct RendererConfig {
  std::string regularFont = FontAtlas::kDefaultRegular;
  std::string boldFont = FontAtlas::kDefaultBold;
  float fontBakePx = 40.f;
  // A distance atlas made by tools/fontbake (the PNG; its metrics JSON beside it). Used instead of the two
  // fonts above when set and readable.
  std::string distanceAtlas;
  // A folder of icon PNGs (tools/icongen) added to the atlas; UI images name them as their sprite.
  std::string iconDir;
};

// A world label as drawn: the box of its letters on the screen, in the target's layout pixels (origin
// bottom-left), with the alpha it was drawn at. For review checks of what overlaps what.
struct DrawnWorldText {
  std::string text;
  Rect ink;
  float alpha = 1.f;
};

class Renderer {
 public:
  // When set, render() lists every world label it draws here (cleared at each render).
  std::vector<DrawnWorldText>* drawnWorldTexts = nullptr;

  // Null with a message when the GL side cannot be set up. A font that cannot be read is not fatal:
  // it is logged (when a log is given) and text in it draws nothing.
  static std::unique_ptr<Renderer> create(const RendererConfig& config, std::string& error, DiagLog* log = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  const FontAtlas& fonts() const { return atlas_; }
  // The overlay of the coming frame, in the target's pixels; drawn and emptied by render().
  UiBatch& ui() { return ui_; }
  ParticleSystem& particles() { return particles_; }
  const MeshCache& meshes() const { return meshes_; }

  FrameStats render(const SceneFrame& scene, const RenderTarget& target);

 private:
  Renderer();
  bool init(const RendererConfig& config, std::string& error, DiagLog* log);
  void prepare(const SceneFrame& scene);
  void noteWorldText(const SceneFrame& scene, const WorldTextItem& t);
  void drawMeshRun(size_t first, size_t count, uint32_t key, FrameStats& stats);
  void beginTarget(const SceneFrame& scene, const RenderTarget& target);
  void drawSky(const SceneFrame& scene, const RenderTarget& target, FrameStats& stats);
  void sceneUniforms(const SceneFrame& scene);
  void useProgram(const GlProgram& p);
  void drawRuns(FrameStats& stats);
  void drawOverlays(const RenderTarget& target, FrameStats& stats);

  struct Instance {
    float model[16];
    float normal[9];
    float color[4];
  };
  struct Opaque {
    uint64_t key;  // mesh key, surface pattern, mirrored flag
    uint32_t index;
  };
  struct Blended {
    float distance2;
    bool text;
    uint32_t index;
  };
  struct DrawRun {
    bool text;
    uint32_t key;       // mesh key (meshes)
    bool mirrored;
    uint32_t first, count;  // instances (meshes) or sprite vertices (texts)
    uint8_t pattern = 0;    // the run's surface (meshes)
  };

  FontAtlas atlas_;
  UiBatch ui_;
  ParticleSystem particles_;
  MeshCache meshes_;
  TextLayout textLayout_;
  Vec2 layoutSize_{0.f};  // the target's layout pixels, for drawnWorldTexts
  GlProgram meshProgram_, surfaceProgram_, spriteProgram_, uiProgram_;
  unsigned atlasTexture_ = 0;
  unsigned currentProgram_ = 0;  // the program the frame's draws last bound
  unsigned instanceBuffer_ = 0, spriteVao_ = 0, spriteBuffer_ = 0, uiVao_ = 0, uiBuffer_ = 0;
  struct MeshUniforms {
    int viewProjection, eye, lightDirection, lightColor, ambient, fogColor, fog, fogMode, time, pattern;
  };
  MeshUniforms meshU_{}, surfaceU_{};
  struct {
    int viewProjection, eye, fogColor, fog, fogMode, atlas, distance;
  } spriteU_{};
  struct {
    int screen, atlas, distance;
  } uiU_{};

  // Reused every frame so drawing does not allocate once warm.
  std::vector<Opaque> opaque_;
  std::vector<Blended> blended_;
  std::vector<Instance> instances_;
  std::vector<SpriteVertex> sprites_;
  std::vector<GlyphQuad> glyphs_;
  std::vector<DrawRun> runs_;
  size_t opaqueRuns_ = 0, particleFirst_ = 0;
};

}  // namespace eng
