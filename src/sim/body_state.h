#pragma once
// Saving and restoring the pose and motion of ODE bodies, so a reset puts a structure back exactly.
//
// The orientation is written as the quaternion alone: ODE normalises it and derives the rotation matrix from
// it, so what a body holds afterwards depends on the written values only, never on what it held before.
// A run starts from a written state (see BuildPhysics) and every reset writes the same saved values, so each
// reproduces that start bit for bit. The saved values themselves are never read back from a body a reset
// wrote: normalising an already normalised quaternion may change its last bits.
#include <ode/ode.h>

struct TBarrelEntry;

// The saved pose and motion of one body; engine precision so a reset is exact.
struct TBodyState {
  dMatrix3 Rotation{};
  dVector3 Position{};
  dVector3 LinearVelocity{};
  dVector3 AngularVelocity{};
  dVector3 Force{};
  dVector3 Torque{};
  dQuaternion Quaternion{};
};

namespace sim {

// The body's position, quaternion and rotation; velocities, force and torque zero (a structure starts at
// rest).
TBodyState ReadBodyPose(dBodyID body);

// Position, orientation (the quaternion), linear and angular velocity, force and torque.
void WriteBodyState(dBodyID body, const TBodyState& state);

// The barrel's level start state into its body: position, orientation, linear and angular velocity, force
// (the level's push) and torque.
void WriteBarrelStartState(const TBarrelEntry& barrel);

}  // namespace sim
