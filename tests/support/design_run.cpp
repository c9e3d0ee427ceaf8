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
#include "shell/form1.h"
#include "text/key_value_lines.h"
#include "sim/simulation_phases.h"
#include "sim/step_rules.h"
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
  int stillSteps = 0;
  double now = 0;
  char line[200];

  for (int step = 1; step <= maxSteps; ++step) {
    now += StepTime;
    sim::RunLevelClock(form, StepTime);
    sim::RunPhysicsStep(form, StepTime, now);

    // What the barrel pass is about to judge, measured from the same speeds.
    bool allStill = true;
    for (size_t i = 0; i < barrels; ++i) {
      const TBarrelEntry& barrel = form.Barrels[i];
      const double speed = SpeedOf(barrel.Body->Body());
      if (!done[i]) {
        if (lastSpeed[i] >= 0)
          run.WorstKnock = std::max(run.WorstKnock, std::fabs(speed - lastSpeed[i]) / StepTime / 90);
        if (sim::InsideGoalSquare(barrel.Object->Position.X, barrel.Object->Position.Y,
                                  form.CurrentLevel.AimX, form.CurrentLevel.AimY))
          run.WorstArrival = std::max(run.WorstArrival, speed / StepTime / 150);
        allStill &= speed < 0.01;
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
    stillSteps = allStill ? stillSteps + 1 : 0;
    if (stillSteps >= 120) {
      run.Trace += "everything still for 3 s\n";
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
