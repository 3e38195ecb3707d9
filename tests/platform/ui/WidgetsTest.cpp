/*
 * Drives toggles, buttons, sliders, fill images and rich text directly through their own methods,
 * with no pointer input involved. gtest builds a new fixture for every test, so events from one
 * test cannot reach another. Handlers append to a list as they fire, and comparing the whole list
 * checks which calls notified, how often and in what order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineRegistration.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Controls.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"

using namespace eng;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct WidgetsTest : ::testing::Test {
  void SetUp() override { registerEngineTypes(); }
  Engine engine{[] {
    EngineConfig c;
    c.captureLog = true;
    return c;
  }()};
  // Has to stay below engine: members are initialised in declaration order, and this one calls
  // into it.
  SceneObject& obj = engine.scene().create("Widget");
  std::vector<std::string> log;
};

TEST_F(WidgetsTest, ToggleFiresOnAChangeOfStateOnly) {
  SceneObject& check = engine.scene().create("Check", &obj);
  auto& t = obj.add<Toggle>();
  t.graphic = &check;
  t.addChangeHandler([&](bool on) { log.push_back(on ? "on" : "off"); });
  t.setIsOn(false);  // same state
  t.setIsOn(true);
  t.setIsOn(true);
  // Turns it off without an event, yet the graphic still hides. The next setIsOn(true) is then a
  // real change, which is why "on" appears twice in the log.
  t.setIsOnWithoutNotify(false);
  EXPECT_FALSE(check.activeSelf());
  t.setIsOn(true);
  t.setIsOn(false);
  EXPECT_EQ(log, (std::vector<std::string>{"on", "on", "off"}));
  EXPECT_FALSE(t.isOn());
}

TEST_F(WidgetsTest, AFaultingHandlerEndsOnlyItselfAndHandlersAddedMeanwhileWait) {
  auto& b = obj.add<Button>();
  b.addClickHandler([&] {
    log.push_back("first");
    b.addClickHandler([&] { log.push_back("added"); });
  });
  b.addClickHandler([&] {
    // Using an empty Ref faults, so the push below is not reached; the click logs one error and
    // goes on to the third handler.
    Ref<SceneObject> missing;
    missing->setActive(false);
    log.push_back("never");
  });
  b.addClickHandler([&] { log.push_back("third"); });
  EXPECT_TRUE(b.click());
  EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
  EXPECT_EQ(engine.log().count(LogLevel::Error), 1u);
  EXPECT_TRUE(engine.log().contains("Button on 'Widget'", LogLevel::Error));
  log.clear();
  // Runs the handler added during the first click. This click adds another one, which has to wait
  // for a third.
  b.click();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "third", "added"}));
}

TEST_F(WidgetsTest, SliderClampsToItsRangeAndReportsChangesOnly) {
  SceneObject& fillObj = engine.scene().create("Fill", &obj);
  auto& fill = fillObj.add<UiRect>();
  auto& s = obj.add<Slider>();
  s.fillRect = &fill;
  std::vector<float> seen;
  s.addChangeHandler([&](float v) { seen.push_back(v); });
  struct Row {
    float min, max, set, expect;
  } rows[] = {
      {0, 100, 35, 35}, {0, 100, 150, 100}, {0, 100, -5, 0}, {0, 100, kNaN, 0},
      {0, 1, 0.25f, 0.25f}, {0, 1, 0.25f, 0.25f}, {5, 2, 3, 5},  // an inverted range gives its minimum
  };
  for (auto& r : rows) {
    // The range goes in before the value because setValue clamps to it. In the last row the
    // minimum of 5 has already moved the value, so setValue(3) clamps to 5, finds no change and
    // reports nothing.
    s.minValue = r.min;
    s.maxValue = r.max;
    s.setValue(r.set);
    EXPECT_EQ(s.value(), r.expect) << r.set << " in " << r.min << ".." << r.max;
  }
  // Moving the range moves the value without a change event; only setValue reports.
  EXPECT_EQ(seen, (std::vector<float>{35, 100, 0, 0.25f}));
  s.minValue = 0;
  s.maxValue = 4;
  s.setValueWithoutNotify(1);
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_FLOAT_EQ(s.normalizedValue(), 0.25f);
  // The fill's right anchor follows the normalized value even on a silent write: 1 in 0..4 is
  // 0.25.
  EXPECT_FLOAT_EQ(fill.anchorMax().x, 0.25f);
}

TEST_F(WidgetsTest, FillStaysWithinZeroToOne) {
  auto& f = obj.add<FillImage>();
  EXPECT_EQ(f.fill(), 1.f);
  for (auto [set, expect] : {std::pair{0.9f, 0.9f}, {-1.f, 0.f}, {1.5f, 1.f}, {kNaN, 0.f}, {0.f, 0.f}}) {
    f.setFill(set);
    EXPECT_EQ(f.fill(), expect) << set;
  }
}

TEST_F(WidgetsTest, LabelsAndImagesAreAlphaTargetsAndTextCanBeNull) {
  auto& text = obj.add<RichText>();
  auto& image = obj.add<FillImage>();
  for (AlphaTarget* a : std::initializer_list<AlphaTarget*>{&text, &image}) {
    a->setTweenAlpha(0.25f);
    EXPECT_EQ(a->tweenAlpha(), 0.25f);
  }
  EXPECT_EQ(text.color, Color(1, 1, 1, 0.25f));
  EXPECT_EQ(image.color, Color(1, 1, 1, 0.25f));

  EXPECT_TRUE(text.hasText());
  text.setText("<b>3</b>");
  EXPECT_EQ(text.plainText(), "3");
  // Null is a state of its own: the runs go and hasText turns false until the next setText.
  text.clearText();
  EXPECT_FALSE(text.hasText());
  EXPECT_TRUE(text.runs().empty());
  text.setText("");
  EXPECT_TRUE(text.hasText());
}

}  // namespace
