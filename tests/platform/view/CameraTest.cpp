/*
 * Checks the camera's mapping between world and screen, its agreement with the drawing matrices,
 * and the choice of main camera. Screen points are in pixels with the origin at the bottom left, y
 * upward, and z holding the depth along the camera's forward axis. The expected numbers rest on
 * the fixture's 720 by 1560 screen, whose centre is (360, 780).
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/ui/UiSystem.h"
#include "platform/view/Camera.h"

using namespace eng;

namespace {

struct CameraTest : ::testing::Test {
  void SetUp() override { registerEngineTypes(); }
  Camera& camera(const char* name, Vec3 at = {0, 0, 0}, Vec3 eulerDeg = {0, 0, 0}) {
    SceneObject& o = engine.scene().create(name);
    o.placement().setPosition(at);
    o.placement().setEulerDeg(eulerDeg);
    return o.add<Camera>();
  }
  Engine engine{[] {
    EngineConfig c;
    c.screenWidth = 720;
    c.screenHeight = 1560;
    return c;
  }()};
};

void expectNear(const Vec3& a, const Vec3& b, float eps, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST_F(CameraTest, ScreenPointsArePixelsWithDepthAndInvertExactly) {
  Camera& cam = camera("Cam", {0, 0, 0});
  // Half of 90 degrees has a tangent of 1, so half the screen height, 780 pixels, spans exactly
  // the depth.
  cam.fieldOfView = 90.f;  // the top edge of the view is at y = depth
  expectNear(cam.worldToScreen({0, 0, 10}), {360, 780, 10}, 1e-3f, "straight ahead: screen centre");
  expectNear(cam.worldToScreen({0, 10, 10}), {360, 1560, 10}, 1e-2f, "top edge");
  expectNear(cam.worldToScreen({0, -5, 5}), {360, 0, 5}, 1e-2f, "bottom edge");
  // 2 across at depth 4 is half of 780, so x is 360 + 390 = 750. That is past the 720 edge: points
  // outside the screen are not clamped.
  expectNear(cam.worldToScreen({2, 0, 4}), {360 + 780 * 0.5f, 780, 4}, 1e-2f, "right: same pixels per unit as up");

  // A tilted camera away from the origin: depth is along its own forward axis, and the way back is exact.
  Camera& tilted = camera("Tilted", {1, 6, -8}, {20, 15, 0});
  for (Vec3 p : {Vec3(0, 0, 0), Vec3(1.5f, 0.5f, 3), Vec3(-4, 2, 20), Vec3(0, 6, -7.9f)}) {
    Vec3 s = tilted.worldToScreen(p);
    EXPECT_NEAR(s.z, glm::dot(p - Vec3(1, 6, -8), tilted.placement().forward()), 1e-4f);
    expectNear(tilted.screenToWorld(s), p, 1e-3f, "round trip");
  }
  // A drag: the same depth with the pointer moved gives a point in the same plane.
  Vec3 s = tilted.worldToScreen({0, 0, 0});
  // Keeping s.z is what holds the point in its plane; only x moves, by 100 pixels.
  Vec3 moved = tilted.screenToWorld({s.x + 100, s.y, s.z});
  EXPECT_NEAR(glm::dot(moved - Vec3(0), tilted.placement().forward()), 0.f, 1e-4f);
  // A point in the camera's own plane stays finite.
  Vec3 flat = tilted.worldToScreen(tilted.placement().position() + tilted.placement().right());
  // The depth here is 0, so a plain division by it would not give a finite result.
  EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y));
}

TEST_F(CameraTest, DrawingMatricesAgreeWithScreenPoints) {
  Camera& cam = camera("Cam", {1, 6, -8}, {20, 15, 0});
  Vec3 p{-2, 1, 9};
  Vec4 clip = cam.projectionMatrix() * cam.viewMatrix() * Vec4(p, 1);
  // Dividing by w gives -1..1 across the screen, which the lines below rescale to 0..720 and
  // 0..1560. With this projection w is also the depth, hence the last check.
  Vec2 ndc = Vec2(clip.x, clip.y) / clip.w;
  Vec3 s = cam.worldToScreen(p);
  EXPECT_NEAR((ndc.x + 1) * 0.5f * 720, s.x, 1e-2f);
  EXPECT_NEAR((ndc.y + 1) * 0.5f * 1560, s.y, 1e-2f);
  EXPECT_NEAR(clip.w, s.z, 1e-4f);
}

TEST_F(CameraTest, MainIsTheFirstLiveTaggedOrMarkedCamera) {
  EXPECT_EQ(Camera::main(engine), nullptr);
  Camera& other = camera("Other");
  EXPECT_EQ(Camera::main(engine), nullptr);
  Camera& tagged = camera("Tagged");
  tagged.object().setTag("MainCamera");
  Camera& marked = camera("Marked");
  marked.isMain = true;
  // Both cameras qualify, and the one created first wins; the tag has no priority shown over the
  // flag.
  EXPECT_EQ(Camera::main(engine), &tagged);
  tagged.object().setActive(false);
  EXPECT_EQ(Camera::main(engine), &marked);
  engine.scene().destroy(marked.object());
  // The destroyed camera drops out at once, before another frame has run. The tagged one is still
  // inactive and the first is unmarked, so none is left.
  EXPECT_EQ(Camera::main(engine), nullptr);
  engine.runFrame(0.02);
  other.isMain = true;
  EXPECT_EQ(Camera::main(engine), &other);
}

}  // namespace
