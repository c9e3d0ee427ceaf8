// The level scene's fixed-rate step: the building clock, then while a run is on the physics, the barrels and
// the loads (stress_pass.cpp).
#include <cmath>
#include <string>

#include "editor/material_spec.h"
#include "sim/physics_guard.h"
#include "sim/simulation.h"
#include "sim/step_rules.h"
#include "sim/stress_pass.h"

namespace {

long double SpeedOf(dBodyID body) {
  const dReal* v = dBodyGetLinearVel(body);
  const long double x = v[0], y = v[1], z = v[2];
  return std::sqrt(x * x + y * y + z * z);
}

void BreakBarrel(sim::Run& run, size_t index, TBarrelFailure why, sim::StepEvents& events) {
  TBarrelEntry& barrel = run.Barrels[index];
  barrel.Object->Material.LibMaterialName = UnableMaterial;
  barrel.Intact = false;
  std::vector<TBarrelFailure>& failures = run.RunReport.BarrelFailures;
  if (failures.size() <= index) failures.resize(index + 1, TBarrelFailure::None);
  if (failures[index] == TBarrelFailure::None) failures[index] = why;  // the first cause is the one to tell
  events.BarrelsBroken.push_back(index);
}

bool AllBarrelsArrived(const sim::Run& run) {
  for (const TBarrelEntry& barrel : run.Barrels)
    if (!barrel.Arrived) return false;
  return true;
}

}  // namespace

namespace sim {

void RunBarrelPass(const level::Session& level, Run& run, double deltaTime, StepEvents& events) {
  for (size_t i = 0; i < run.Barrels.size(); ++i) {
    TBarrelEntry& barrel = run.Barrels[i];
    const dBodyID body = barrel.Body->Body();
    const TGLCoordinates& at = barrel.Object->Position;

    if (!barrel.Arrived && barrel.Intact &&
        sim::InsideGoalSquare(at.X, at.Y, level.CurrentLevel.AimX, level.CurrentLevel.AimY)) {
      if (sim::ArrivesTooFast(SpeedOf(body), deltaTime)) {
        BreakBarrel(run, i, TBarrelFailure::TooFastIntoGoal, events);
      } else {
        barrel.Arrived = true;
        barrel.Object->Visible = false;
        events.Arrived.push_back(i);
        if (AllBarrelsArrived(run)) {
          events.LevelWon = true;
          return;
        }
      }
    }

    const long double speed = SpeedOf(body);
    if (sim::KnockedTooHard(barrel.LastSpeed, speed, deltaTime))
      BreakBarrel(run, i, TBarrelFailure::KnockedTooHard, events);
    barrel.LastSpeed = speed;

    // Barrels roll in the plane of play: no drift in depth, no tumbling out of it.
    const dReal* position = dBodyGetPosition(body);
    dBodySetPosition(body, position[0], position[1], 0);
    const dReal* spin = dBodyGetAngularVel(body);
    dBodySetAngularVel(body, 0, 0, spin[2]);
  }
}

PlaneVelocity BarrelVelocity(const TBarrelEntry& barrel) {
  const dReal* v = dBodyGetLinearVel(barrel.Body->Body());
  const dReal* spin = dBodyGetAngularVel(barrel.Body->Body());
  return {v[0], v[1], spin[2]};
}

bool RunLevelClock(level::Session& level, const Run& run, double deltaTime) {
  if (run.Simulating || level.CurrentLevel.IsDone()) return false;
  level.CurrentLevel.Time += deltaTime;
  return true;
}

StepEvents StepRun(level::Session& level, editor::Construction& c, Run& run, double deltaTime) {
  StepEvents events;
  // Pause and slow motion leave out whole steps of the physics, never shorten one, so a slowed run ends as a
  // normal one.
  if (!run.Simulating || !PhysicsStepDue(run.RunReport)) return events;
  events.Stepped = true;
  const int defectsBefore = run.DefectCount;
  StepPhysics(level, c, run, deltaTime, events);
  run.RunReport.StepsRun += 1;
  RunBarrelPass(level, run, deltaTime, events);
  if (!events.LevelWon) RunStressPass(c, run, &events);
  events.JointsBroken = run.DefectCount - defectsBefore;
  return events;
}

}  // namespace sim
