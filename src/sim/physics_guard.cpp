#include "sim/physics_guard.h"

#include <string>

#include "platform/forms/application.h"
#include "platform/physics/ode_guard.h"
#include "shell/form1.h"

namespace {

void BreakJointsOf(TForm1& form, const TGLBaseSceneObject* object) {
  for (int i = 0; i < form.BeamEndCount; ++i) {
    TBeamEnd& end = form.BeamEnds[i];
    if (!end.Active || (end.Beam != object && end.Other != object)) continue;
    dJointSetFeedback(end.JointHandle, nullptr);
    if (end.Joint) end.Joint->SetEnabled(false);
    end.Active = false;
    form.DefectCount += 1;
    if (form.RunReport.FirstBroken == nullptr) {
      form.RunReport.FirstBroken = end.Beam;
      form.RunReport.FirstBreakStep = form.RunReport.StepsRun;
    }
    form.GLLabel7->Caption = form.Text("DEFECTS") + ": " + std::to_string(form.DefectCount);
  }
}

void SettleStrayBodies(TForm1& form) {
  for (TGLODEDynamic* body : TakeStrayBodies(form.GLODEManager1)) {
    const TGLBaseSceneObject* object = body->OwnerObject;
    for (TBarrelEntry& barrel : form.Barrels) {
      if (barrel.Body != body) continue;
      barrel.Object->Material.LibMaterialName = "unable";
      barrel.Intact = false;
    }
    BreakJointsOf(form, object);
  }
}

void ReportEngineMessages() {
  // The engine may repeat a warning every step; the player hears of each one once.
  static std::string lastShown;
  for (const std::string& message : TakeEngineMessages()) {
    if (message == lastShown) continue;
    lastShown = message;
    Application().ShowException(message);
  }
}

}  // namespace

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
