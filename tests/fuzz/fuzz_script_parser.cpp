// libFuzzer target: any bytes as a runner script must parse or give one bounded line naming the file and
// line (the bad input shown at most 80 bytes, control bytes escaped); never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>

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
  if (app::parseScript("fuzz.txt", text, script, error)) return 0;
  if (error.rfind("fuzz.txt:", 0) != 0 || error.size() > 700) std::abort();
  for (unsigned char c : error)
    if (c < 0x20 || c == 0x7f) std::abort();
  return 0;
}
