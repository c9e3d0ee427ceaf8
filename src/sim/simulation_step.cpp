// The level scene's fixed-rate step: clock, physics, barrels, stress (stress_pass.cpp), camera keys.
#include <cassert>
#include <cmath>
#include <string>

#include "editor/material_spec.h"
#include "level/progress.h"
#include "level/progress_form.h"
#include "platform/os/key_state.h"
#include "shell/form1.h"
#include "sim/physics_guard.h"
#include "sim/simulation_phases.h"
#include "sim/step_rules.h"

namespace {

long double SpeedOf(dBodyID body) {
  const dReal* v = dBodyGetLinearVel(body);
  const long double x = v[0], y = v[1], z = v[2];
  return std::sqrt(x * x + y * y + z * z);
}

void BreakBarrel(TForm1& form, size_t index, TBarrelFailure why) {
  TBarrelEntry& barrel = form.Barrels[index];
  barrel.Object->Material.LibMaterialName = UnableMaterial;
  barrel.Intact = false;
  std::vector<TBarrelFailure>& failures = form.RunReport.BarrelFailures;
  if (failures.size() <= index) failures.resize(index + 1, TBarrelFailure::None);
  if (failures[index] == TBarrelFailure::None) failures[index] = why;  // the first cause is the one to tell
}

bool AllBarrelsArrived(const TForm1& form) {
  for (const TBarrelEntry& barrel : form.Barrels)
    if (!barrel.Arrived) return false;
  return true;
}

// ODE writes each joint's load into the feedback block registered with it, inside BeamEnds. The editor adds
// no records while a run is on, so the array never moves; should it ever, the blocks are registered again
// at their new place before ODE writes into the old one.
void KeepFeedbackRegistered(TForm1& form) {
  for (int i = 0; i < form.BeamEndCount; ++i) {
    const TBeamEnd& end = form.BeamEnds[i];
    if (!end.Active) continue;
    if (dJointGetFeedback(end.JointHandle) == &end.Feedback) return;
    assert(!"BeamEnds moved while its joints were registered");
    for (int j = i; j < form.BeamEndCount; ++j)
      if (form.BeamEnds[j].Active)
        dJointSetFeedback(form.BeamEnds[j].JointHandle, &form.BeamEnds[j].Feedback);
    return;
  }
}

}  // namespace

namespace sim {

void RunLevelClock(TForm1& form, double deltaTime) {
  if (form.Simulating || form.CurrentLevel.IsDone()) return;
  form.CurrentLevel.Time += deltaTime;
  form.LevelTimeText = level::LevelTimeText(form.CurrentLevel.Time);
  form.GLLabel13->Caption = form.Text("TIME") + ": " + form.LevelTimeText;
}

void RunPhysicsStep(TForm1& form, double deltaTime, double newTime) {
  if (!form.Simulating) return;
  if (form.AimCube) form.AimCube->SetTurnAngle(static_cast<float>(newTime * 100));
  KeepFeedbackRegistered(form);
  StepPhysics(form, deltaTime);
  form.RunReport.StepsRun += 1;
}

void RunBarrelPass(TForm1& form, double deltaTime) {
  if (!form.Simulating) return;
  for (size_t i = 0; i < form.Barrels.size(); ++i) {
    TBarrelEntry& barrel = form.Barrels[i];
    const dBodyID body = barrel.Body->Body();
    const TGLCoordinates& at = barrel.Object->Position;
    // The barrel camera rides just above the first barrel, whatever its state.
    if (i == 0) form.GLCamera4->Position.SetPoint(at.X, at.Y + 0.75f, 1);

    if (!barrel.Arrived && barrel.Intact &&
        InsideGoalSquare(at.X, at.Y, form.CurrentLevel.AimX, form.CurrentLevel.AimY)) {
      if (ArrivesTooFast(SpeedOf(body), deltaTime)) {
        BreakBarrel(form, i, TBarrelFailure::TooFastIntoGoal);
      } else {
        barrel.Arrived = true;
        barrel.Object->Visible = false;
        form.Sound.Hear(sound::TEvent::BarrelInGoal);  // sound
        // A win resets the run; the rest of the pass then sees the restored start state.
        if (AllBarrelsArrived(form)) {
          form.Sound.Hear(sound::TEvent::LevelWon);  // sound
          level::WinLevel(form);
        }
      }
    }

    const long double speed = SpeedOf(body);
    if (KnockedTooHard(barrel.LastSpeed, speed, deltaTime))
      BreakBarrel(form, i, TBarrelFailure::KnockedTooHard);
    barrel.LastSpeed = speed;
    // sound: the barrel's roll, knocks and whether it still moves.
    if (form.Simulating) {
      const dReal* v = dBodyGetLinearVel(body);
      form.Sound.BarrelStepped(i, {v[0], v[1], barrel.Intact, barrel.Arrived},
                               static_cast<double>(form.CurrentLevel.GravityY) * deltaTime);
    }

    // Barrels roll in the plane of play: no drift in depth, no tumbling out of it.
    const dReal* position = dBodyGetPosition(body);
    dBodySetPosition(body, position[0], position[1], 0);
    const dReal* spin = dBodyGetAngularVel(body);
    dBodySetAngularVel(body, 0, 0, spin[2]);
  }
}

void RunCameraKeys(TForm1& form) {
  TAsyncKeyState& keys = os::AsyncKeyState();
  TGLCoordinates& at = form.GLCamera1->Position;
  const long double halfWidth = form.CurrentLevel.Width / 2;
  const long double halfHeight = form.CurrentLevel.Height / 2;
  // Every key is asked every call, so a press since the last call is never left pending.
  if (keys.GetAsyncKeyState(vk::Right) && at.X < halfWidth) at.X += 0.1f;
  if (keys.GetAsyncKeyState(vk::Left) && at.X > -halfWidth) at.X -= 0.1f;
  if (keys.GetAsyncKeyState(vk::Up) && at.Y < halfHeight) at.Y += 0.1f;
  if (keys.GetAsyncKeyState(vk::Down) && at.Y > -halfHeight) at.Y -= 0.1f;
  if (keys.GetAsyncKeyState(vk::Add) && at.Z > 2) at.Z -= 0.25f;
  if (keys.GetAsyncKeyState(vk::Subtract) && at.Z < 25) at.Z += 0.25f;
}

}  // namespace sim

void TForm1::GLCadencer1Progress(double deltaTime, double newTime) {
  sim::RunLevelClock(*this, deltaTime);
  // Pause and slow motion leave out whole steps of the physics, never shorten one, so a slowed run ends as a
  // normal one; the camera keys keep their pace.
  if (!Simulating || sim::PhysicsStepDue(RunReport)) {
    sim::RunPhysicsStep(*this, deltaTime, newTime);
    sim::RunBarrelPass(*this, deltaTime);
    sim::RunStressPass(*this);
  }
  sim::RunCameraKeys(*this);
  Sound.LevelFrame(RunReport.Paused, RunReport.SlowDivisor);  // sound
  ShowRunReport(newTime);
}
