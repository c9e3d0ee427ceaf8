// The stress pass of the level scene's step: every beam piece's load measured from its joints and one
// overloaded joint per piece broken. The rules themselves are in stress_rules.h.
#include "sim/stress_pass.h"

#include <algorithm>
#include <cmath>

#include "sim/stress_rules.h"

namespace {

// The forces on the piece's joints, read from the feedback blocks ODE wrote in the last step. A piece is the
// Beam of exactly two records; the first two that hold are its ends. `record` gets their indices.
sim::PieceLoads MeasureLoads(const editor::Construction& c, const sim::Run& run, editor::PieceHandle piece,
                             int (&record)[2]) {
  sim::PieceLoads loads;
  for (int j = 0; j < c.BeamEndCount && loads.Ends < 2; ++j) {
    const TBeamEnd& end = c.BeamEnds[j];
    if (end.Beam != piece || !end.Active) continue;
    const dReal* f1 = run.JointFeedback[j].f1;
    loads.Force[loads.Ends] = std::sqrt(f1[0] * f1[0] + f1[1] * f1[1]);
    record[loads.Ends++] = j;
  }
  return loads;
}

}  // namespace

namespace sim {

float PieceDepth(const editor::Piece& piece) {
  if (piece.Body != nullptr && piece.Body->Body() != nullptr)
    return static_cast<float>(dBodyGetPosition(piece.Body->Body())[2]);
  return piece.Z;
}

long double StrengthOf(const editor::Piece& piece) {
  return PieceStrength(piece.Material, PieceDepth(piece));
}

void BreakJoint(editor::Construction& c, Run& run, TBeamEnd& end, StepEvents* events) {
  editor::Piece* piece = c.Pieces.Find(end.Beam);
  if (events) events->PiecesBroken.push_back(piece ? piece->Material : -1);
  if (piece) piece->Broken = true;
  dJointSetFeedback(end.JointHandle, nullptr);
  if (end.Joint) end.Joint->SetEnabled(false);
  end.Active = false;
  run.DefectCount += 1;
  if (!run.RunReport.FirstBroken.Valid()) {
    run.RunReport.FirstBroken = end.Beam;
    run.RunReport.FirstBreakStep = run.RunReport.StepsRun;
  }
}

void RunStressPass(editor::Construction& c, Run& run, StepEvents* events) {
  for (const editor::PieceHandle handle : c.Pieces.InOrder()) {
    editor::Piece& piece = *c.Pieces.Find(handle);
    if (!piece.IsBeam()) continue;  // connectors carry no load limit
    const long double strength = StrengthOf(piece);

    int record[2] = {-1, -1};
    const PieceLoads loads = MeasureLoads(c, run, handle, record);
    const double average = AverageLoad(loads);
    if (average > piece.PeakLoad) piece.PeakLoad = static_cast<float>(average);  // the run's peak load
    if (events && strength > 0)
      events->HighestLoad = std::max(events->HighestLoad, static_cast<double>(average / strength));
    const int breaking = BreakingEnd(loads, strength);
    if (breaking >= 0) BreakJoint(c, run, c.BeamEnds[record[breaking]], events);
  }
}

}  // namespace sim
