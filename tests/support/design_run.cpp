/*
 * Reads level designs and constructions from text, reorders or flips the beams for variant builds,
 * and plays the result with or without a form. On the form route, beams are dragged one by one and
 * checked against the form's state, then the run is started and stepped under a meter. The
 * form-free route hands level and beams to the core in one call. Both end in the same outcome
 * conversion, so their results have one shape. Building and deleting report trouble as text, where
 * an empty string means success.
 */
#include "support/design_run.h"

#include <algorithm>
#include <cstdio>

#include "level/level_text.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"
#include "sim/simulation.h"
#include "support/solution_builder.h"
#include "text/key_value_lines.h"

namespace {

// The bound is absolute and strict: 2.0 and 2.005 count as one point, 2.0 and 2.02 do not.
bool Near(float a, float b) {
  return std::fabs(a - b) < 0.01f;
}

// The points a beam may start from while a construction is built: the level's anchors, then every end placed.
class KnownPoints {
 public:
  explicit KnownPoints(const LevelRecord& level) {
    for (int a = 0; a < level.AnchorsUsed(); ++a)
      Add(static_cast<float>(level.Anchors[a].X), static_cast<float>(level.Anchors[a].Y));
  }
  // A point may be added twice; lookups only ask whether some entry matches, so duplicates change
  // nothing.
  void Add(float x, float y) { points_.emplace_back(x, y); }
  bool Has(float x, float y) const {
    return std::any_of(points_.begin(), points_.end(),
                       [&](const auto& p) { return Near(p.first, x) && Near(p.second, y); });
  }

 private:
  std::vector<std::pair<float, float>> points_;
};

}  // namespace

LevelRecord ReadDesign(const std::string& levelTextFile) {
  return level::ParseLevelText(text::ReadWholeFile(levelTextFile, "Level design"), levelTextFile);
}

std::vector<SolutionBeam> ReadConstruction(const std::string& solutionFile) {
  return level::ParseSolution(text::ReadWholeFile(solutionFile, "Construction"), solutionFile);
}

// Each turn gathers the beams whose first end is already known, draws one at random and makes its
// far end known. With an anchor at (0,0) and beams A (0,0)-(2,0) and B (2,0)-(4,0), only A is
// ready at first, and B becomes ready once (2,0) is added.
std::vector<SolutionBeam> ShuffledBuildingOrder(const std::vector<SolutionBeam>& beams,
                                                const LevelRecord& level, std::mt19937& random) {
  KnownPoints points(level);
  std::vector<SolutionBeam> left = beams, order;
  while (!left.empty()) {
    std::vector<size_t> ready;
    for (size_t i = 0; i < left.size(); ++i)
      if (points.Has(left[i].X1, left[i].Y1)) ready.push_back(i);
    if (ready.empty()) return beams;  // a beam that starts nowhere: let building report it
    // The upper bound is inclusive, and the check above keeps size() - 1 from wrapping round on an
    // empty list.
    const size_t pick = ready[std::uniform_int_distribution<size_t>(0, ready.size() - 1)(random)];
    order.push_back(left[pick]);
    points.Add(left[pick].X2, left[pick].Y2);
    left.erase(left.begin() + static_cast<std::ptrdiff_t>(pick));
  }
  return order;
}

// The far end is tested before this beam's own points are added; otherwise every beam would find
// it and be flipped. With only (0,0) known, (0,0)-(2,0) stays as it is, while a following
// (4,0)-(2,0) becomes (2,0)-(4,0). A beam with both ends known is flipped too.
std::vector<SolutionBeam> ReversedDrags(const std::vector<SolutionBeam>& beams, const LevelRecord& level) {
  KnownPoints points(level);
  std::vector<SolutionBeam> reversed = beams;
  for (SolutionBeam& beam : reversed) {
    if (points.Has(beam.X2, beam.Y2)) {
      std::swap(beam.X1, beam.X2);
      std::swap(beam.Y1, beam.Y2);
    }
    points.Add(beam.X1, beam.Y1);
    points.Add(beam.X2, beam.Y2);
  }
  return reversed;
}

