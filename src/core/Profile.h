// The player's profile in the preference store: keys, the on/off encoding and the time-stamp encoding.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace profile {

inline constexpr const char* kCurrentLevel = "currentLevel";
inline constexpr const char* kChestPercentage = "chestPercentage";
inline constexpr const char* kTotalGems = "totalGems";
inline constexpr const char* kMusic = "Music";
inline constexpr const char* kSound = "Sound";
inline constexpr const char* kVibration = "vibration";
inline constexpr const char* kOfflineReward = "HealthPlayer";
inline constexpr const char* kPowerPlayer = "PowerPlayer";
inline constexpr const char* kOfflineTimer = "OfflineTimer";

// The ranges the game keeps its counters in. A stored value outside is read as the nearest end (with one
// warning), and `--pref` refuses it: the level leaves room for the next one's number, the chest meter holds
// at most one win past full (99 + 35), and gems stay where a float still counts in whole gems.
inline constexpr int32_t kMaxLevel = 2'147'483'646;
inline constexpr int32_t kMaxChestPercentage = 134;
inline constexpr float kMaxGems = 16'777'216.f;  // 2^24

// Only the exact text "On" reads as on.
inline bool decodeOnOff(std::string_view text) { return text == "On"; }
inline const char* encodeOnOff(bool on) { return on ? "On" : "Off"; }

// Moments are 100-ns ticks since 0001-01-01T00:00:00.
inline constexpr int64_t kTicksPerSecond = 10'000'000;
inline constexpr int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
inline constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31T23:59:59.9999999

// A local moment (local ticks, with the zone's offset from UTC in ticks) as the stored signed value:
// UTC ticks in bits 0..61 (a negative count wrapped by 2^62), bit 63 set to mark a local time.
int64_t encodeLocalTime(int64_t localTicks, int64_t offsetTicks);
std::string encodeLocalTimeText(int64_t localTicks, int64_t offsetTicks);
// The UTC ticks of a stored text (a moment just before year 1 in UTC comes out negative); nothing when
// the text is not a decimal 64-bit integer.
std::optional<int64_t> decodeUtcTicks(std::string_view text);
// Whether a stored text is a stamp this game could have written: a decimal 64-bit integer with the local-time
// mark (bit 63) and a moment from 2000 on. A bare "0" or a count without the mark is a damaged value.
inline constexpr int64_t kTicksAt2000 = 630'822'816'000'000'000;  // 2000-01-01T00:00:00
bool isWrittenStamp(std::string_view text);
// The local ticks of a stored text, using the zone's offset (in ticks) at the stored moment; nothing when
// the text does not parse or the local time is not a valid date.
template <class OffsetAt>
std::optional<int64_t> decodeLocalTime(std::string_view text, OffsetAt offsetTicksAt) {
  auto utc = decodeUtcTicks(text);
  if (!utc || *utc < -kTicksPerDay || *utc > kMaxTicks + kTicksPerDay) return std::nullopt;
  int64_t local = *utc + static_cast<int64_t>(offsetTicksAt(*utc));
  if (local < 0 || local > kMaxTicks) return std::nullopt;
  return local;
}

}  // namespace profile
