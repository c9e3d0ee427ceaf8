#pragma once
// The bounds a level record must keep before the game builds a scene from it. They lie far beyond anything a
// designed level uses (a 16 x 12 box, gravity -9.81, pushes of 40 to 50, budgets of a few hundred) and far
// inside what the physics engine copes with (it aborts on non-finite numbers and on coordinates near 2e9).
// The game refuses a record outside them when it loads a level, and levelc refuses to compile one.
namespace LevelLimits {

// Width and Height: above 0, at most this.
constexpr long double MaxSize = 1000;
// WallThickness and a board's Length: 0 up to this.
constexpr long double MaxWallThickness = 100;
constexpr long double MaxBoardLength = 1000;
// Barrels, anchors, boards and the goal stand within the box (+-Width/2, +-Height/2) widened by this much on
// every side.
constexpr long double PositionMargin = 100;
// A board's Angle in degrees, either way.
constexpr long double MaxAngle = 36000;
// GravityY either way (about a hundred times the earth's).
constexpr long double MaxGravity = 1000;
// A barrel's PushX and PushY either way.
constexpr long double MaxPush = 100000;
// Budget and every Stock entry either way.
constexpr long double MaxAmount = 1e9L;
// The building Time: 0 up to this many seconds (about 30 years).
constexpr long double MaxTime = 1e9L;

// While a run is on, a body beyond the box widened by this much on every side, or faster than MaxBodySpeed
// units per second, is taken out of the simulation before the engine steps again.
constexpr double StrayMargin = 1000;
constexpr double MaxBodySpeed = 100000;

}  // namespace LevelLimits
