// libFuzzer target: any bytes as the player's profile file. The store must open (the file as it is, or a
// fresh one after moving a damaged file aside), read every key of the game in every type, take a write
// and read it back; never a crash. The seed corpus holds real profiles, so mutations reach the stored
// values as well as the file's structure.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/engine/Engine.h"
#include "platform/services/Analytics.h"
#include "platform/services/PrefStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // In memory where the system has it: a fresh store syncs the disk a few times, which would bound the
  // fuzzer's pace instead of the code's.
  static const std::filesystem::path dir =
      (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path()) /
      ("fuzz-profile-" + std::to_string(::getpid()));
  static const int cleanup = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  (void)cleanup;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  {
    std::ofstream out(dir / "profile.db", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  eng::EngineConfig config;
  config.profileDir = dir.string();
  config.clock = "2026-12-23T10:00:00+01:00";
  eng::Engine engine(config);
  eng::PrefStore& s = engine.prefs();
  static const char* const keys[] = {"currentLevel", "chestPercentage", "totalGems", "Music",       "Sound",
                                     "vibration",    "HealthPlayer",    "PowerPlayer", "OfflineTimer"};
  for (const char* k : keys) {
    (void)s.getInt(k);
    (void)s.getFloat(k);
    (void)s.getText(k, "On");
  }
  (void)engine.analytics().pending(16);
  s.setInt("currentLevel", 7);
  if (s.getInt("currentLevel") != 7) std::abort();
  return 0;
}
