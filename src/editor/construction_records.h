#pragma once
// The records of the player's construction: its pieces (piece_table.h), the points beams may start from, and
// every beam piece's two ends with the fixed joint that holds each during a run.
#include <ode/ode.h>

#include <array>

#include "editor/piece_table.h"
#include "platform/physics/ode_joints.h"
#include "platform/scene/scene_object.h"

// A construction point: a level anchor or a connector.
struct TPointEntry {
  long double X = 0, Y = 0;
  TGLBaseSceneObject* Marker = nullptr;  // the object that shows it
  editor::PieceHandle Connector;         // the connector piece, or none for a level anchor
};

// One end of one beam piece, and the fixed joint that holds it during a run. The load ODE measures at the
// joint is written into the run's feedback blocks (sim::Run::JointFeedback), which never move.
struct TBeamEnd {
  bool Active = false;
  dJointID JointHandle = nullptr;
  editor::PieceHandle Beam;
  editor::PieceHandle Other;  // the connector, or none for a level anchor (held to the world)
  std::array<float, 4> Point{};
  TODEJointBase* Joint = nullptr;
  long double RollAngle = 0;
};
