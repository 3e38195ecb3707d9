// Frames of small scenes drawn offscreen: what shows, how it moves, transparency order, fog, batching.
#include <cmath>

#include "GlTest.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/render/SceneReader.h"
#include "platform/scene/Scene.h"
#include "platform/view/Camera.h"
#include "platform/view/Material.h"

using namespace eng;
using namespace eng::test;

namespace {

// The screen is given the same 120 x 200 size as the shared target, so the scene is laid out for
// the picture it is drawn into.
EngineConfig smallScreen() {
  EngineConfig c;
  c.screenWidth = kWidth;
  c.screenHeight = kHeight;
  c.memoryStore = true;
  return c;
}

// A camera at the origin looking along +Z, a white light shining straight along +Z and no ambient light,
// so a face towards the camera shows its colour exactly.
SceneFrame straightOn() {
  SceneFrame f;
  // The cast keeps the aspect at 120 / 200 = 0.6; a division of whole numbers would give 0.
  f.camera = cameraView(Vec3(0.f), kQuatIdentity, 60.f, float(kWidth) / kHeight, 0.1f, 100.f);
  f.camera.background = {0, 0, 0, 1};
  f.light.direction = {0, 0, 1};
  f.light.color = {1, 1, 1, 1};
  f.light.ambient = {0, 0, 0, 1};
  return f;
}

// The scale acts before the translation, so the size never shifts the centre. A depth of 1 centred
// at z 10.5 puts the face towards the camera at z 10.
MeshItem boxAt(Vec3 centre, Vec3 size, Color color) {
  MeshItem m;
  m.model = glm::scale(glm::translate(Mat4(1.f), centre), size);
  m.color = color;
  return m;
}

}  // namespace

TEST(SceneRender, ShowsTheSceneThroughItsCameraAndFollowsIt) {
  // Declares gl for the lines below, or skips. The skip returns from the enclosing function, so
  // this has to stand in the test body itself.
  REQUIRE_GL();
  registerEngineTypes();
  Engine engine(smallScreen());
  Scene& scene = engine.scene();
  SceneObject& camObj = scene.create("Camera");
  camObj.setTag("MainCamera");
  camObj.placement().setLocalPosition({0, 1, -6});
  camObj.add<Camera>().background = {0, 0, 0, 1};
  std::vector<SceneObject*> things;
  for (int i = 0; i < 3; ++i) {
    SceneObject& o = scene.create("Thing" + std::to_string(i));
    o.placement().setLocalPosition({float(i) - 1.f, 1.f, 0.f});
    auto& mr = o.add<MeshRenderer>();
    mr.mesh = i == 0 ? MeshKind::Sphere : i == 1 ? MeshKind::Capsule : MeshKind::RoundedBox;
    mr.material().color = {0.9f, 0.4f, 0.2f, 1.f};
    things.push_back(&o);
  }
  SceneReader reader;
  SceneFrame frame;
  // Reads the scene anew on each call, so any change made between two calls shows in the second
  // picture.
  auto draw = [&] {
    reader.read(engine, frame, gl.renderer->ui());
    return gl.draw(frame);
  };
  // This picture holds the three meshes on a black background; the copy below it is wiped to stand
  // for a frame with nothing in it.
  Image black = draw();
  Image empty(black);
  std::fill(empty.rgba.begin(), empty.rgba.end(), 0);
  // Opaque black. differingPixels compares red, green and blue only, so the alpha has no say in
  // the counts.
  for (size_t i = 3; i < empty.rgba.size(); i += 4) empty.rgba[i] = 255;
  const int area = kWidth * kHeight;
  EXPECT_GT(differingPixels(black, empty), area / 20) << "the meshes should cover part of the frame";

  // One unit sideways is the spacing of the things, so each is seen about where its neighbour was.
  camObj.placement().setLocalPosition({1.f, 1.f, -6.f});
  Image moved = draw();
  EXPECT_GT(differingPixels(black, moved), area / 50) << "moving the camera should move the picture";

  // Inactive objects and disabled renderers draw nothing.
  things[0]->setActive(false);
  // The middle thing stays active and only its renderer is switched off, so both ways of hiding a
  // mesh are covered before the frame must come out empty.
  things[1]->get<MeshRenderer>()->setEnabled(false);
  things[2]->setActive(false);
  EXPECT_EQ(differingPixels(draw(), empty), 0);
}

