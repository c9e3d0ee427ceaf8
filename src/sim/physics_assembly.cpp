// Turning the construction into welded physics bodies at run start, and back at reset.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <compare>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

#include "sim/body_state.h"
#include "sim/simulation.h"

namespace {

constexpr TColor ZeroStressColour{0, 1, 0, 1};

// What places a construction body among the others at run start: where it stands, what it is, which way it
// lies. Two bodies of one valid construction never agree in all of it.
struct PlacementKey {
  float X, Y, Z;
  int Tag;
  float Angle;  // of a beam piece, brought into [0, 180)
  float Height;
  auto operator<=>(const PlacementKey&) const = default;
};

PlacementKey KeyOf(const editor::Piece& piece) {
  float angle = std::fmod(piece.Roll, 180.0f);
  if (angle < 0) angle += 180;
  return {piece.X, piece.Y, piece.Z, piece.Material, angle, piece.Height};
}

// The piece each of ConstructionBodies belongs to, in the same order.
std::vector<editor::PieceHandle> PiecesOfBodies(const editor::Construction& c) {
  std::map<const TGLODEDynamic*, editor::PieceHandle> owner;
  for (const editor::PieceHandle handle : c.Pieces.InOrder()) owner[c.Pieces.Find(handle)->Body] = handle;
  std::vector<editor::PieceHandle> pieces;
  for (const TGLODEDynamic* body : c.ConstructionBodies) pieces.push_back(owner[body]);
  return pieces;
}

// Indices into ConstructionBodies in the order their bodies are made at run start: by geometry, so the order
// in which the player dragged and deleted beams leaves no trace in a run.
std::vector<size_t> CanonicalBodyOrder(const editor::Construction& c,
                                       const std::vector<editor::PieceHandle>& pieces) {
  std::vector<size_t> order(pieces.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::vector<PlacementKey> keys;
  for (const editor::PieceHandle piece : pieces) keys.push_back(KeyOf(*c.Pieces.Find(piece)));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return order;
}

// Indices into BeamEnds in the order their joints are made: by the piece's place in the body order, then by
// the end point, so neither the order of the drags nor the end a beam was dragged from counts.
std::vector<int> CanonicalJointOrder(const editor::Construction& c,
                                     const std::vector<editor::PieceHandle>& pieces,
                                     const std::vector<size_t>& bodyOrder) {
  std::map<int32_t, size_t> rank;
  for (size_t r = 0; r < bodyOrder.size(); ++r) rank[pieces[bodyOrder[r]].Index] = r;
  auto key = [&](int i) {
    const TBeamEnd& end = c.BeamEnds[i];
    const auto found = rank.find(end.Beam.Index);
    return std::tuple{found == rank.end() ? rank.size() : found->second, end.Point[0], end.Point[1]};
  };
  std::vector<int> order(c.BeamEndCount);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
  return order;
}

// Every run starts from bodies made anew, barrels first, then the construction in canonical order, each at
// the pose it was first made at; then the saved state is written into each, as every reset writes it again.
// So a run depends on the construction alone: not on earlier runs, resets or wins, nor on the building order.
void PutBodiesAtStart(const editor::Construction& form, sim::Run& run, const std::vector<size_t>& bodyOrder) {
  for (TBarrelEntry& barrel : run.Barrels) {
    barrel.Body->RemakeBody();
    sim::WriteBarrelStartState(barrel);
    barrel.LastSpeed = -1;  // the first step of every run is never judged as a knock
  }
  run.SavedBodies.assign(form.ConstructionBodies.size(), TBodyState{});
  for (const size_t k : bodyOrder) {
    form.ConstructionBodies[k]->RemakeBody();
    const dBodyID body = form.ConstructionBodies[k]->Body();
    run.SavedBodies[k] = sim::ReadBodyPose(body);
    sim::WriteBodyState(body, run.SavedBodies[k]);
  }
}

}  // namespace

namespace sim {

void BuildPhysics(level::Session& level, editor::Construction& c, Run& run) {
  // QuickStep shuffles its constraints with ODE's generator: the same seed and the same start state make
  // every run of the same construction play out the same way.
  level.GLODEManager1.SeedRandom();
  run.DefectCount = 0;
  const std::vector<editor::PieceHandle> pieces = PiecesOfBodies(c);
  const std::vector<size_t> bodyOrder = CanonicalBodyOrder(c, pieces);
  PutBodiesAtStart(c, run, bodyOrder);

  // Each joint writes its load into the run's block for its record; nothing of the previous run may be read
  // as this run's load. The joints are made in canonical order; the records keep theirs.
  run.JointFeedback.assign(c.BeamEndCount, dJointFeedback{});
  for (const int i : CanonicalJointOrder(c, pieces, bodyOrder)) {
    TBeamEnd& end = c.BeamEnds[i];
    auto* joint = level.GLODEJointList1.Add<TODEJointFixed>();
    joint->SetManager(&level.GLODEManager1);
    joint->SetObject1(c.CubeOf(end.Beam));
    joint->SetObject2(c.CubeOf(end.Other));
    dJointSetFixed(joint->JointID());
    dJointSetFeedback(joint->JointID(), &run.JointFeedback[i]);
    end.JointHandle = joint->JointID();
    end.Joint = joint;
    end.Active = true;
  }
  for (int i = 0; i < c.BeamEndCount; ++i)
    if (TGLCube* cube = c.CubeOf(c.BeamEnds[i].Beam))
      cube->Material.FrontProperties.Diffuse = ZeroStressColour;

  for (TBarrelEntry& barrel : run.Barrels) barrel.Body->SetEnabled(true);

  // SavedBodies was filled above with the poses the bodies start from; velocities, force and torque are zero.
  assert(run.SavedBodies.size() == c.ConstructionBodies.size());
  for (TGLODEDynamic* body : c.ConstructionBodies) body->SetEnabled(true);

  for (const editor::PieceHandle handle : c.Pieces.InOrder()) {
    editor::Piece& piece = *c.Pieces.Find(handle);
    piece.PeakLoad = 0;
    piece.Broken = false;
  }
}

void ResetPhysics(level::Session& level, editor::Construction& c, Run& run) {
  run.Simulating = false;
  for (int i = 0; i < c.BeamEndCount; ++i) {
    TBeamEnd& end = c.BeamEnds[i];
    if (end.Joint) level.GLODEJointList1.Delete(end.Joint);
    end.Joint = nullptr;
    end.JointHandle = nullptr;
    end.Active = false;
  }
  level.GLODEJointList1.Clear();

  // The editor adds and removes no body while a run is on, so the saved states still match the bodies.
  assert(run.SavedBodies.size() == c.ConstructionBodies.size());
  for (size_t k = 0; k < run.SavedBodies.size() && k < c.ConstructionBodies.size(); ++k) {
    sim::WriteBodyState(c.ConstructionBodies[k]->Body(), run.SavedBodies[k]);
    c.ConstructionBodies[k]->SetEnabled(false);
  }

  for (int i = 0; i < c.BeamEndCount; ++i) {
    TGLCube* beam = c.CubeOf(c.BeamEnds[i].Beam);
    if (!beam) continue;
    beam->Material.FrontProperties.Diffuse = ZeroStressColour;
    beam->Material.MaterialLibrary = level.Materials;
  }

  for (TBarrelEntry& barrel : run.Barrels) {
    barrel.Object->Material.LibMaterialName = "barrel";
    barrel.Intact = true;
    barrel.Arrived = false;
    barrel.LastSpeed = -1;
    barrel.Object->Visible = true;
    sim::WriteBarrelStartState(barrel);
    barrel.Body->SetEnabled(false);
  }

  level.GLODEManager1.Step(0);
}

void StartRun(level::Session& level, editor::Construction& c, Run& run) {
  BuildPhysics(level, c, run);
  TRunReport& report = run.RunReport;
  report.Paused = false;
  report.CallsWaited = 0;
  report.Shown = true;
  report.StepsRun = 0;
  report.FirstBroken = {};
  report.FirstBreakStep = 0;
  report.BarrelFailures.assign(run.Barrels.size(), TBarrelFailure::None);
  run.Simulating = true;
}

void ResetRun(level::Session& level, editor::Construction& c, Run& run) {
  ResetPhysics(level, c, run);
  run.RunReport.Paused = false;
  run.RunReport.BarrelFailures.assign(run.Barrels.size(),
                                      TBarrelFailure::None);  // the barrels stand whole again
  run.Simulating = false;
}

}  // namespace sim
