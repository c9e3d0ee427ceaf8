#include "sim/physics_guard.h"

#include <string>

#include "editor/material_spec.h"
#include "platform/physics/ode_guard.h"
#include "sim/simulation.h"
#include "sim/stress_pass.h"

namespace {

// Every joint that still holds the piece of the body (as its beam or its connector) breaks.
void BreakJointsOf(editor::Construction& c, sim::Run& run, const TGLODEDynamic* body,
                   sim::StepEvents* events) {
  editor::PieceHandle piece;
  for (const editor::PieceHandle handle : c.Pieces.InOrder())
    if (c.Pieces.Find(handle)->Body == body) piece = handle;
  if (!piece.Valid()) return;
  for (int i = 0; i < c.BeamEndCount; ++i) {
    TBeamEnd& end = c.BeamEnds[i];
    if (end.Active && (end.Beam == piece || end.Other == piece)) sim::BreakJoint(c, run, end, events);
  }
}

void SettleStrayBodies(level::Session& level, editor::Construction& c, sim::Run& run,
                       sim::StepEvents* events) {
  for (TGLODEDynamic* body : physics::TakeStrayBodies(level.GLODEManager1)) {
    for (size_t i = 0; i < run.Barrels.size(); ++i) {
      TBarrelEntry& barrel = run.Barrels[i];
      if (barrel.Body != body) continue;
      barrel.Object->Material.LibMaterialName = UnableMaterial;
      barrel.Intact = false;
      if (events) events->BarrelsBroken.push_back(i);
    }
    BreakJointsOf(c, run, body, events);
  }
}

void CollectEngineMessages(sim::StepEvents& events) {
  // The engine may repeat a warning every step; the player hears of each one once.
  static std::string lastShown;
  for (const std::string& message : physics::TakeEngineMessages()) {
    if (message == lastShown) continue;
    lastShown = message;
    events.EngineMessages.push_back(message);
  }
}

}  // namespace

namespace sim {

void StepPhysics(level::Session& level, editor::Construction& c, Run& run, double deltaTime,
                 StepEvents& events) {
  try {
    level.GLODEManager1.Step(deltaTime);
  } catch (const EPhysicsError&) {
    SettleStrayBodies(level, c, run, nullptr);
    // Nothing the engine held in that step can be trusted: every body goes back to where the run started.
    if (run.Simulating) ResetRun(level, c, run);
    throw;
  }
  SettleStrayBodies(level, c, run, &events);
  CollectEngineMessages(events);
}

}  // namespace sim
