// The stress pass of the level scene's step: every beam piece's load measured from its joints and one
// overloaded joint per piece broken. The rules themselves are in stress_rules.h.
#include "sim/stress_pass.h"

#include <algorithm>
#include <cmath>

#include "sim/stress_rules.h"

namespace {

// The forces on the piece's joints, read from the feedback blocks ODE wrote in the last step. A piece is the
// Beam of exactly two records; the first two that hold are its ends. `record` gets their indices.
sim::PieceLoads MeasureLoads(const editor::Construction& c, const TGLBaseSceneObject* piece,
                             int (&record)[2]) {
  sim::PieceLoads loads;
  for (int j = 0; j < c.BeamEndCount && loads.Ends < 2; ++j) {
    const TBeamEnd& end = c.BeamEnds[j];
    if (end.Beam != piece || !end.Active) continue;
    const dReal* f1 = end.Feedback.f1;
    loads.Force[loads.Ends] = std::sqrt(f1[0] * f1[0] + f1[1] * f1[1]);
    record[loads.Ends++] = j;
  }
  return loads;
}

}  // namespace

namespace sim {

void BreakJoint(Run& run, TBeamEnd& end, StepEvents* events) {
  if (events) events->PiecesBroken.push_back(end.Beam ? end.Beam->Tag : -1);
  dJointSetFeedback(end.JointHandle, nullptr);
  if (end.Joint) end.Joint->SetEnabled(false);
  end.Active = false;
  run.DefectCount += 1;
  if (run.RunReport.FirstBroken == nullptr) {
    run.RunReport.FirstBroken = end.Beam;
    run.RunReport.FirstBreakStep = run.RunReport.StepsRun;
  }
}

void RunStressPass(const level::Session& level, editor::Construction& c, Run& run, StepEvents* events) {
  for (int ci = 0; ci < level.userworld->Count(); ++ci) {
    TGLBaseSceneObject* const piece = level.userworld->Children(ci);
    if (!editor::IsBeamTag(piece->Tag)) continue;  // connectors carry no load limit
    const long double strength = PieceStrength(piece->Tag, piece->Position.Z);

    int record[2] = {-1, -1};
    const PieceLoads loads = MeasureLoads(c, piece, record);
    const double average = AverageLoad(loads);
    if (average > piece->TagFloat) piece->TagFloat = static_cast<float>(average);  // the run's peak load
    if (events && strength > 0)
      events->HighestLoad = std::max(events->HighestLoad, static_cast<double>(average / strength));
    const int breaking = BreakingEnd(loads, strength);
    if (breaking >= 0) BreakJoint(run, c.BeamEnds[record[breaking]], events);
  }
}

}  // namespace sim
