/*
 * Takes an angle to its remainder by 360 and brings results above 180 down a turn, so 270 gives
 * -90 and 540 gives 180.
 */
#include "player/WrapAngle.h"

#include <cmath>

float WrapAngle(float angle) {
  float r = std::fmod(angle, 360.f);
  return r > 180.f ? r - 360.f : r;
}
