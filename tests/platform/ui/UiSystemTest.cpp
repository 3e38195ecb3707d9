/*
 * Exercises the UI system as a whole: the safe area it reports, direct clicks on objects, finding
 * the control under a point, and pointer input handled frame by frame. The control tests place
 * elements by absolute screen pixels and share one engine, with click handlers writing to a log
 * that is compared with the expected effect. Table rows run in order on the same objects, so state
 * left by one row carries into the next. The last test feeds pointer events and runs frames,
 * because there a tap takes effect through the frame rather than through a direct call.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

using namespace eng;

namespace {

EngineConfig phone(std::optional<Vec4> safe = std::nullopt) {
  EngineConfig c;
  c.screenWidth = 1000;
  c.screenHeight = 2000;
  c.safeArea = safe;
  // Captures the log so that a test can look for a warning in it.
  c.captureLog = true;
  return c;
}

TEST(UiSafeArea, DefaultsToTheScreenAndStaysInsideIt) {
  registerEngineTypes();
  {
    Engine engine(phone());
    EXPECT_EQ(engine.ui().safeArea(), Vec4(0, 0, 1000, 2000));
    EXPECT_EQ(engine.ui().screenSize(), Vec2(1000, 2000));
    // The four numbers are x, y, width and height, so this area runs from 80 to 1920 in y. On the
    // 1000 high screen below, what remains is 1000 - 80 = 920.
    engine.ui().setSafeArea({0, 80, 1000, 1840});
    EXPECT_EQ(engine.ui().safeArea(), Vec4(0, 80, 1000, 1840));
    engine.ui().setScreenSize(1000, 1000);  // a smaller screen cuts the area to fit
    EXPECT_EQ(engine.ui().safeArea(), Vec4(0, 80, 1000, 920));
    engine.ui().resetSafeArea();
    EXPECT_EQ(engine.ui().safeArea(), Vec4(0, 0, 1000, 1000));
  }
  {
    // The area would run from -10 to 1990 in x and is cut to 0 to 1000. In y it ends at 1900,
    // within the screen, so that side is unchanged.
    Engine engine(phone(Vec4(-10, 100, 2000, 1800)));
    EXPECT_EQ(engine.ui().safeArea(), Vec4(0, 100, 1000, 1800));
  }
  {
    // A zero width leaves nothing to cut to size, so the whole screen is used and a warning is
    // logged.
    Engine engine(phone(Vec4(0, 0, 0, 100)));  // not a rectangle
    EXPECT_EQ(engine.ui().safeArea(), Vec4(0, 0, 1000, 2000));
    EXPECT_TRUE(engine.log().contains("safe area", LogLevel::Warning));
  }
  {
    EngineConfig c = phone();
    // A screen side of zero is raised to 1, which keeps the size positive.
    c.screenWidth = 0;
    Engine engine(c);
    EXPECT_EQ(engine.ui().screenSize(), Vec2(1, 2000));
  }
}

struct UiControlTest : ::testing::Test {
  void SetUp() override { registerEngineTypes(); }
  // A UI element covering [min, max] of the screen.
  SceneObject& element(const char* name, Vec2 min, Vec2 max, SceneObject* parent = nullptr) {
    SceneObject& o = engine.scene().create(name, parent);
    auto& r = o.add<UiRect>();
    PixelRect p = r.parentRect();
    r.setAnchors({0, 0}, {0, 0});
    // With both anchors at the parent's min corner, offsets count from that corner, so it is
    // subtracted to let callers give screen pixels. An icon at (250, 250) in a parent that starts
    // at (200, 200) gets an offset of (50, 50).
    r.setOffsets(min - p.min, max - p.min);
    return o;
  }
  Engine engine{phone()};
  std::vector<std::string> log;
};

TEST_F(UiControlTest, ClickReachesButtonsAndTogglesThatCanTakeIt) {
  SceneObject& play = element("Play", {0, 0}, {100, 100});
  auto& b = play.add<Button>();
  b.addClickHandler([&] { log.push_back("play"); });
  SceneObject& music = element("Music", {0, 0}, {100, 100});
  auto& t = music.add<Toggle>();
  t.addChangeHandler([&](bool on) { log.push_back(on ? "music on" : "music off"); });
  SceneObject& plain = element("Plain", {0, 0}, {100, 100});

  struct Row {
    const char* what;
    SceneObject* at;
    std::function<void()> before;
    bool took;
    std::vector<std::string> effect;
  } rows[] = {
      {"button", &play, [] {}, true, {"play"}},
      {"toggle flips", &music, [] {}, true, {"music on"}},
      {"toggle flips back", &music, [] {}, true, {"music off"}},
      {"nothing to click", &plain, [] {}, false, {}},
      {"disabled button", &play, [&] { b.interactable = false; }, false, {}},
      {"button on an inactive object", &play, [&] { b.interactable = true; play.setActive(false); }, false, {}},
      {"disabled toggle", &music, [&] { t.interactable = false; }, false, {}},
      {"toggle component switched off", &music, [&] { t.interactable = true; t.setEnabled(false); }, false, {}},
  };
  for (auto& r : rows) {
    // Cleared before the row's setup runs, so a handler set off by the setup itself would also
    // show up as a wrong effect.
    log.clear();
    r.before();
    EXPECT_EQ(engine.ui().click(*r.at), r.took) << r.what;
    EXPECT_EQ(log, r.effect) << r.what;
  }
  // The two accepted clicks turned it on and off again, and the refused ones must not have changed
  // it.
  EXPECT_FALSE(t.isOn());
}

TEST_F(UiControlTest, HitTestFindsTheTopmostTargetAndTheControlAboveIt) {
  SceneObject& canvas = element("Canvas", {0, 0}, {1000, 2000});
  SceneObject& under = element("Under", {0, 0}, {400, 400}, &canvas);
  under.add<Button>();
  SceneObject& over = element("Over", {200, 200}, {600, 600}, &canvas);  // later sibling: drawn on top
  over.add<Button>();
  SceneObject& icon = element("Icon", {250, 250}, {300, 300}, &over);  // a tap on the image reaches its button
  icon.add<UiImage>();
  SceneObject& glass = element("Glass", {800, 800}, {900, 900}, &canvas);
  glass.add<UiImage>().tapTarget = false;
  SceneObject& below = element("Below", {800, 800}, {1000, 1000}, &canvas);
  below.add<Toggle>();
  // Below was created after Glass and would otherwise cover it, so without this move the hit at
  // (850, 850) would not show that taps pass through.
  glass.setSiblingIndex(glass.parent()->childCount() - 1);  // on top, but lets taps through

  EXPECT_EQ(engine.ui().hitTest({100, 100}), &under);
  EXPECT_EQ(engine.ui().hitTest({500, 500}), &over);
  EXPECT_EQ(engine.ui().hitTest({260, 260}), &over);
  EXPECT_EQ(engine.ui().hitTest({850, 850}), &below);
  // This point lies on the canvas, which has a UiRect but no image or control, so there is nothing
  // to hit.
  EXPECT_EQ(engine.ui().hitTest({700, 100}), nullptr);
  over.get<Button>()->interactable = false;  // a disabled control on top swallows the tap
  EXPECT_EQ(engine.ui().hitTest({500, 500}), nullptr);

  // A blocking image above everything: nothing beneath it can be tapped.
  SceneObject& modal = element("Modal", {0, 0}, {1000, 2000});
  modal.add<UiImage>();
  EXPECT_EQ(engine.ui().hitTest({100, 100}), nullptr);
  // An inactive object no longer blocks, so the tap passes through Glass again and turns on the
  // toggle beneath.
  modal.setActive(false);
  EXPECT_TRUE(engine.ui().tap({850, 850}));
  EXPECT_TRUE(below.get<Toggle>()->isOn());
}

// Taps are the engine's, not a backend's: pointer input fed before a frame (as a headless script or the
// autopilot feeds it) reaches the controls through the same hit-testing a window's touches take.
TEST_F(UiControlTest, PointerTapsReachControlsInTheFrameWithNoBackend) {
  SceneObject& play = element("Play", {100, 100}, {300, 200});
  play.add<Button>().addClickHandler([&] { log.push_back("play"); });
  SceneObject& other = element("Other", {500, 100}, {700, 200});
  other.add<Button>().addClickHandler([&] { log.push_back("other"); });
  // Play covers 100 to 300 in x and Other 500 to 700, so x = 400 falls in the gap. A click needs
  // both the press and the release on the same control, and leaving it in between does no harm. In
  // the row that leaves before the first frame, Play still owns the press but is not shown
  // pressed, since the pointer is at 600 when that frame runs.
  struct Row {
    const char* what;
    std::vector<std::string> steps;  // d X Y: down; m X Y: move; u: up; f: a frame
    std::vector<std::string> effect;
    bool pressedShown;  // the control drawn pressed after the first frame
  } rows[] = {
      {"down and up over it in one frame", {"d 200 150", "u", "f"}, {"play"}, false},
      {"down, a frame, up", {"d 200 150", "f", "u", "f"}, {"play"}, true},
      {"down on it, up over another", {"d 200 150", "f", "m 600 150", "u", "f"}, {}, true},
      {"down on it, out and back in", {"d 200 150", "f", "m 600 150", "f", "m 250 120", "u", "f"}, {"play"}, true},
      {"down on nothing, up over it", {"d 400 150", "f", "m 200 150", "u", "f"}, {}, false},
      // Moves fed before the frame saw the press: the press still went down where it went down.
      {"down on nothing, onto it and up in one frame", {"d 400 150", "m 200 150", "u", "f"}, {}, false},
      {"down on it, onto another and up in one frame", {"d 200 150", "m 600 150", "u", "f"}, {}, false},
      {"down on it, off it before the frame, back and up", {"d 200 150", "m 600 150", "f", "m 250 120", "u", "f"}, {"play"}, false},
      {"down on it, a move on it before the frame, up", {"d 200 150", "m 150 120", "f", "u", "f"}, {"play"}, true},
  };
  for (auto& r : rows) {
    log.clear();
    bool first = true, shown = false;
    for (const std::string& step : r.steps) {
      float x = 0, y = 0;
      // sscanf yields 2 only when the leading letter matches and both numbers are read, so each
      // step drives one kind of event and "u" and "f" fall through to the checks below.
      if (std::sscanf(step.c_str(), "d %f %f", &x, &y) == 2) engine.input().pointerDown({x, y});
      if (std::sscanf(step.c_str(), "m %f %f", &x, &y) == 2) engine.input().pointerMove({x, y});
      if (step == "u") engine.input().pointerUp();
      if (step == "f") {
        engine.runFrame(1.0 / 60);
        // Sampled right after the first frame, since later steps may release the press or move it
        // away.
        if (first) shown = engine.ui().pressedControl() == &play;
        first = false;
      }
    }
    EXPECT_EQ(log, r.effect) << r.what;
    EXPECT_EQ(shown, r.pressedShown) << r.what;
    // Every row must end with no press held, or the next one would start with a control still
    // pressed.
    EXPECT_EQ(engine.ui().pressedControl(), nullptr) << r.what;
  }
}

}  // namespace
