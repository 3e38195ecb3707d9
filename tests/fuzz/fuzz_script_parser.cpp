// libFuzzer target: any bytes as a runner script must parse or give one bounded line naming the file and
// line (the bad input shown at most 80 bytes, control bytes escaped); never a crash. The same bytes as a
// replay file (whose frames carry script lines) must parse or be refused naming the file, and a replay that
// parses writes back to text that parses to the same replay.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Replay.h"
#include "app/Script.h"
#include "GameRegistration.h"
#include "platform/engine/EngineRegistration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    eng::registerEngineTypes();
    game::registerTypes();
    return true;
  }();
  (void)registered;
  app::Script script;
  std::string error;
  std::string text(reinterpret_cast<const char*>(data), size);
  app::Replay replay;
  std::string replayError;
  if (app::parseReplay("fuzz.replay", text, replay, replayError)) {
    const std::string again = app::formatReplay(replay);
    app::Replay back;
    if (!app::parseReplay("fuzz.replay", again, back, replayError) || app::formatReplay(back) != again) std::abort();
  } else if (replayError.rfind("fuzz.replay:", 0) != 0) {
    std::abort();
  }
  if (app::parseScript("fuzz.txt", text, script, error)) return 0;
  if (error.rfind("fuzz.txt:", 0) != 0 || error.size() > 700) std::abort();
  for (unsigned char c : error)
    if (c < 0x20 || c == 0x7f) std::abort();
  return 0;
}
