// The angle wrap the pointer controllers share: the floating-point remainder by 360 (sign of the angle),
// then anything over 180 brought down by 360. Negative remainders stay as they are: -270 is -270.
#pragma once

float WrapAngle(float angle);
