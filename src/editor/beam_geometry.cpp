/*
 * Works out beam angles, snaps coordinates to a grid and decides whether two beams cover each
 * other. BeamRollAngle puts its two points in a fixed order and hands them to DirectionAngle,
 * while BeamsOverlap relies on SameValue to tell whether both beams share a line. The functions
 * keep no state, so they can be called in any order.
 */
#include "editor/beam_geometry.h"

#include <cmath>
#include <numbers>

namespace {
constexpr long double Pi = std::numbers::pi_v<long double>;
}

namespace editor {

long double DirectionAngle(const ScenePoint& start, const ScenePoint& end) {
  const long double dx = static_cast<long double>(end[0]) - start[0];
  const long double dy = static_cast<long double>(end[1]) - start[1];
  long double angle;
  if (dx == 0)
    angle = end[1] > start[1] ? Pi / 2 : -Pi / 2;  // straight down comes out at 3*pi/2 below
  else
    angle = std::atan(dy / dx);
  // atan only yields directions to the right, so vectors to the left get half a turn more: (-1,
  // -1) gives pi/4 + pi = 5*pi/4.
  if (end[0] < start[0])
    angle += Pi;
  else if (start[1] > end[1])
    angle += 2 * Pi;
  return angle;
}

float BeamRollAngle(const ScenePoint& a, const ScenePoint& b) {
  const bool aFirst = a[0] < b[0] || (a[0] == b[0] && a[1] <= b[1]);
  const ScenePoint& from = aFirst ? a : b;
  const ScenePoint& to = aFirst ? b : a;
  return static_cast<float>(DirectionAngle(from, to) * 180 / Pi + 90);
}

long double ReduceTo180(long double degrees) {
  // Roll angles stay within a few turns; a damaged value must not spin the loops forever.
  if (!std::isfinite(degrees)) return degrees;
  if (std::fabs(degrees) > 1e6L) degrees = std::fmod(degrees, 180.0L);
  while (degrees < 0) degrees += 180;
  while (degrees >= 180) degrees -= 180;
  return degrees;
}

float SnapToGrid(float value, float step) {
  return std::nearbyint(value / step) * step;
}

bool SameValue(long double a, long double b) {
  return a > b - 0.01L && a < b + 0.01L;
}

bool BeamsOverlap(const BeamLine& other, const BeamLine& self) {
  const long double theta = other.RollAngle * Pi / 180;
  const long double s = std::sin(theta), c = std::cos(theta);
  bool sameLine;
  if (std::fabs(s) < 0.01L && SameValue(self.X, other.X))
    sameLine = true;  // upright
  else if (std::fabs(c) < 0.01L && SameValue(self.Y, other.Y))
    sameLine = true;  // level
  else if (std::fabs(s) >= 0.01L && std::fabs(c) >= 0.01L)
    sameLine = SameValue((self.X - other.X) / s, (other.Y - self.Y) / c);
  else
    sameLine = false;
  if (!sameLine) return false;
  // On a shared line, heights of 2 and 1 overlap while the centres are less than 1.5 apart; at
  // exactly 1.5 they only touch.
  const long double dx = other.X - self.X, dy = other.Y - self.Y;
  return (other.Height + self.Height) / 2 > std::sqrt(dx * dx + dy * dy);
}

}  // namespace editor
