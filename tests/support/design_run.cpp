#include "support/design_run.h"

#include <algorithm>
#include <cstdio>

#include "level/level_text.h"
#include "shell/form1.h"
#include "sim/simulation.h"
#include "support/solution_builder.h"
#include "text/key_value_lines.h"

namespace {

bool Near(float a, float b) {
  return std::fabs(a - b) < 0.01f;
}

}  // namespace

LevelRecord ReadDesign(const std::string& levelTextFile) {
  return level::ParseLevelText(text::ReadWholeFile(levelTextFile, "Level design"), levelTextFile);
}

std::vector<SolutionBeam> ReadConstruction(const std::string& solutionFile) {
  return level::ParseSolution(text::ReadWholeFile(solutionFile, "Construction"), solutionFile);
}

std::vector<SolutionBeam> ShuffledBuildingOrder(const std::vector<SolutionBeam>& beams,
                                                const LevelRecord& level, std::mt19937& random) {
  std::vector<std::pair<float, float>> points;
  for (int a = 0; a < level.AnchorsUsed(); ++a)
    points.emplace_back(static_cast<float>(level.Anchors[a].X), static_cast<float>(level.Anchors[a].Y));
  auto known = [&](float x, float y) {
    return std::any_of(points.begin(), points.end(),
                       [&](const auto& p) { return Near(p.first, x) && Near(p.second, y); });
  };
  std::vector<SolutionBeam> left = beams, order;
  while (!left.empty()) {
    std::vector<size_t> ready;
    for (size_t i = 0; i < left.size(); ++i)
      if (known(left[i].X1, left[i].Y1)) ready.push_back(i);
    if (ready.empty()) return beams;  // a beam that starts nowhere: let building report it
    const size_t pick = ready[std::uniform_int_distribution<size_t>(0, ready.size() - 1)(random)];
    order.push_back(left[pick]);
    points.emplace_back(left[pick].X2, left[pick].Y2);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return order;
}

std::string BuildConstruction(TForm1& form, const std::vector<SolutionBeam>& beams) {
  for (const SolutionBeam& beam : beams) {
    const std::string where = "line " + std::to_string(beam.Line) + ": ";
    for (const auto& [x, y] : {std::pair{beam.X1, beam.Y1}, std::pair{beam.X2, beam.Y2}}) {
      const std::string problem = GridPointReachProblem(form, x, y);
      if (!problem.empty()) return where + problem;
    }
    const int before = form.Core.Level.userworld->Count();
    BuildBeam(form, beam);
    if (form.Core.Level.userworld->Count() == before)
      return where + "not placed (too long or short, overlapping, or over budget or stock)";
    if (!Near(form.Core.Construction.StartPoint[0], beam.X1) ||
        !Near(form.Core.Construction.StartPoint[1], beam.Y1) ||
        !Near(form.Core.Construction.EndPoint[0], beam.X2) ||
        !Near(form.Core.Construction.EndPoint[1], beam.Y2))
      return where + "dragged between other grid points";
    if (form.Core.Level.CurrentLevel.Budget - form.ConstructionCost() < 0) return where + "over budget";
  }
  return "";
}

std::string DesignRun::Summary() const {
  char text[200];
  std::snprintf(text, sizeof text,
                "won %s, load %.2f, knock %.2f, arrival %.2f, defects %d, barrels broken %d, arrived %d",
                WinStep < 0 ? "no" : std::to_string(WinStep * sim::StepSeconds).c_str(), PeakLoad, WorstKnock,
                WorstArrival, Defects, BrokenBarrels, ArrivedBarrels);
  return Refused.empty() ? text : "refused: " + Refused;
}

DesignRun FromOutcome(const core::DesignOutcome& outcome) {
  DesignRun run;
  run.WinStep = outcome.Won ? outcome.Steps : -1;
  run.PeakLoad = outcome.PeakLoad;
  run.WorstKnock = outcome.WorstKnock;
  run.WorstArrival = outcome.WorstArrival;
  run.Defects = outcome.Defects;
  run.BrokenBarrels = outcome.BrokenBarrels;
  run.ArrivedBarrels = outcome.ArrivedBarrels;
  run.Fingerprint = outcome.Fingerprint;
  run.Trace = outcome.Trace;
  if (!outcome.Built) run.Refused = outcome.Reason;
  return run;
}

DesignRun RunDesignInCore(const LevelRecord& level, const std::vector<SolutionBeam>& beams) {
  return FromOutcome(core::RunDesign(level, beams));
}

DesignRun RunConstruction(TForm1& form, int maxSteps) {
  form.GLButton1ButtonClick(form.GLButton1);
  if (!form.Core.Run.Simulating) return DesignRun{};
  TLevelCore& core = form.Core;
  core::RunMeter meter(core);
  double now = 0;
  for (int step = 1; step <= maxSteps; ++step) {
    now += sim::StepSeconds;
    // The frame step's order: the core's step, measured before the form shows it (a win resets the run).
    const sim::StepEvents events = sim::StepRun(core.Level, core.Construction, core.Run, sim::StepSeconds);
    const bool over = meter.AfterStep(core, step, events.LevelWon);
    form.ShowStep(events, now);
    if (over) break;
  }
  return FromOutcome(meter.Outcome(core));
}
