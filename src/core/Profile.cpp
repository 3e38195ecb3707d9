/*
 * Packs a local moment into one signed 64-bit number, unpacks it to UTC ticks, and judges whether
 * a text could be such a stamp. Writing and reading share one mask and one ceiling, so changing
 * either side alone would shift stored stamps.
 */
#include "core/Profile.h"

#include <charconv>

namespace profile {

namespace {
constexpr uint64_t kTicksMask = (uint64_t{1} << 62) - 1;
constexpr int64_t kTicksCeiling = int64_t{1} << 62;
constexpr uint64_t kLocalMark = uint64_t{1} << 63;
}  // namespace

int64_t encodeLocalTime(int64_t localTicks, int64_t offsetTicks) {
  // Wrapping arithmetic on purpose: the stored form is defined on the bit pattern.
  int64_t utc = static_cast<int64_t>(static_cast<uint64_t>(localTicks) - static_cast<uint64_t>(offsetTicks));
  if (utc < 0) utc = static_cast<int64_t>(static_cast<uint64_t>(utc) + static_cast<uint64_t>(kTicksCeiling));
  uint64_t bits = (static_cast<uint64_t>(utc) & kTicksMask) | kLocalMark;
  return static_cast<int64_t>(bits);
}

std::string encodeLocalTimeText(int64_t localTicks, int64_t offsetTicks) {
  return std::to_string(encodeLocalTime(localTicks, offsetTicks));
}

std::optional<int64_t> decodeUtcTicks(std::string_view text) {
  int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || text.empty()) return std::nullopt;
  // The mask drops the local mark and bit 62, so a text without the mark decodes too. A count of
  // -1 was stored as 2^62 - 1, and the step below turns it back into -1.
  int64_t ticks = static_cast<int64_t>(static_cast<uint64_t>(value) & kTicksMask);
  // The mirror of the wrap on writing.
  if (ticks > kTicksCeiling - kTicksPerDay) ticks -= kTicksCeiling;
  return ticks;
}

bool isWrittenStamp(std::string_view text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return false;
  // The mark is the sign bit, so an accepted text is a negative decimal.
  if ((static_cast<uint64_t>(value) & kLocalMark) == 0) return false;
  auto utc = decodeUtcTicks(text);
  return utc && *utc >= kTicksAt2000;
}

}  // namespace profile
