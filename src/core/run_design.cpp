// Running a design without a screen, and measuring any run step by step.
#include "core/run_design.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>

#include "editor/beam_geometry.h"
#include "editor/beam_placement.h"
#include "editor/construction_cost.h"
#include "editor/material_spec.h"
#include "platform/scene/material.h"
#include "sim/simulation.h"
#include "sim/step_rules.h"
#include "sim/still_rule.h"
#include "sim/stress_pass.h"
#include "sim/stress_rules.h"

namespace {

double SpeedOf(dBodyID body) {
  const dReal* v = dBodyGetLinearVel(body);
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// FNV-1a over raw bytes.
void Mix(uint64_t& hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  // The xor comes before the multiply, so the result depends on the order of the bytes as well as
  // on their values.
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
}

// Raw bytes are mixed, so two runs hash alike only when these numbers agree bit for bit. ODE's
// vectors have a fourth slot as padding, which is why three values are taken from each; the
// quaternion uses all four.
void MixBody(uint64_t& hash, dBodyID body) {
  Mix(hash, dBodyGetPosition(body), 3 * sizeof(dReal));
  Mix(hash, dBodyGetQuaternion(body), 4 * sizeof(dReal));
  Mix(hash, dBodyGetLinearVel(body), 3 * sizeof(dReal));
  Mix(hash, dBodyGetAngularVel(body), 3 * sizeof(dReal));
}

// The construction bodies by where they started and what they are, so that runs of one construction built
// in different orders hash alike.
std::vector<size_t> BodiesByStartPlace(const TLevelCore& core) {
  using Key = std::tuple<dReal, dReal, dReal, int, float>;
  const editor::Construction& c = core.Construction;
  // A body carries neither material nor roll in a form the key can use, so its piece is looked up
  // here. Every construction body must belong to a piece, as owner.at throws otherwise.
  std::map<const TGLODEDynamic*, const editor::Piece*> owner;
  for (const editor::PieceHandle handle : c.Pieces.InOrder())
    owner[c.Pieces.Find(handle)->Body] = c.Pieces.Find(handle);
  std::vector<Key> keys;
  // The two tables are read in parallel: SavedBodies[k] must be the start state of
  // ConstructionBodies[k].
  for (size_t k = 0; k < c.ConstructionBodies.size() && k < core.Run.SavedBodies.size(); ++k) {
    const editor::Piece& piece = *owner.at(c.ConstructionBodies[k]);
    const dReal* at = core.Run.SavedBodies[k].Position;
    // Half a turn makes no difference to a beam, so rolls fold into one half turn: 405 gives 765
    // mod 180 = 45, the same as a roll of 45. Adding 360 keeps a small negative roll from giving a
    // negative remainder.
    keys.emplace_back(at[0], at[1], at[2], piece.Material, std::fmod(piece.Roll + 360.0f, 180.0f));
  }
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return order;
}

// Text beyond 199 characters is cut. The values go through C varargs, so each must match its place
// in the pattern, and a std::string has to be passed as a C string.
std::string Format(const char* pattern, auto... values) {
  char text[200];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// The level's objects hung in a scene of their own, with a material library of names only.
class HeadlessLevel {
 public:
  // LoadLevel builds into these nodes, so they must exist before it is called.
  HeadlessLevel() {
    core.Level.world = scene_.Objects.AddNewChild<TGLDummyCube>();
    core.Level.userworld = scene_.Objects.AddNewChild<TGLDummyCube>();
    core.Level.aimdummy = scene_.Objects.AddNewChild<TGLDummyCube>();
    core.Level.Materials = &materials_;
  }
  ~HeadlessLevel() {
    // The tables refer to scene objects and the joints to bodies: they go first, the physics world last.
    core::ForgetLevel(core);
    core.Level.GLODEJointList1.Clear();
    scene_.Objects.DeleteChildren();
  }
  // A copy would keep pointers to the nodes and the material library of the object it was copied
  // from.
  HeadlessLevel(const HeadlessLevel&) = delete;
  HeadlessLevel& operator=(const HeadlessLevel&) = delete;

  // Declared before the scene, so it is destroyed after it; the destructor has to empty the tables
  // by hand while the scene objects still exist.
  TLevelCore core;

 private:
  TGLScene scene_;
  TGLMaterialLibrary materials_;
};

// Why a run that ended was lost, as a player would say it: the first barrel's failure, else how it ended; and
// how many joints broke on the way.
std::string LossReason(const TLevelCore& core, int brokenBarrels, bool stillEnd) {
  std::string reason;
  // A broken barrel outranks the way the run ended: if one broke and the others then came to rest,
  // the break is reported.
  if (brokenBarrels > 0) {
    const std::vector<TBarrelFailure>& failures = core.Run.RunReport.BarrelFailures;
    const auto first = std::find_if(failures.begin(), failures.end(),
                                    [](TBarrelFailure f) { return f != TBarrelFailure::None; });
    const TBarrelFailure why = first == failures.end() ? TBarrelFailure::None : *first;
    reason = why == TBarrelFailure::KnockedTooHard    ? "a barrel was knocked too hard"
             : why == TBarrelFailure::TooFastIntoGoal ? "a barrel came into the goal too fast"
                                                      : "a barrel fell out of the level";
  } else if (stillEnd) {
    reason = "the barrels came to rest outside the goal";
  } else {
    reason = "the time ran out before every barrel was home";
  }
  const int defects = core.Run.DefectCount;
  // One defect adds " (1 joint broke)", three add " (3 joints broke)".
  if (defects > 0) reason += Format(" (%d joint%s broke)", defects, defects == 1 ? "" : "s");
  return reason;
}

std::optional<std::array<float, 4>> GridPoint(const editor::GridArea& area, float x, float y) {
  const auto snapped = editor::SnapToBuildingGrid(area, x, y);
  if (!snapped || !editor::SameValue((*snapped)[0], x) || !editor::SameValue((*snapped)[1], y))
    return std::nullopt;
  return std::array<float, 4>{(*snapped)[0], (*snapped)[1], editor::GridPlaneZ, 0};
}

}  // namespace

namespace core {

// Reads SavedBodies and the barrel list, so the run must have been started. The order found here
// is a list of indexes into ConstructionBodies, which must keep its order while the run is
// measured. A last speed of -1 means none has been measured yet.
RunMeter::RunMeter(const TLevelCore& core)
    : canonical_(BodiesByStartPlace(core)),
      lastSpeed_(core.Run.Barrels.size(), -1),
      done_(core.Run.Barrels.size(), false),
      barrelWatch_(core.Run.Barrels.size()),
      pieceWatch_(core.Construction.ConstructionBodies.size()) {}

// Call it once after each step, in order. The first loop still sees done_ as the step before left
// it, so the step in which a barrel arrives or breaks counts towards its worst knock and arrival;
// marking barrels done any earlier would lose that step.
bool RunMeter::AfterStep(const TLevelCore& core, int step, bool won) {
  const std::vector<TBarrelEntry>& barrels = core.Run.Barrels;
  steps_ = step;
  // What the barrel pass judged, measured from the same speeds (the pass changes no barrel's speed).
  for (size_t i = 0; i < barrels.size(); ++i) {
    const TBarrelEntry& barrel = barrels[i];
    const double speed = SpeedOf(barrel.Body->Body());
    if (!done_[i]) {
      // Slowing down counts like speeding up, and 1 means exactly at the limit. With a step of
      // 0.025 s, going from 1.0 to 1.5 gives 0.5 / 0.025 / 90, about 0.22.
      if (lastSpeed_[i] >= 0)
        worstKnock_ = std::max(worstKnock_, std::fabs(speed - lastSpeed_[i]) / sim::StepSeconds / 90);
      // Judged in every step the barrel spends inside the square: a speed of 3 gives 3 / 0.025 /
      // 150 = 0.8.
      if (sim::InsideGoalSquare(barrel.Object->Position.X, barrel.Object->Position.Y,
                                core.Level.CurrentLevel.AimX, core.Level.CurrentLevel.AimY))
        worstArrival_ = std::max(worstArrival_, speed / sim::StepSeconds / 150);
    }
    lastSpeed_[i] = speed;
    if (step % 20 == 0 && !done_[i])
      trace_ += Format("t=%5.2f barrel %zu at (%5.2f, %5.2f) v=%.2f\n", step * sim::StepSeconds, i,
                       barrel.Object->Position.X, barrel.Object->Position.Y, speed);
  }
  // A win counts all barrels as arrived, by assignment, so those counted in earlier steps are not
  // added twice. It returns before the bodies are mixed, so the winning step enters the
  // fingerprint only through its number, in Outcome.
  if (won) {
    winStep_ = step;
    arrivedBarrels_ = static_cast<int>(barrels.size());
    trace_ += Format("t=%5.2f won\n", step * sim::StepSeconds);
    return true;
  }

  for (size_t i = 0; i < barrels.size(); ++i) {
    const TBarrelEntry& barrel = barrels[i];
    // done_ lets each barrel be counted once, in the first step that finds it arrived or no longer
    // intact.
    if (done_[i] || (barrel.Intact && !barrel.Arrived)) continue;
    done_[i] = true;
    (barrel.Arrived ? arrivedBarrels_ : brokenBarrels_) += 1;
    trace_ +=
        Format("t=%5.2f barrel %zu %s at (%5.2f, %5.2f)\n", step * sim::StepSeconds, i,
               barrel.Arrived ? "arrived" : "BROKEN", barrel.Object->Position.X, barrel.Object->Position.Y);
  }

  // Mixed after every step, so runs that part and meet again still differ. Pieces go in canonical
  // order, barrels in the order of their list.
  for (const size_t k : canonical_) MixBody(fingerprint_, core.Construction.ConstructionBodies[k]->Body());
  for (const TBarrelEntry& barrel : barrels) MixBody(fingerprint_, barrel.Body->Body());

  // With no barrels this is true at once, and the run ends after its first step.
  if (std::all_of(done_.begin(), done_.end(), [](bool d) { return d; })) return true;
  // Nothing can change any more: every barrel under way and every piece has settled (sim/still_rule.h).
  bool settled = true;
  // Each watch must be fed in every step, so the loops neither stop early nor skip barrels that
  // are done; those are merely left out of the verdict.
  for (size_t i = 0; i < barrels.size(); ++i) {
    const dReal* at = dBodyGetPosition(barrels[i].Body->Body());
    sim::WatchStill(barrelWatch_[i], at[0], at[1]);
    settled &= done_[i] || sim::Settled(barrelWatch_[i]);
  }
  const std::vector<TGLODEDynamic*>& bodies = core.Construction.ConstructionBodies;
  for (size_t k = 0; k < pieceWatch_.size() && k < bodies.size(); ++k) {
    const dReal* at = dBodyGetPosition(bodies[k]->Body());
    sim::WatchStill(pieceWatch_[k], at[0], at[1]);
    settled &= sim::Settled(pieceWatch_[k]);
  }
  if (settled) {
    stillEnd_ = true;
    trace_ += Format("t=%5.2f nothing can change any more\n", step * sim::StepSeconds);
    return true;
  }
  return false;
}

DesignOutcome RunMeter::Outcome(const TLevelCore& core) const {
  DesignOutcome out;
  out.Built = true;
  // Steps are numbered from 1 and winStep_ stays -1 without a win.
  out.Won = winStep_ > 0;
  out.Steps = steps_;
  out.Time = steps_ * sim::StepSeconds;
  out.WorstKnock = worstKnock_;
  out.WorstArrival = worstArrival_;
  out.Defects = core.Run.DefectCount;
  out.FirstBreakStep = core.Run.RunReport.FirstBroken.Valid() ? core.Run.RunReport.FirstBreakStep : -1;
  out.BrokenBarrels = brokenBarrels_;
  out.ArrivedBarrels = arrivedBarrels_;
  out.Trace = trace_;
  const editor::PieceTable& pieces = core.Construction.Pieces;
  for (const editor::PieceHandle handle : pieces.InOrder()) {
    const editor::Piece& piece = *pieces.Find(handle);
    // Load is taken relative to each beam's own strength, so different materials compare: 50 on a
    // strength of 200 counts as 0.25.
    if (piece.IsBeam())
      out.PeakLoad = std::max(out.PeakLoad, static_cast<double>(piece.PeakLoad / sim::StrengthOf(piece)));
  }
  // Mixed into a copy, so asking for the outcome twice gives the same fingerprint.
  uint64_t fingerprint = fingerprint_;
  Mix(fingerprint, &winStep_, sizeof winStep_);
  out.Fingerprint = fingerprint;
  if (!out.Won) out.Reason = LossReason(core, brokenBarrels_, stillEnd_);
  return out;
}

// Stops at the first refused beam and leaves the earlier ones standing. The order of the list
// matters: a beam may start at a connector that an earlier beam made, but not at one a later beam
// will make.
std::string BuildDesign(TLevelCore& core, const std::vector<SolutionBeam>& beams) {
  level::Session& level = core.Level;
  editor::Construction& c = core.Construction;
  for (const SolutionBeam& beam : beams) {
    const std::string where = "line " + std::to_string(beam.Line) + ": the beam ";
    // The area a level offers when loaded with the fine grid, the widest the mouse can reach.
    editor::GridArea area = editor::BuildingGrid(level.CurrentLevel, editor::FineGridStep);
    // Only the snapping step follows the beam; the bounds stay one fine step inside the level's
    // edges for coarse beams too.
    area.Step = beam.Fine ? editor::FineGridStep : editor::CoarseGridStep;
    // Both ends are checked before BeginBeam, so a refusal here leaves no dragged cube behind.
    const auto start = GridPoint(area, beam.X1, beam.Y1), end = GridPoint(area, beam.X2, beam.Y2);
    if (!start || !end)
      return where + Format("from (%.2f, %.2f) to (%.2f, %.2f) leaves the %s grid or the level", beam.X1,
                            beam.Y1, beam.X2, beam.Y2, beam.Fine ? "fine" : "coarse");
    // The press, one move with the button held, the release: the drag the mouse makes.
    if (!editor::BeginBeam(level, c, beam.Material, *start))
      return where +
             Format("starts at (%.2f, %.2f), where there is no anchor or connector", beam.X1, beam.Y1);
    const editor::BeamVerdict verdict = editor::FitBeam(level, c, *start, *end, beam.Deck).Verdict;
    if (verdict != editor::BeamVerdict::Placeable) {
      editor::DropDraggedBeam(c);
      return where + editor::RefusalText(verdict, beam.Material);
    }
    // The verdict is Placeable and BeginBeam found the start point, so the conditions CommitBeam
    // checks are already met.
    editor::CommitBeam(level, c, beam.Deck);
  }
  return "";
}

std::string PutDesign(TLevelCore& core, const std::vector<SolutionBeam>& beams) {
  const std::string refused = BuildDesign(core, beams);
  // CommitBeam records an edit for each beam. Clearing also drops the edits made before the call,
  // and happens after a refusal too.
  core.Construction.ConstructionHistory.Clear();
  return refused;
}

DesignOutcome RunDesign(const LevelRecord& record, const std::vector<SolutionBeam>& design, int maxSteps) {
  HeadlessLevel headless;
  TLevelCore& core = headless.core;
  LoadLevel(core, record);
  DesignOutcome out;
  const std::string refused = BuildDesign(core, design);
  // Taken before the refusal check, so a refused design still reports the price of the beams
  // placed up to that point.
  const long double cost = editor::ConstructionCost(core.Level, core.Construction, true);
  int pieces = 0;
  for (const editor::PieceHandle handle : core.Construction.Pieces.InOrder()) {
    const editor::Piece& piece = *core.Construction.Pieces.Find(handle);
    if (piece.IsBeam() && piece.Layout != editor::PieceLayout::PairBack) ++pieces;  // a side pair counts once
  }
  if (!refused.empty()) {
    out.Reason = refused;
    out.Cost = cost;
    out.Pieces = pieces;
    out.MaterialUsed = core.Construction.MaterialUsed;
    return out;
  }

  sim::StartRun(core.Level, core.Construction, core.Run);
  // The meter reads what StartRun sets up, so it comes after it and before the first step.
  RunMeter meter(core);
  for (int step = 1; step <= maxSteps; ++step) {
    const sim::StepEvents events = sim::StepRun(core.Level, core.Construction, core.Run, sim::StepSeconds);
    if (meter.AfterStep(core, step, events.LevelWon)) break;
  }
  // This replaces the whole outcome, so the price, pieces and material have to be filled in
  // afterwards.
  out = meter.Outcome(core);
  out.Cost = cost;
  out.Pieces = pieces;
  out.MaterialUsed = core.Construction.MaterialUsed;
  return out;
}

}  // namespace core
