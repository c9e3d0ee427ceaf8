// Turning the construction into welded physics bodies at run start, and back at reset.
#include <cassert>

#include "shell/form1.h"
#include "sim/body_state.h"

namespace {

constexpr TColor ZeroStressColour{0, 1, 0, 1};

// Every body starts a run from a state that was written into it, so a reset, which writes the same values,
// reproduces the start bit for bit (see body_state.h). Saves the construction's poses on the way.
void PutBodiesAtStart(TForm1& form) {
  form.SavedBodies.assign(form.ConstructionBodies.size(), TBodyState{});
  for (size_t k = 0; k < form.ConstructionBodies.size(); ++k) {
    const dBodyID body = form.ConstructionBodies[k]->Body();
    form.SavedBodies[k] = ReadBodyPose(body);
    WriteBodyState(body, form.SavedBodies[k]);
  }
  for (const TBarrelEntry& barrel : form.Barrels) WriteBarrelStartState(barrel);
}

}  // namespace

void TForm1::BuildPhysics() {
  // QuickStep shuffles its constraints with ODE's generator: the same seed and the same start state make
  // every run of the same construction play out the same way.
  GLODEManager1.SeedRandom();
  DefectCount = 0;
  PutBodiesAtStart(*this);

  // The joints keep the addresses of the feedback blocks inside BeamEnds: the editor adds no records while a
  // run is on, and the step checks that the array has not moved.
  for (int i = 0; i < BeamEndCount; ++i) {
    TBeamEnd& end = BeamEnds[i];
    auto* joint = GLODEJointList1.Add<TODEJointFixed>();
    joint->SetManager(&GLODEManager1);
    joint->SetObject1(end.Beam);
    joint->SetObject2(end.Other);
    dJointSetFixed(joint->JointID());
    end.Feedback = dJointFeedback{};  // nothing of the previous run may be read as this run's load
    dJointSetFeedback(joint->JointID(), &end.Feedback);
    end.JointHandle = joint->JointID();
    end.Joint = joint;
    end.Active = true;
    if (end.Beam) end.Beam->Material.FrontProperties.Diffuse = ZeroStressColour;
  }

  for (TBarrelEntry& barrel : Barrels) barrel.Body->SetEnabled(true);

  // SavedBodies was filled above with the poses the bodies start from; velocities, force and torque are zero.
  assert(SavedBodies.size() == ConstructionBodies.size());
  for (TGLODEDynamic* body : ConstructionBodies) body->SetEnabled(true);

  for (int i = 0; i < userworld->Count(); ++i) userworld->Children(i)->TagFloat = 0;
}

void TForm1::ResetPhysics() {
  Simulating = false;
  GLLabel7->Caption = Text("DEFECTS") + ": 0";
  GLCadencer1.SetEnabled(false);

  for (int i = 0; i < BeamEndCount; ++i) {
    TBeamEnd& end = BeamEnds[i];
    if (end.Joint) GLODEJointList1.Delete(end.Joint);
    end.Joint = nullptr;
    end.JointHandle = nullptr;
    end.Active = false;
  }
  GLODEJointList1.Clear();

  // The editor adds and removes no body while a run is on, so the saved states still match the bodies.
  assert(SavedBodies.size() == ConstructionBodies.size());
  for (size_t k = 0; k < SavedBodies.size() && k < ConstructionBodies.size(); ++k) {
    WriteBodyState(ConstructionBodies[k]->Body(), SavedBodies[k]);
    ConstructionBodies[k]->SetEnabled(false);
  }

  for (int i = 0; i < BeamEndCount; ++i) {
    TGLCube* beam = BeamEnds[i].Beam;
    if (!beam) continue;
    beam->Material.FrontProperties.Diffuse = ZeroStressColour;
    beam->Material.MaterialLibrary = &GLMaterialLibrary1;
  }

  for (TBarrelEntry& barrel : Barrels) {
    barrel.Object->Material.LibMaterialName = "barrel";
    barrel.Intact = true;
    barrel.Arrived = false;
    barrel.LastSpeed = -1;
    barrel.Object->Visible = true;
    WriteBarrelStartState(barrel);
    barrel.Body->SetEnabled(false);
  }

  GLODEManager1.Step(0);
  GLCadencer1.SetEnabled(true);
}
