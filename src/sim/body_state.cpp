/*
 * Copies a body's pose out of ODE into plain arrays and writes pose and motion back, with one
 * writer for a TBodyState and one for the start fields of a barrel's entry.
 */
#include "sim/body_state.h"

#include <cstring>

#include "sim/barrel_entry.h"

namespace sim {

TBodyState ReadBodyPose(dBodyID body) {
  TBodyState state{};
  // Three components only: ODE's dVector3 has a fourth, padding element, which stays zero from the
  // initialiser above.
  std::memcpy(state.Position, dBodyGetPosition(body), sizeof(dReal) * 3);
  std::memcpy(state.Quaternion, dBodyGetQuaternion(body), sizeof(dQuaternion));
  std::memcpy(state.Rotation, dBodyGetRotation(body), sizeof(dMatrix3));
  return state;
}

void WriteBodyState(dBodyID body, const TBodyState& state) {
  dBodySetPosition(body, state.Position[0], state.Position[1], state.Position[2]);
  dBodySetQuaternion(body, state.Quaternion);
  dBodySetLinearVel(body, state.LinearVelocity[0], state.LinearVelocity[1], state.LinearVelocity[2]);
  dBodySetAngularVel(body, state.AngularVelocity[0], state.AngularVelocity[1], state.AngularVelocity[2]);
  // Replaces whatever force has accumulated on the body instead of adding to it.
  dBodySetForce(body, state.Force[0], state.Force[1], state.Force[2]);
  dBodySetTorque(body, state.Torque[0], state.Torque[1], state.Torque[2]);
}

void WriteBarrelStartState(const TBarrelEntry& barrel) {
  // The entry's Body must be non-null and its ODE body must already exist.
  const dBodyID body = barrel.Body->Body();
  dBodySetPosition(body, barrel.StartPosition[0], barrel.StartPosition[1], barrel.StartPosition[2]);
  dBodySetQuaternion(body, barrel.StartOrientation);
  dBodySetLinearVel(body, barrel.StartLinearVelocity[0], barrel.StartLinearVelocity[1],
                    barrel.StartLinearVelocity[2]);
  dBodySetAngularVel(body, barrel.StartAngularVelocity[0], barrel.StartAngularVelocity[1],
                     barrel.StartAngularVelocity[2]);
  // ODE clears a body's force after each step, so this push acts in the next step only and needs
  // writing again for another run.
  dBodySetForce(body, barrel.StartForce[0], barrel.StartForce[1], barrel.StartForce[2]);
  dBodySetTorque(body, barrel.StartTorque[0], barrel.StartTorque[1], barrel.StartTorque[2]);
}

}  // namespace sim
