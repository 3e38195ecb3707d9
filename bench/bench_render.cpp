// The renderer on the software rasteriser (SDL offscreen driver, Mesa llvmpipe): cold start to the first
// frame shown, and the cost of a frame at 720 x 1560 of a scene of ~300 meshes with a HUD.
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "platform/backend/desktop/DesktopWindow.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/render/Renderer.h"
#include "platform/render/SceneReader.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "platform/view/Camera.h"
#include "platform/view/Material.h"
#include "platform/view/ViewSystem.h"

namespace {

using namespace eng;
constexpr int kW = 720, kH = 1560;

std::unique_ptr<Engine> makeEngine() {
  registerEngineTypes();
  EngineConfig c;
  c.screenWidth = kW;
  c.screenHeight = kH;
  c.memoryStore = true;
  return std::make_unique<Engine>(c);
}

SceneObject& uiElement(Scene& s, SceneObject* parent, const char* name, Vec2 aMin, Vec2 aMax, Vec2 oMin, Vec2 oMax) {
  SceneObject& o = s.create(name, parent);
  auto& r = o.add<UiRect>();
  r.setAnchors(aMin, aMax);
  r.setOffsets(oMin, oMax);
  return o;
}

// A course-like scene: a long ground, ~300 props of every shape (a tenth of them glass), labels over the
// gates, fog, and a HUD of bars, labels and buttons.
void buildScene(Engine& e) {
  Scene& s = e.scene();
  SceneObject& cam = s.create("Camera");
  cam.setTag("MainCamera");
  cam.placement().setLocalPosition({0, 6, -8});
  cam.placement().setLocalEulerDeg({25, 0, 0});
  cam.add<Camera>().background = {0.55f, 0.75f, 0.95f, 1};
  FogSettings& fog = ViewSystem::of(e).fog;
  fog.enabled = true;
  fog.color = {0.55f, 0.75f, 0.95f, 1};
  fog.start = 20;
  fog.end = 90;
  SceneObject& ground = s.create("Ground");
  ground.placement().setLocalScale({6, 0.2f, 200});
  ground.placement().setLocalPosition({0, -0.1f, 90});
  ground.add<MeshRenderer>().material().color = {0.45f, 0.75f, 0.4f, 1};
  const MeshKind kinds[] = {MeshKind::Box, MeshKind::RoundedBox, MeshKind::Sphere, MeshKind::Capsule, MeshKind::Cylinder, MeshKind::Plane};
  for (int i = 0; i < 300; ++i) {
    SceneObject& o = s.create("Prop");
    o.placement().setLocalPosition({float(i % 5) * 1.2f - 2.4f, 0.5f, 2.f + float(i / 5) * 2.f});
    o.placement().setLocalEulerDeg({0, float(i * 17 % 360), 0});
    auto& mr = o.add<MeshRenderer>();
    mr.mesh = kinds[i % 6];
    mr.material().color = {0.3f + 0.1f * float(i % 7), 0.5f, 0.9f - 0.1f * float(i % 5), i % 10 == 0 ? 0.5f : 1.f};
    mr.material().transparent = i % 10 == 0;
  }
  for (int i = 0; i < 20; ++i) {
    SceneObject& o = s.create("Label");
    o.placement().setLocalPosition({0, 2.5f, 5.f + float(i) * 6.f});
    auto& t = o.add<WorldText>();
    t.text = "Gate +" + std::to_string(i * 5);
    t.size = 0.6f;
  }
  SceneObject& hud = uiElement(s, nullptr, "Hud", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  SceneObject& bar = uiElement(s, &hud, "Bar", {0.1f, 0.92f}, {0.9f, 0.96f}, {0, 0}, {0, 0});
  bar.add<UiImage>().color = {0, 0, 0, 0.4f};
  SceneObject& red = uiElement(s, &bar, "Red", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  red.add<FillImage>().setFill(0.6f);
  SceneObject& pct = uiElement(s, &bar, "Pct", {0, 0}, {1, 1}, {0, 0}, {0, 0});
  pct.add<UiText>().setText("60 %");
  SceneObject& rich = uiElement(s, &hud, "Level", {0.05f, 0.85f}, {0.95f, 0.9f}, {0, 0}, {0, 0});
  rich.add<RichText>().setText("Level <b>12</b> <color=#ffd040>1234</color> gems");
  for (int i = 0; i < 10; ++i) {
    SceneObject& gem = uiElement(s, &hud, "Gem", {0.1f + 0.08f * float(i), 0.8f}, {0.1f + 0.08f * float(i), 0.8f}, {-20, -20}, {20, 20});
    auto& img = gem.add<UiImage>();
    img.sprite = "disc";
    img.color = {0.3f, 0.9f, 1, 1};
  }
  for (int i = 0; i < 3; ++i) {
    SceneObject& b = uiElement(s, &hud, "Button", {0.5f, 0.1f + 0.08f * float(i)}, {0.5f, 0.1f + 0.08f * float(i)}, {-150, -40}, {150, 40});
    auto& img = b.add<UiImage>();
    img.sprite = "rounded";
    img.color = {0.2f, 0.6f, 1, 1};
    b.add<Button>();
    SceneObject& label = uiElement(s, &b, "Label", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    label.add<UiText>().setText(i == 0 ? "PLAY" : i == 1 ? "SHOP" : "SETTINGS");
  }
  SceneObject& slider = uiElement(s, &hud, "Progress", {0.1f, 0.75f}, {0.9f, 0.75f}, {0, -8}, {0, 8});
  slider.add<Slider>().setValue(0.3f);
  SceneObject& toggle = uiElement(s, &hud, "Music", {0.85f, 0.05f}, {0.85f, 0.05f}, {-50, -25}, {50, 25});
  toggle.add<Toggle>().setIsOn(true);
}

// The renderer as the game ships it: the baked distance font and the icons.
RendererConfig shippedConfig() {
  RendererConfig rc;
  rc.distanceAtlas = std::string(GAME_ASSET_DIR) + "/fonts/ui-font.png";
  rc.iconDir = std::string(GAME_ASSET_DIR) + "/icons";
  return rc;
}

WindowConfig offscreenWindow(int w, int h) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowConfig wc;
  wc.hidden = true;
  wc.vsync = false;
  wc.width = w;
  wc.height = h;
  return wc;
}

// From nothing to the first frame shown: SDL video, window, GL ES context, renderer (shaders, font atlas),
// the scene, one engine frame, drawing, present, and the rasteriser finishing it.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
  static double first = -1;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::string error;
    auto window = DesktopWindow::open(offscreenWindow(kW, kH), error);
    if (!window) {
      state.SkipWithError(error.c_str());
      return;
    }
    auto renderer = Renderer::create(shippedConfig(), error);
    auto engine = makeEngine();
    buildScene(*engine);
    engine->runFrame(1.0 / 60);
    SceneReader reader;
    SceneFrame frame;
    reader.read(*engine, frame, renderer->ui());
    renderer->render(frame, window->target());
    window->present();
    glFinish();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (first < 0) first = ms;
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["first_in_process_ms"] = first;
}
BENCHMARK(BM_ColdStartToFirstFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

struct FrameRig {
  std::unique_ptr<DesktopWindow> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<Engine> engine;
  OffscreenTarget target;
  SceneReader reader;
  SceneFrame frame;
  std::string error;
  bool ok = false;
  FrameRig() {
    window = DesktopWindow::open(offscreenWindow(64, 64), error);
    if (!window) return;
    renderer = Renderer::create(shippedConfig(), error);
    if (!renderer || !target.create(kW, kH, error)) return;
    engine = makeEngine();
    buildScene(*engine);
    engine->runFrame(1.0 / 60);
    ok = true;
  }
  FrameStats frameOnce(bool finish) {
    reader.read(*engine, frame, renderer->ui());
    FrameStats s = renderer->render(frame, target.target());
    if (finish) glFinish();
    return s;
  }
};

// The CPU side of a frame: reading the scene, building instances, text and UI vertices, issuing the draws.
// The rasteriser may still be working when this returns.
void BM_FrameSubmit(benchmark::State& state) {
  FrameRig rig;
  if (!rig.ok) return state.SkipWithError(rig.error.c_str());
  FrameStats s;
  for (int i = 0; i < 5; ++i) s = rig.frameOnce(true);
  for (auto _ : state) {
    s = rig.frameOnce(false);
    glFlush();
  }
  glFinish();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["instances"] = s.instances;
  state.counters["triangles"] = s.triangles;
}
BENCHMARK(BM_FrameSubmit)->Unit(benchmark::kMillisecond);

// Our own share of the frame: walking the scene into a frame (no GL).
void BM_SceneRead(benchmark::State& state) {
  FrameRig rig;
  if (!rig.ok) return state.SkipWithError(rig.error.c_str());
  for (auto _ : state) {
    rig.reader.read(*rig.engine, rig.frame, rig.renderer->ui());
    rig.renderer->ui().clear();
  }
  state.counters["meshes"] = double(rig.frame.meshes.size());
}
BENCHMARK(BM_SceneRead)->Unit(benchmark::kMicrosecond);

// The whole frame on the software rasteriser, until the pixels are done.
void BM_FrameFinished(benchmark::State& state) {
  FrameRig rig;
  if (!rig.ok) return state.SkipWithError(rig.error.c_str());
  for (int i = 0; i < 5; ++i) rig.frameOnce(true);
  for (auto _ : state) rig.frameOnce(true);
}
BENCHMARK(BM_FrameFinished)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
