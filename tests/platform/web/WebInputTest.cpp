// The web backend's input without a browser: which touch or mouse report drives the one pointer, where it
// lands in the game's pointer space, and the key names.
#include <gtest/gtest.h>

#include "platform/backend/web/WebInput.h"
#include "platform/input/Input.h"

using namespace eng;

namespace {

using K = WebEvent::Kind;

std::vector<K> kinds(const std::vector<WebEvent>& events) {
  std::vector<K> out;
  for (auto& e : events) out.push_back(e.kind);
  return out;
}

TEST(WebPointer, FirstFingerDrivesUntilItLifts) {
  WebPointer p;
  std::vector<WebEvent> q;
  p.touchStart(7, {10, 20}, q);
  p.touchStart(8, {50, 50}, q);  // a second finger: ignored
  p.touchMove(8, {60, 60}, q);
  p.touchMove(7, {12, 22}, q);
  p.touchEnd(8, {60, 60}, q);    // the second lifting ends nothing
  p.touchEnd(7, {14, 24}, q);
  EXPECT_EQ(kinds(q), (std::vector<K>{K::Down, K::Move, K::Move, K::Up}));
  EXPECT_EQ(q[1].css, Vec2(12, 22));
  EXPECT_EQ(q[2].css, Vec2(14, 24));  // the lift's position is where the pointer ends
  // After the first finger lifts, the next finger down takes over.
  q.clear();
  p.touchStart(8, {1, 2}, q);
  EXPECT_EQ(kinds(q), (std::vector<K>{K::Down}));
}

TEST(WebPointer, MouseDrivesOnlyWhilePressedAndNeverOverAFinger) {
  WebPointer p;
  std::vector<WebEvent> q;
  p.mouseMove({5, 5}, q);  // hovering
  p.mouseUp({5, 5}, q);    // a release without a press
  EXPECT_TRUE(q.empty());
  p.touchStart(1, {0, 0}, q);
  p.mouseDown({3, 3}, q);  // a finger is down
  p.touchEnd(1, {0, 0}, q);
  EXPECT_EQ(kinds(q), (std::vector<K>{K::Down, K::Move, K::Up}));
  q.clear();
  p.mouseDown({3, 3}, q);
  p.mouseMove({4, 4}, q);
  p.touchStart(2, {9, 9}, q);  // a finger takes over from the held button
  EXPECT_EQ(kinds(q), (std::vector<K>{K::Down, K::Move, K::Up, K::Down}));
  q.clear();
  p.mouseUp({4, 4}, q);  // that press has already ended
  EXPECT_TRUE(q.empty());
}

TEST(WebInput, CssPixelsMapToThePointerSpaceWithTheOriginBottomLeft) {
  const Vec2 css{360, 780}, space{720, 1560};
  struct Case {
    Vec2 in, out;
  } cases[] = {
      {{0, 0}, {0, 1560}},        // top-left corner
      {{360, 780}, {720, 0}},     // bottom-right corner
      {{180, 390}, {360, 780}},   // the middle
      {{-5, 900}, {0, 0}},        // outside the canvas: kept on its edge
  };
  for (auto& c : cases) EXPECT_EQ(cssToSpace(c.in, css, space), c.out) << c.in.x << "," << c.in.y;
  // And back, for the points inside the canvas.
  for (auto& c : cases) {
    if (c.in.x >= 0 && c.in.y <= css.y) {
      EXPECT_EQ(spaceToCss(c.out, css, space), c.in) << c.in.x << "," << c.in.y;
    }
  }
  // A canvas with no size yet maps without dividing by zero.
  Vec2 p = cssToSpace({0, 0}, {0, 0}, space);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(WebInput, EventsReachTheInputInOrder) {
  Input in;
  std::vector<WebEvent> q = {{K::Down, {0, 780}, {}}, {K::Key, {}, "escape"}, {K::Move, {360, 780}, {}}, {K::Up, {}, {}}};
  applyWebEvents(q, {360, 780}, {720, 1560}, in);
  // A tap within one frame is both pressed and released, at the last position.
  EXPECT_TRUE(in.pointerPressed());
  EXPECT_TRUE(in.pointerReleased());
  EXPECT_FALSE(in.pointerHeld());
  EXPECT_EQ(in.pointerPosition(), Vec2(720, 0));
  EXPECT_TRUE(in.keyDown("escape"));
}

TEST(WebInput, KeyNames) {
  struct Case {
    const char* browser;
    const char* engine;
  } cases[] = {
      {"Escape", "escape"}, {" ", "space"},   {"Enter", "return"}, {"ArrowLeft", "left"}, {"ArrowDown", "down"},
      {"A", "a"},           {"z", "z"},       {"7", "7"},          {"F11", "f11"},        {"F1", "f1"},
      {"Shift", ""},        {"Fx", ""},       {"é", ""},           {"", ""},              {"Dead", ""},
  };
  for (auto& c : cases) EXPECT_EQ(webKeyName(c.browser), c.engine) << "'" << c.browser << "'";
}

}  // namespace
