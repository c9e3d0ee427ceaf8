#pragma once
// A barrel of the level as the run judges it: its scene object and body, what the barrel pass knows of it,
// and the start state the level gave its body, which every reset writes back (body_state.h).
#include <ode/ode.h>

#include "platform/physics/ode_behaviours.h"
#include "platform/scene/scene_object.h"

struct TBarrelEntry {
  TGLCylinder* Object = nullptr;
  TGLODEDynamic* Body = nullptr;
  long double LastSpeed = -1;  // speed in the step before; -1 before the first step of a run
  bool Intact = true;
  bool Arrived = false;
  dVector3 StartPosition{};
  dVector3 StartLinearVelocity{};
  dVector3 StartAngularVelocity{};
  dVector3 StartForce{};
  dVector3 StartTorque{};
  dMatrix3 StartRotation{};
  dQuaternion StartOrientation{};
};
