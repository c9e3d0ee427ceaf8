#pragma once
// The records of the player's construction: the points beams may start from, and every beam piece's two ends
// with the fixed joints that hold them during a run.
#include <ode/ode.h>

#include <array>

#include "platform/physics/ode_joints.h"
#include "platform/scene/scene_object.h"

// A construction point: a level anchor or a connector.
struct TPointEntry {
  long double X = 0, Y = 0;
  TGLBaseSceneObject* Marker = nullptr;
};

// One end of one beam piece, and the fixed joint that holds it during a run.
struct TBeamEnd {
  bool Active = false;
  dJointID JointHandle = nullptr;
  dJointFeedback Feedback{};  // ODE writes into it while the joint is registered: the array must not move
  TGLCube* Beam = nullptr;
  TGLBaseSceneObject* Other = nullptr;  // connector cube, or none for a level anchor (held to the world)
  std::array<float, 4> Point{};
  TODEJointBase* Joint = nullptr;
  long double RollAngle = 0;
};
