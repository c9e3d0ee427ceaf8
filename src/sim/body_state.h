#pragma once
// Saving and restoring the pose and motion of ODE bodies, so a reset puts a structure back exactly.
//
// The orientation is written as rotation matrix then quaternion. ODE normalises the quaternion and derives
// the matrix from it, so the final orientation depends on the written values alone, never on what the body
// held before: writing the same saved state always gives the same bits. A run therefore starts from a
// written state too (see BuildPhysics), and every reset reproduces it exactly.
#include <ode/ode.h>

struct TBodyState;
struct TBarrelEntry;

// The body's position, quaternion and rotation; velocities, force and torque zero (a structure starts at
// rest).
TBodyState ReadBodyPose(dBodyID body);

// Position, rotation, quaternion, linear and angular velocity, force and torque, in that order.
void WriteBodyState(dBodyID body, const TBodyState& state);

// The barrel's level start state into its body: rotation, linear and angular velocity, force (the level's
// push), torque, position, orientation.
void WriteBarrelStartState(const TBarrelEntry& barrel);
