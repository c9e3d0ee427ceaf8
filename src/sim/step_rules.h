#pragma once
// The judging rules of the simulation step: where a barrel counts as arrived, when it breaks, and the colour
// that shows a beam piece's load.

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

// A deck beam is one piece placed at Z = 0, twice as strong as each piece of a side pair (Z = +-0.4). The
// welds let a loaded piece wobble a little in depth (a hundredth or so); that must not halve a deck beam's
// strength, so anything nearer the middle plane than the side planes counts as deck.
inline bool IsDeckPiece(float z) {
  return z > -0.2f && z < 0.2f;
}

struct LoadColour {
  float Red, Green;
};

// Green through yellow up to half the strength, then to red at full strength; ratio = highest load /
// strength.
inline LoadColour LoadColourOf(long double ratio) {
  if (ratio <= 0.5L) return {static_cast<float>(2 * ratio), 1};
  if (ratio <= 1) return {1, static_cast<float>(1 - ratio)};
  return {1, 0};
}
