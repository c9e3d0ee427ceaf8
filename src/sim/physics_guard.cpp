#include "sim/physics_guard.h"

#include <string>

#include "editor/material_spec.h"
#include "platform/forms/application.h"
#include "platform/physics/ode_guard.h"
#include "shell/form1.h"
#include "sim/stress_pass.h"

namespace {

// Every joint that still holds the object (as its beam or its connector) breaks.
void BreakJointsOf(TForm1& form, const TGLBaseSceneObject* object) {
  for (int i = 0; i < form.BeamEndCount; ++i) {
    TBeamEnd& end = form.BeamEnds[i];
    if (end.Active && (end.Beam == object || end.Other == object)) sim::BreakJoint(form, end);
  }
}

void SettleStrayBodies(TForm1& form) {
  for (TGLODEDynamic* body : physics::TakeStrayBodies(form.GLODEManager1)) {
    const TGLBaseSceneObject* object = body->OwnerObject;
    for (TBarrelEntry& barrel : form.Barrels) {
      if (barrel.Body != body) continue;
      barrel.Object->Material.LibMaterialName = UnableMaterial;
      barrel.Intact = false;
    }
    BreakJointsOf(form, object);
  }
}

void ReportEngineMessages() {
  // The engine may repeat a warning every step; the player hears of each one once.
  static std::string lastShown;
  for (const std::string& message : physics::TakeEngineMessages()) {
    if (message == lastShown) continue;
    lastShown = message;
    forms::Application().ShowException(message);
  }
}

}  // namespace

namespace sim {

void StepPhysics(TForm1& form, double deltaTime) {
  try {
    form.GLODEManager1.Step(deltaTime);
  } catch (const EPhysicsError&) {
    SettleStrayBodies(form);
    // Nothing the engine held in that step can be trusted: every body goes back to where the run started.
    if (form.Simulating) form.GLButton1ButtonClick(form.GLButton1);
    throw;
  }
  SettleStrayBodies(form);
  ReportEngineMessages();
}

}  // namespace sim
