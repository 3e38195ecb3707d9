/*
 * Finds one thing that can rumble when opened and plays every pulse on it: the first haptic device
 * that accepts rumble, else the first game controller that opens. The returned device owns that
 * SDL handle and the hold on both subsystems, and gives them back when destroyed.
 */
#include "platform/backend/desktop/SdlHaptics.h"

#include <SDL.h>

#include "platform/core/DiagLog.h"

namespace eng {

namespace {

class SdlHaptics : public HapticDevice {
 public:
  SdlHaptics(SDL_Haptic* haptic, SDL_GameController* pad) : haptic_(haptic), pad_(pad) {}
  ~SdlHaptics() override {
    if (haptic_) SDL_HapticClose(haptic_);
    if (pad_) SDL_GameControllerClose(pad_);
    // Balances the SDL_InitSubSystem in openSdlHaptics; the handles above are closed first, while
    // their subsystems are still up.
    SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER);
  }
  void pulse(HapticKind kind) override {
    float strength = kind == HapticKind::HeavyImpact ? 0.9f : kind == HapticKind::MediumImpact ? 0.6f : 0.35f;
    // Haptics take a strength from 0 to 1, controllers a 16-bit one: 0.6 becomes 39321 on both
    // motors.
    if (haptic_) SDL_HapticRumblePlay(haptic_, strength, 40);
    else if (pad_) SDL_GameControllerRumble(pad_, Uint16(strength * 0xFFFF), Uint16(strength * 0xFFFF), 40);
  }

 private:
  SDL_Haptic* haptic_;
  SDL_GameController* pad_;
};

}  // namespace

std::unique_ptr<HapticDevice> openSdlHaptics(DiagLog& log) {
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0) {
    log.info(std::string("haptics: none (") + SDL_GetError() + ")");
    return nullptr;
  }
  SDL_Haptic* haptic = nullptr;
  for (int i = 0; i < SDL_NumHaptics() && !haptic; ++i) {
    haptic = SDL_HapticOpen(i);
    // A device that opens but cannot rumble is closed, and the search goes on.
    if (haptic && SDL_HapticRumbleInit(haptic) != 0) {
      SDL_HapticClose(haptic);
      haptic = nullptr;
    }
  }
  SDL_GameController* pad = nullptr;
  for (int i = 0; i < SDL_NumJoysticks() && !haptic && !pad; ++i)
    if (SDL_IsGameController(i)) pad = SDL_GameControllerOpen(i);
  if (!haptic && !pad) {
    SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER);
    log.info("haptics: no rumble device");
    return nullptr;
  }
  return std::make_unique<SdlHaptics>(haptic, pad);
}

}  // namespace eng
