// The stress pass of the level scene's step: every beam piece's load measured from its joints, one overloaded
// joint per piece broken, the piece coloured by its peak load. The rules themselves are in stress_rules.h.
#include "sim/stress_pass.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "shell/form1.h"
#include "sim/simulation_phases.h"
#include "sim/stress_rules.h"

namespace {

// The forces on the piece's joints, read from the feedback blocks ODE wrote in the last step. A piece is the
// Beam of exactly two records; the first two that hold are its ends. `record` gets their indices.
sim::PieceLoads MeasureLoads(const TForm1& form, const TGLBaseSceneObject* piece, int (&record)[2]) {
  sim::PieceLoads loads;
  for (int j = 0; j < form.BeamEndCount && loads.Ends < 2; ++j) {
    const TBeamEnd& end = form.BeamEnds[j];
    if (end.Beam != piece || !end.Active) continue;
    const dReal* f1 = end.Feedback.f1;
    loads.Force[loads.Ends] = std::sqrt(f1[0] * f1[0] + f1[1] * f1[1]);
    record[loads.Ends++] = j;
  }
  return loads;
}

// Load colours (green to red by peak load over strength) while the stress box is checked, else the library
// material again. Read every call, so the player can switch between the two during a run.
void ColourByLoad(TGLBaseSceneObject* piece, long double strength, TGLMaterialLibrary* library) {
  const sim::LoadColour colour = sim::LoadColourOf(piece->TagFloat / strength);
  piece->Material.FrontProperties.Diffuse.R = colour.Red;
  piece->Material.FrontProperties.Diffuse.G = colour.Green;
  piece->Material.MaterialLibrary = library;
}

}  // namespace

namespace sim {

void BreakJoint(TForm1& form, TBeamEnd& end) {
  dJointSetFeedback(end.JointHandle, nullptr);
  if (end.Joint) end.Joint->SetEnabled(false);
  end.Active = false;
  form.DefectCount += 1;
  form.Sound.PieceBroke(end.Beam ? end.Beam->Tag : -1);  // sound
  if (form.RunReport.FirstBroken == nullptr) {
    form.RunReport.FirstBroken = end.Beam;
    form.RunReport.FirstBreakStep = form.RunReport.StepsRun;
  }
  form.GLLabel7->Caption = form.Text("DEFECTS") + ": " + std::to_string(form.DefectCount);
}

void RunStressPass(TForm1& form) {
  if (!form.Simulating) return;
  TGLMaterialLibrary* const library = form.StressColoursShown() ? nullptr : &form.GLMaterialLibrary1;
  double highestLoad = 0;  // sound: the creak follows the most loaded piece
  for (int ci = 0; ci < form.userworld->Count(); ++ci) {
    TGLBaseSceneObject* const piece = form.userworld->Children(ci);
    if (!editor::IsBeamTag(piece->Tag)) continue;  // connectors carry no load limit
    const long double strength = PieceStrength(piece->Tag, piece->Position.Z);

    int record[2] = {-1, -1};
    const sim::PieceLoads loads = MeasureLoads(form, piece, record);
    const double average = AverageLoad(loads);
    if (average > piece->TagFloat) piece->TagFloat = static_cast<float>(average);  // the run's peak load
    if (strength > 0) highestLoad = std::max(highestLoad, static_cast<double>(average / strength));  // sound
    const int breaking = BreakingEnd(loads, strength);
    if (breaking >= 0) BreakJoint(form, form.BeamEnds[record[breaking]]);

    ColourByLoad(piece, strength, library);
  }
  form.Sound.LoadMeasured(highestLoad);  // sound
}

}  // namespace sim
