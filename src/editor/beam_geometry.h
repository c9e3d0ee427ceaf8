#pragma once
// Geometry rules of beams in the level plane: direction, angle folding, the 0.01 tolerance and the test that
// two beams lie on one line and overlap. Pure functions; angles of scene objects are degrees, directions
// radians.
#include <array>

#include "platform/scene/scene_object.h"

using ScenePoint = std::array<float, 4>;  // X, Y, Z, W as the editor records points

namespace editor {

// Direction of end - start in radians, counter-clockwise from +X, in [0, 2*pi) for every non-zero vector.
long double DirectionAngle(const ScenePoint& start, const ScenePoint& end);

// The roll angle (degrees, single precision as the scene keeps it) of a beam between two points: the
// direction from the leftmost point (the lower one of two above each other) to the other, plus 90. Both
// orders of the points give the same bits, so a beam does not depend on the end its drag started from.
float BeamRollAngle(const ScenePoint& a, const ScenePoint& b);

// Degrees folded into [0, 180).
long double ReduceTo180(long double degrees);

// The nearest multiple of step, in single precision with ties to even: a point halfway between two grid lines
// goes to the even one. The grid's origin is 0.
float SnapToGrid(float value, float step);

// Equal within 0.01 (both bounds strict).
bool SameValue(long double a, long double b);

// What the overlap test needs of a beam cube: its centre, roll angle (degrees) and height (along the beam).
struct BeamLine {
  long double X = 0, Y = 0, RollAngle = 0, Height = 0;
};

inline BeamLine BeamLineOf(const TGLCube& cube) {
  return {cube.Position.X, cube.Position.Y, cube.RollAngle(), cube.CubeHeight};
}

// True when `self` lies on the line of `other` and their segments overlap by more than touching end to end.
bool BeamsOverlap(const BeamLine& other, const BeamLine& self);
inline bool BeamsOverlap(const TGLCube& other, const TGLCube& self) {
  return BeamsOverlap(BeamLineOf(other), BeamLineOf(self));
}

}  // namespace editor
