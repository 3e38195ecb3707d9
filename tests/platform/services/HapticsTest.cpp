/*
 * Checks that a pulse request is recorded with its kind and frame number, written to the trace,
 * and passed on to a device when one is set. Recording does not depend on a device, so the first
 * test runs without one. The second sets a recording device and compares what it received with
 * what was recorded.
 */
#include "platform/services/Haptics.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/engine/Engine.h"

using namespace eng;

namespace {

struct RecordingDevice : HapticDevice {
  // Not owned. The device itself is handed over to Haptics, so the test reads the pulses from its
  // own vector, which must exist for as long as pulses arrive.
  std::vector<HapticKind>* got;
  explicit RecordingDevice(std::vector<HapticKind>* g) : got(g) {}
  void pulse(HapticKind kind) override { got->push_back(kind); }
};

}  // namespace

TEST(Haptics, RecordsEveryRequestWithItsFrameAndTracesIt) {
  Engine engine;
  engine.trace().captureInMemory(true);
  Haptics& h = engine.haptics();
  h.pulse(HapticKind::LightImpact);
  h.pulse(HapticKind::LightImpact);  // two in immediate succession stay two
  // One frame moves the counter from 0 to 1, which separates the heavy pulse from the two light
  // ones.
  engine.runFrame(0.02);
  h.pulse(HapticKind::HeavyImpact);

  ASSERT_EQ(h.requests().size(), 3u);
  EXPECT_EQ(h.requests()[0].kind, HapticKind::LightImpact);
  EXPECT_EQ(h.requests()[1].frame, 0);
  EXPECT_EQ(h.requests()[2].kind, HapticKind::HeavyImpact);
  EXPECT_EQ(h.requests()[2].frame, 1);
  EXPECT_EQ(engine.trace().text(),
            "{\"frame\":0,\"time\":0.0,\"event\":\"haptic\",\"kind\":\"light\"}\n"
            "{\"frame\":0,\"time\":0.0,\"event\":\"haptic\",\"kind\":\"light\"}\n"
            "{\"frame\":1,\"time\":0.02,\"event\":\"haptic\",\"kind\":\"heavy\"}\n");
  h.clearRequests();
  EXPECT_TRUE(h.requests().empty());
}

TEST(Haptics, ADeviceReceivesThePulsesThatAreAlsoRecorded) {
  Engine engine;
  std::vector<HapticKind> got;
  Haptics& h = engine.haptics();
  EXPECT_EQ(h.device(), nullptr);
  h.setDevice(std::make_unique<RecordingDevice>(&got));
  h.pulse(HapticKind::MediumImpact);
  EXPECT_EQ(got, std::vector<HapticKind>{HapticKind::MediumImpact});
  EXPECT_EQ(h.requests().size(), 1u);
  // The null pointer only selects the name table by its type; the enum's value is then the index
  // into it.
  EXPECT_EQ(enumNames(static_cast<HapticKind*>(nullptr))[int(HapticKind::LightImpact)], "LightImpact");
}