TEST(SceneRender, BlendsTransparentMeshesBackToFrontWhateverTheOrderGiven) {
  REQUIRE_GL();
  // The boxes span z 3 to 4 and 6 to 7 and both cover the middle pixel. Each must add just one
  // layer there: a far side blended as well would change the expected mix.
  MeshItem nearRed = boxAt({0, 0, 3.5f}, {4, 4, 1}, {1, 0, 0, 0.5f});
  MeshItem farBlue = boxAt({0, 0, 6.5f}, {8, 8, 1}, {0, 0, 1, 0.5f});
  for (bool nearFirst : {true, false}) {
    SceneFrame f = straightOn();
    f.meshes = nearFirst ? std::vector<MeshItem>{nearRed, farBlue} : std::vector<MeshItem>{farBlue, nearRed};
    Image img = gl.draw(f);
    // Blue over black, then red over that: (0.5, 0, 0.25). The wrong order would give (0.25, 0, 0.5).
    EXPECT_TRUE(near(pixelAt(img, kWidth / 2, kHeight / 2), Vec4(127.5f, 0, 63.75f, 255), 3.f))
        << "near first: " << nearFirst << " got " << glm::to_string(pixelAt(img, kWidth / 2, kHeight / 2));
  }
}

TEST(SceneRender, FogMixesByDistanceAsTheFogSettingsSay) {
  REQUIRE_GL();
  struct Row {
    const char* name;
    bool enabled;
    FogMode mode;
    float start, end, density;
    Vec4 want;  // at the face 10 units ahead: red, blue fog
  };
  // Densities chosen to leave half the colour at distance 10: exp(-(ln2 / 10) * 10) = 0.5, and
  // squared, exp(-(sqrt(ln2) / 10 * 10)^2) = 0.5. The linear row gets there by (20 - 10) / (20 -
  // 0).
  const float ln2 = std::log(2.f);
  const Row rows[] = {
      {"off", false, FogMode::Linear, 0, 20, 0, {255, 0, 0, 255}},
      {"linear, half way", true, FogMode::Linear, 0, 20, 0, {127.5f, 0, 127.5f, 255}},
      {"linear, not reached", true, FogMode::Linear, 15, 40, 0, {255, 0, 0, 255}},
      {"linear, past the end", true, FogMode::Linear, 2, 6, 0, {0, 0, 255, 255}},
      {"exponential", true, FogMode::Exponential, 0, 0, ln2 / 10, {127.5f, 0, 127.5f, 255}},
      {"exponential squared", true, FogMode::ExponentialSquared, 0, 0, std::sqrt(ln2) / 10, {127.5f, 0, 127.5f, 255}},
  };
  for (const Row& r : rows) {
    SceneFrame f = straightOn();
    f.meshes = {boxAt({0, 0, 10.5f}, {4, 4, 1}, {1, 0, 0, 1})};
    f.fog.enabled = r.enabled;
    f.fog.mode = r.mode;
    f.fog.color = {0, 0, 1, 1};
    f.fog.start = r.start;
    f.fog.end = r.end;
    f.fog.density = r.density;
    Image img = gl.draw(f);
    // The middle pixel looks almost straight ahead, where the distance to the face and its depth
    // are both about 10.
    Vec4 px = pixelAt(img, kWidth / 2, kHeight / 2);
    EXPECT_TRUE(near(px, r.want, 3.f)) << r.name << ": got " << glm::to_string(px);
    // The fogged colour agrees with the scene's own visibility rule.
    float vis = f.fog.visibility(10.f);
    // Red comes from the box alone, as the fog is blue, so the red level is 255 times the
    // visibility. The "off" row needs visibility to give 1 when the fog is disabled, whatever its
    // range.
    EXPECT_NEAR(px.r, 255.f * vis, 3.f) << r.name;
  }
}

