#include "support/design_run.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <tuple>

#include "editor/material_spec.h"
#include "level/level_text.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"
#include "shell/key_value_lines.h"
#include "sim/simulation_phases.h"
#include "sim/step_rules.h"
#include "sim/still_rule.h"
#include "sim/stress_rules.h"
#include "support/solution_builder.h"

namespace {

constexpr double StepTime = 0.025;

double SpeedOf(dBodyID body) {
  const dReal* v = dBodyGetLinearVel(body);
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

double StrengthOf(const TGLBaseSceneObject& piece) {
  return static_cast<double>(MaterialSpec[piece.Tag].Strength) * (sim::IsDeckPiece(piece.Position.Z) ? 2 : 1);
}

// FNV-1a over raw bytes.
void Mix(uint64_t& hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
}

void MixBody(uint64_t& hash, dBodyID body) {
  Mix(hash, dBodyGetPosition(body), 3 * sizeof(dReal));
  Mix(hash, dBodyGetQuaternion(body), 4 * sizeof(dReal));
  Mix(hash, dBodyGetLinearVel(body), 3 * sizeof(dReal));
  Mix(hash, dBodyGetAngularVel(body), 3 * sizeof(dReal));
}

// The construction bodies by where they started and what they are, so that runs of one construction built
// in different orders can be compared.
std::vector<size_t> BodiesByStartPlace(const TForm1& form) {
  using Key = std::tuple<dReal, dReal, dReal, int, float>;
  std::vector<Key> keys;
  for (size_t k = 0; k < form.ConstructionBodies.size(); ++k) {
    const TGLBaseSceneObject& piece = *form.ConstructionBodies[k]->OwnerObject;
    const dReal* at = form.SavedBodies[k].Position;
    keys.emplace_back(at[0], at[1], at[2], piece.Tag, std::fmod(piece.RollAngle() + 360.0f, 180.0f));
  }
  std::vector<size_t> order(keys.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return order;
}

bool Near(float a, float b) {
  return std::fabs(a - b) < 0.01f;
}

}  // namespace

LevelRecord ReadDesign(const std::string& levelTextFile) {
  return level::ParseLevelText(shell::ReadWholeFile(levelTextFile, "Level design"), levelTextFile);
}

std::vector<SolutionBeam> ReadConstruction(const std::string& solutionFile) {
  return level::ParseSolution(shell::ReadWholeFile(solutionFile, "Construction"), solutionFile);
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

std::vector<SolutionBeam> ReversedDrags(const std::vector<SolutionBeam>& beams, const LevelRecord& level) {
  std::vector<std::pair<float, float>> points;
  for (int a = 0; a < level.AnchorsUsed(); ++a)
    points.emplace_back(static_cast<float>(level.Anchors[a].X), static_cast<float>(level.Anchors[a].Y));
  auto known = [&](float x, float y) {
    return std::any_of(points.begin(), points.end(),
                       [&](const auto& p) { return Near(p.first, x) && Near(p.second, y); });
  };
  std::vector<SolutionBeam> reversed = beams;
  for (SolutionBeam& beam : reversed) {
    if (known(beam.X2, beam.Y2)) {
      std::swap(beam.X1, beam.X2);
      std::swap(beam.Y1, beam.Y2);
    }
    points.emplace_back(beam.X1, beam.Y1);
    points.emplace_back(beam.X2, beam.Y2);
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
  const int before = form.BeamEndCount;
  TShiftState none, right;
  right.Right = true;
  form.GLFullScreenViewer1MouseMove(none, x, y);
  form.GLFullScreenViewer1MouseDown(TMouseButton::mbRight, right, x, y);
  form.GLFullScreenViewer1MouseUp(TMouseButton::mbRight, none, x, y);
  const int gone = before - form.BeamEndCount;
  if (gone == (beam.Deck ? 2 : 4)) return "";
  return "line " + std::to_string(beam.Line) + ": a right click on its middle took " + std::to_string(gone) +
         " beam ends";
}

std::string BuildConstruction(TForm1& form, const std::vector<SolutionBeam>& beams) {
  for (const SolutionBeam& beam : beams) {
    const std::string where = "line " + std::to_string(beam.Line) + ": ";
    for (const auto& [x, y] : {std::pair{beam.X1, beam.Y1}, std::pair{beam.X2, beam.Y2}}) {
      const std::string problem = GridPointReachProblem(form, x, y);
      if (!problem.empty()) return where + problem;
    }
    const int before = form.userworld->Count();
    BuildBeam(form, beam);
    if (form.userworld->Count() == before)
      return where + "not placed (too long or short, overlapping, or over budget or stock)";
    if (!Near(form.StartPoint[0], beam.X1) || !Near(form.StartPoint[1], beam.Y1) ||
        !Near(form.EndPoint[0], beam.X2) || !Near(form.EndPoint[1], beam.Y2))
      return where + "dragged between other grid points";
    if (form.CurrentLevel.Budget - form.ConstructionCost() < 0) return where + "over budget";
  }
  return "";
}

std::string DesignRun::Summary() const {
  char text[200];
  std::snprintf(text, sizeof text,
                "won %s, load %.2f, knock %.2f, arrival %.2f, defects %d, barrels broken %d, arrived %d",
                WinStep < 0 ? "no" : std::to_string(WinStep * StepTime).c_str(), PeakLoad, WorstKnock,
                WorstArrival, Defects, BrokenBarrels, ArrivedBarrels);
  return text;
}

DesignRun RunConstruction(TForm1& form, int maxSteps) {
  DesignRun run;
  form.GLButton1ButtonClick(form.GLButton1);
  if (!form.Simulating) return run;
  const std::vector<size_t> canonical = BodiesByStartPlace(form);
  const size_t barrels = form.Barrels.size();
  std::vector<double> lastSpeed(barrels, -1);
  std::vector<bool> done(barrels, false);  // arrived or broken
  std::vector<sim::StillWatch> barrelWatch(barrels), pieceWatch(form.ConstructionBodies.size());
  double now = 0;
  char line[200];

  for (int step = 1; step <= maxSteps; ++step) {
    now += StepTime;
    sim::RunLevelClock(form, StepTime);
    sim::RunPhysicsStep(form, StepTime, now);

    // What the barrel pass is about to judge, measured from the same speeds.
    for (size_t i = 0; i < barrels; ++i) {
      const TBarrelEntry& barrel = form.Barrels[i];
      const double speed = SpeedOf(barrel.Body->Body());
      if (!done[i]) {
        if (lastSpeed[i] >= 0)
          run.WorstKnock = std::max(run.WorstKnock, std::fabs(speed - lastSpeed[i]) / StepTime / 90);
        if (sim::InsideGoalSquare(barrel.Object->Position.X, barrel.Object->Position.Y,
                                  form.CurrentLevel.AimX, form.CurrentLevel.AimY))
          run.WorstArrival = std::max(run.WorstArrival, speed / StepTime / 150);
      }
      lastSpeed[i] = speed;
      if (step % 20 == 0 && !done[i]) {
        std::snprintf(line, sizeof line, "t=%5.2f barrel %zu at (%5.2f, %5.2f) v=%.2f\n", step * StepTime, i,
                      barrel.Object->Position.X, barrel.Object->Position.Y, speed);
        run.Trace += line;
      }
    }

    const int defectsBefore = form.DefectCount;
    sim::RunBarrelPass(form, StepTime);
    // A win resets the run (the level may have been won before, so Done alone does not tell).
    if (!form.Simulating && form.CurrentLevel.IsDone()) {
      run.WinStep = step;
      run.ArrivedBarrels = static_cast<int>(barrels);
      std::snprintf(line, sizeof line, "t=%5.2f won\n", step * StepTime);
      run.Trace += line;
      break;
    }
    sim::RunStressPass(form);

    for (size_t i = 0; i < barrels; ++i) {
      const TBarrelEntry& barrel = form.Barrels[i];
      if (done[i] || (barrel.Intact && !barrel.Arrived)) continue;
      done[i] = true;
      (barrel.Arrived ? run.ArrivedBarrels : run.BrokenBarrels) += 1;
      std::snprintf(line, sizeof line, "t=%5.2f barrel %zu %s at (%5.2f, %5.2f)\n", step * StepTime, i,
                    barrel.Arrived ? "arrived" : "BROKEN", barrel.Object->Position.X,
                    barrel.Object->Position.Y);
      run.Trace += line;
    }
    if (form.DefectCount != defectsBefore) {
      std::snprintf(line, sizeof line, "t=%5.2f defects %d\n", step * StepTime, form.DefectCount);
      run.Trace += line;
    }

    for (const size_t k : canonical) MixBody(run.Fingerprint, form.ConstructionBodies[k]->Body());
    for (const TBarrelEntry& barrel : form.Barrels) MixBody(run.Fingerprint, barrel.Body->Body());

    if (std::all_of(done.begin(), done.end(), [](bool d) { return d; })) break;
    // Nothing can change any more: every barrel under way and every piece has settled.
    bool settled = true;
    for (size_t i = 0; i < barrels; ++i) {
      const dReal* at = dBodyGetPosition(form.Barrels[i].Body->Body());
      sim::WatchStill(barrelWatch[i], at[0], at[1]);
      settled &= done[i] || sim::Settled(barrelWatch[i]);
    }
    for (size_t k = 0; k < pieceWatch.size(); ++k) {
      const dReal* at = dBodyGetPosition(form.ConstructionBodies[k]->Body());
      sim::WatchStill(pieceWatch[k], at[0], at[1]);
      settled &= sim::Settled(pieceWatch[k]);
    }
    if (settled) {
      std::snprintf(line, sizeof line, "t=%5.2f nothing can change any more\n", step * StepTime);
      run.Trace += line;
      break;
    }
  }

  run.Defects = form.DefectCount;
  for (int i = 0; i < form.userworld->Count(); ++i) {
    const TGLBaseSceneObject& piece = *form.userworld->Children(i);
    if (piece.Tag >= 0 && piece.Tag <= 2)
      run.PeakLoad = std::max(run.PeakLoad, piece.TagFloat / StrengthOf(piece));
  }
  Mix(run.Fingerprint, &run.WinStep, sizeof run.WinStep);
  return run;
}