std::string DeleteBeam(TForm1& form, const SolutionBeam& beam) {
  // A deck cube lies in the level plane, the front cube of a side pair 0.4 before it.
  const glm::vec2 p =
      scene::ScreenPoint(*form.GLCamera1, form.GLFullScreenViewer1.Width, form.GLFullScreenViewer1.Height,
                         {(beam.X1 + beam.X2) / 2, (beam.Y1 + beam.Y2) / 2, beam.Deck ? 0.0f : 0.4f});
  const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
  form.LevelDrawn =
      true;  // the highlight under the pointer, which a right press deletes, needs a drawn level
  const int before = form.Core.Construction.BeamEndCount;
  TShiftState none, right;
  right.Right = true;
  // The move comes first because it puts the highlight under the pointer, and the press acts on
  // that highlight.
  form.GLFullScreenViewer1MouseMove(none, x, y);
  form.GLFullScreenViewer1MouseDown(TMouseButton::mbRight, right, x, y);
  form.GLFullScreenViewer1MouseUp(TMouseButton::mbRight, none, x, y);
  const int gone = before - form.Core.Construction.BeamEndCount;
  // A deck beam is one cube with two ends, a side pair two cubes with four. Any other count means
  // the click hit nothing or something else.
  if (gone == (beam.Deck ? 2 : 4)) return "";
  return "line " + std::to_string(beam.Line) + ": a right click on its middle took " + std::to_string(gone) +
         " beam ends";
}

// Walks the placing order backwards to the first beam. With no beam placed it returns a shared
// default piece, so the reference is valid even then.
const editor::Piece& LastBeamPlaced(const TForm1& form) {
  const editor::PieceTable& pieces = form.Core.Construction.Pieces;
  for (auto it = pieces.InOrder().rbegin(); it != pieces.InOrder().rend(); ++it)
    if (pieces.Find(*it)->IsBeam()) return *pieces.Find(*it);
  static const editor::Piece none;
  return none;
}

// Stops at the first problem and undoes nothing, so the beams placed up to then stay on the form.
std::string BuildConstruction(TForm1& form, const std::vector<SolutionBeam>& beams) {
  for (const SolutionBeam& beam : beams) {
    const std::string where = "line " + std::to_string(beam.Line) + ": ";
    for (const auto& [x, y] : {std::pair{beam.X1, beam.Y1}, std::pair{beam.X2, beam.Y2}}) {
      const std::string problem = GridPointReachProblem(form, x, y);
      if (!problem.empty()) return where + problem;
    }
    // An unchanged object count after the drag is the sign that the form placed nothing.
    const int before = form.Core.Level.userworld->Count();
    BuildBeam(form, beam);
    if (form.Core.Level.userworld->Count() == before)
      return where + "not placed (too long or short, overlapping, or over budget or stock)";
    const editor::Piece& placed = LastBeamPlaced(form);
    // Direction matters here: a beam from (0,0) to (2,0) stored as (2,0) to (0,0) fails this test.
    if (!Near(placed.Start[0], beam.X1) || !Near(placed.Start[1], beam.Y1) || !Near(placed.End[0], beam.X2) ||
        !Near(placed.End[1], beam.Y2))
      return where + "dragged between other grid points";
    // Checked after placing, so the cost includes this beam; spending the budget exactly is
    // accepted.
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

// The step count survives only for a win; a run that ended otherwise gets -1 whatever its length.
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

// If pressing the button starts no simulation, the result is a default run: not won, all measures
// zero and no refusal text.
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
    // Leaving only after the form has shown the step lets it handle the last one too, including a
    // win.
    if (over) break;
  }
  return FromOutcome(meter.Outcome(core));
}
