#pragma once
// The judging rules of the barrel pass: where a barrel counts as arrived and when it breaks (the load rules
// of the beams are in stress_rules.h).

namespace sim {

// Strictly inside the goal square of side 1 around (aimX, aimY); the edges are outside.
inline bool InsideGoalSquare(float x, float y, long double aimX, long double aimY) {
  return aimX - 0.5L < x && x < aimX + 0.5L && aimY - 0.5L < y && y < aimY + 0.5L;
}

// A barrel arriving faster than 150 units per second per step breaks (3.75 units per second at 0.025 s).
inline bool ArrivesTooFast(long double speed, double deltaTime) {
  return speed / deltaTime > 150;
}

// A change of speed of more than 90 per second within one step breaks a barrel; the first measurement of a
// run (lastSpeed -1) is never judged.
inline bool KnockedTooHard(long double lastSpeed, long double speed, double deltaTime) {
  if (lastSpeed == -1) return false;
  const long double change = lastSpeed > speed ? lastSpeed - speed : speed - lastSpeed;
  return change / deltaTime > 90;
}

}  // namespace sim
