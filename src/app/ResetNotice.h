// The player is told on screen, once, when the profile had to begin afresh because its saved progress could
// not be read (what was moved aside is in the log): a card low on the screen for a few seconds.
#pragma once

namespace eng {
class Engine;
}

namespace app {

inline constexpr const char* kResetNoticeText = "Your saved progress could not be read; a new game has started";
inline constexpr const char* kResetNoticePath = "Canvas/ProfileNotice";

// Shows the card when the store started afresh at this start; nothing otherwise. Call after the scene loads.
void showResetNotice(eng::Engine& e);

}  // namespace app
