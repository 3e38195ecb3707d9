/*
 * Checks how anchors, offsets and a pivot become pixel rectangles on a 1000 by 2000 screen, and
 * how those rectangles respond when something they depend on changes. Each edge is expected at the
 * parent's min corner plus anchor times parent size plus offset, with y growing upwards. The tests
 * build nested rects in the fixture's engine and compare them with figures worked out by hand.
 * Later tests move an object through its placement, resize the screen, re-anchor a parent or scale
 * the object, and then read the rects again.
 */
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

using namespace eng;

namespace {

EngineConfig screen(int w, int h) {
  EngineConfig c;
  c.screenWidth = w;
  c.screenHeight = h;
  return c;
}

struct UiRectTest : ::testing::Test {
  void SetUp() override { registerEngineTypes(); }
  UiRect& rectOn(SceneObject& o, Vec2 aMin, Vec2 aMax, Vec2 oMin, Vec2 oMax, Vec2 pivot = Vec2(0.5f)) {
    auto& r = o.add<UiRect>();
    r.setAnchors(aMin, aMax);
    r.setOffsets(oMin, oMax);
    r.setPivot(pivot);
    return r;
  }
  Engine engine{screen(1000, 2000)};
};

// Edges may differ by a thousandth of a pixel, because anchors such as 0.05f are not exact in
// floating point.
void expectRect(const PixelRect& r, Vec2 min, Vec2 max, const char* what) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3f) << what;
  EXPECT_NEAR(r.min.y, min.y, 1e-3f) << what;
  EXPECT_NEAR(r.max.x, max.x, 1e-3f) << what;
  EXPECT_NEAR(r.max.y, max.y, 1e-3f) << what;
}

TEST_F(UiRectTest, AnchorsAndOffsetsPlaceTheRectAndItsPivot) {
  struct Row {
    const char* what;
    int parent;  // earlier row, or -1 for the screen
    Vec2 aMin, aMax, oMin, oMax, pivot;
    Vec2 min, max;
  } rows[] = {
      {"full stretch", -1, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {1000, 2000}},
      {"stretch with margins", -1, {0, 0}, {1, 1}, {10, 20}, {-30, -40}, {0, 0}, {10, 20}, {970, 1960}},
      {"top-right corner", -1, {1, 1}, {1, 1}, {-100, -50}, {0, 0}, {1, 1}, {900, 1950}, {1000, 2000}},
      {"centre", -1, {0.5f, 0.5f}, {0.5f, 0.5f}, {-50, -50}, {50, 50}, {0.5f, 0.5f}, {450, 950}, {550, 1050}},
      {"bottom strip", -1, {0, 0}, {1, 0}, {0, 0}, {0, 120}, {0.5f, 0}, {0, 0}, {1000, 120}},
      {"nested: lower-left quarter", -1, {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {0, 0}, {500, 1000}},
      {"nested: inset in the quarter", 5, {0, 0}, {1, 1}, {10, 10}, {-10, -10}, {0, 1}, {10, 10}, {490, 990}},
      {"nested: centre of the inset", 6, {0.5f, 0.5f}, {0.5f, 0.5f}, {-5, -5}, {5, 5}, {0.5f, 0.5f}, {245, 495}, {255, 505}},
  };
  // Rows are built in order, so a parent index must point at an earlier row. Counting from 0, row
  // 6 insets row 5's (0, 0)-(500, 1000) by 10, and its centre (250, 500) gives row 7 its 245 to
  // 255 and 495 to 505.
  std::vector<UiRect*> made;
  for (auto& r : rows) {
    SceneObject* parent = r.parent < 0 ? nullptr : &made[size_t(r.parent)]->object();
    made.push_back(&rectOn(engine.scene().create(r.what, parent), r.aMin, r.aMax, r.oMin, r.oMax, r.pivot));
  }
  for (size_t i = 0; i < made.size(); ++i) {
    const Row& r = rows[i];
    expectRect(made[i]->rect(), r.min, r.max, r.what);
    // The object's world position is its pivot's pixel.
    Vec2 pivotAt = r.min + r.pivot * (r.max - r.min);
    Vec3 p = made[i]->placement().position();
    EXPECT_NEAR(p.x, pivotAt.x, 1e-3f) << r.what;
    EXPECT_NEAR(p.y, pivotAt.y, 1e-3f) << r.what;
  }
}

TEST_F(UiRectTest, ScreenChangeReanchorsAndKeepsMovesMadeSinceTheLastLayout) {
  auto& panel = rectOn(engine.scene().create("Panel"), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  // Both anchors sit at the panel's bottom-right corner, so the button starts at (900, 0)-(1000,
  // 100) before the move.
  auto& button = rectOn(engine.scene().create("Button", &panel.object()), {1, 0}, {1, 0}, {-100, 0}, {0, 100}, {1, 0});
  auto& label = rectOn(engine.scene().create("Label", &button.object()), {0, 0}, {1, 1}, {5, 5}, {-5, -5});
  // A tween or the game moves the button by its placement.
  button.placement().setPosition(button.placement().position() + Vec3(-20, 30, 0));
  expectRect(button.rect(), {880, 30}, {980, 130}, "moved");

  // The right edge goes from 1000 to 2000 while the bottom stays at 0, so the button shifts by
  // 1000 in x and keeps its (-20, 30).
  engine.ui().setScreenSize(2000, 1000);
  expectRect(panel.rect(), {0, 0}, {2000, 1000}, "panel");
  expectRect(button.rect(), {1880, 30}, {1980, 130}, "button keeps its corner and its move");
  expectRect(label.rect(), {1885, 35}, {1975, 125}, "label follows its button");
}

TEST_F(UiRectTest, NewAnchorsOnAPanelResizeWhatItHolds) {
  // What the safe-area fitting does: new anchors, offsets untouched.
  auto& panel = rectOn(engine.scene().create("Panel"), {0, 0}, {1, 1}, {0, 0}, {0, 0});
  auto& top = rectOn(engine.scene().create("TopBar", &panel.object()), {0, 1}, {1, 1}, {0, -100}, {0, 0});
  // On a height of 2000 the panel now spans 100 to 1900, and the bar hangs 100 below that top
  // edge.
  panel.setAnchors({0, 0.05f}, {1, 0.95f});
  expectRect(panel.rect(), {0, 100}, {1000, 1900}, "panel");
  expectRect(top.rect(), {0, 1800}, {1000, 1900}, "top bar stays at the panel's top");
  EXPECT_EQ(panel.offsetMin(), Vec2(0));
  EXPECT_EQ(panel.offsetMax(), Vec2(0));
}

TEST_F(UiRectTest, ScreenRectScalesAboutThePivot) {
  auto& r = rectOn(engine.scene().create("Gem"), {0, 0}, {0, 0}, {100, 100}, {200, 300}, {0, 0});
  // With the pivot at the min corner, that corner stays put: the width of 100 halves to 50 and the
  // height of 200 doubles to 400.
  r.placement().setLocalScale({0.5f, 2.f, 1.f});
  expectRect(r.rect(), {100, 100}, {200, 300}, "layout rect");
  expectRect(r.screenRect(), {100, 100}, {150, 500}, "drawn rect");
}

}  // namespace