TEST(SceneRender, DrawsEachShapeInOneCallAndTheOverlayInOne) {
  REQUIRE_GL();
  SceneFrame f = straightOn();
  for (int i = 0; i < 300; ++i) {
    // Three layers of 10 by 10 at z 20, 21 and 22. For i = 234 the place is x 4 - 5 = -1, y 3 - 5
    // = -2, z 22.
    MeshItem m = boxAt({float(i % 10) - 5.f, float(i / 10 % 10) - 5.f, 20.f + float(i / 100)}, Vec3(0.4f), {0.5f, 0.8f, 0.3f, 1});
    // Neighbours in the list never share a shape, so one call per shape is reached only if the
    // renderer gathers them itself.
    m.shape = i % 3 == 0 ? Shape::Sphere : i % 3 == 1 ? Shape::Box : Shape::Capsule;
    f.meshes.push_back(m);
  }
  UiBatch& ui = gl.renderer->ui();
  for (int i = 0; i < 40; ++i) ui.rect({float(i), float(i), 10, 10}, {1, 1, 1, 0.5f});
  ui.text({0, 0, float(kWidth), 40}, "Score 91 %", {1, 1, 1, 1}, TextStyle{});
  FrameStats stats;
  gl.draw(f, &stats);
  // Meshes only: the 40 rectangles and the text of the overlay are not counted as instances.
  EXPECT_EQ(stats.instances, 300);
  EXPECT_EQ(stats.drawCalls, 4);  // boxes, spheres, capsules, the whole overlay
}

TEST(SceneRender, ParticleBurstShowsThroughGlassThenDiesOut) {
  REQUIRE_GL();
  SceneFrame f = straightOn();
  f.meshes = {boxAt({0, 0, 3}, {6, 6, 0.1f}, {0.3f, 0.6f, 1.f, 0.3f})};  // a pane between the camera and the burst
  ParticleSystem& p = gl.renderer->particles();
  // The particles belong to the renderer all tests share; any left from elsewhere would spoil the
  // picture taken before the burst.
  p.clear();
  Image before = gl.draw(f);
  BurstSettings b;
  b.position = {0, 0, 5};
  b.count = 30;
  b.size = 0.6f;
  b.lifetime = 0.5f;
  p.burst(b);
  p.update(0.05f);
  EXPECT_EQ(p.alive(), 30u);
  EXPECT_GT(differingPixels(gl.draw(f), before), 50);
  // Another 20 * 0.05 = 1 s, twice the longest life, so every particle is gone and the picture
  // must match the first one exactly.
  for (int i = 0; i < 20; ++i) p.update(0.05f);
  EXPECT_EQ(p.alive(), 0u);
  EXPECT_EQ(differingPixels(gl.draw(f), before), 0);
}

TEST(SceneRender, SurfacesAreWorkedOutFromTheWorldPositionAndWaterMoves) {
  REQUIRE_GL();
  // Builds the same box each time, so two pictures can differ only through the pattern or the
  // time.
  auto frameWith = [](uint8_t pattern, float time) {
    SceneFrame f = straightOn();
    MeshItem m = boxAt({0, 0, 5}, {6, 6, 0.1f}, {0.3f, 0.6f, 0.9f, 1.f});
    m.pattern = pattern;
    f.meshes = {m};
    f.time = time;
    return f;
  };
  const Image plain = gl.draw(frameWith(0, 0.f));
  EXPECT_EQ(differingPixels(gl.draw(frameWith(0, 1.3f)), plain), 0) << "a plain surface does not move";
  // The road's marks are drawn on its top only: this face towards the camera stays plain.
  EXPECT_EQ(differingPixels(gl.draw(frameWith(uint8_t(SurfacePattern::Road), 0.f)), plain), 0);
  const Image checker = gl.draw(frameWith(uint8_t(SurfacePattern::Checker), 0.f));
  EXPECT_GT(differingPixels(checker, plain), kWidth * kHeight / 10) << "dark squares over the colour";
  const Image water = gl.draw(frameWith(uint8_t(SurfacePattern::Water), 0.f));
  EXPECT_GT(differingPixels(water, plain), 100);
  EXPECT_GT(differingPixels(gl.draw(frameWith(uint8_t(SurfacePattern::Water), 1.3f)), water), 100) << "water moves with time";
}
