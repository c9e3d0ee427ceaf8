// Turning the construction into welded physics bodies at run start, and back at reset.
#include <cassert>
#include <cmath>
#include <compare>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

#include "shell/form1.h"
#include "sim/body_state.h"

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

PlacementKey KeyOf(const TGLODEDynamic& body) {
  const TGLBaseSceneObject& owner = *body.OwnerObject;
  const auto* cube = dynamic_cast<const TGLCube*>(&owner);
  float angle = std::fmod(owner.RollAngle(), 180.0f);
  if (angle < 0) angle += 180;
  return {owner.Position.X,           owner.Position.Y, owner.Position.Z, owner.Tag, angle,
          cube ? cube->CubeHeight : 0};
}

// Indices into ConstructionBodies in the order their bodies are made at run start: by geometry, so the order
// in which the player dragged and deleted beams leaves no trace in a run.
std::vector<size_t> CanonicalBodyOrder(const TForm1& form) {
  std::vector<size_t> order(form.ConstructionBodies.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::vector<PlacementKey> keys;
  for (const TGLODEDynamic* body : form.ConstructionBodies) keys.push_back(KeyOf(*body));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  return order;
}

// Indices into BeamEnds in the order their joints are made: by the piece's place in the body order, then by
// the end point, so neither the order of the drags nor the end a beam was dragged from counts.
std::vector<int> CanonicalJointOrder(const TForm1& form, const std::vector<size_t>& bodyOrder) {
  std::map<const TGLBaseSceneObject*, size_t> rank;
  for (size_t r = 0; r < bodyOrder.size(); ++r) rank[form.ConstructionBodies[bodyOrder[r]]->OwnerObject] = r;
  auto key = [&](int i) {
    const TBeamEnd& end = form.BeamEnds[i];
    const auto found = rank.find(end.Beam);
    return std::tuple{found == rank.end() ? rank.size() : found->second, end.Point[0], end.Point[1]};
  };
  std::vector<int> order(form.BeamEndCount);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
  return order;
}

// Every run starts from bodies made anew, barrels first, then the construction in canonical order, each at
// the pose it was first made at; then the saved state is written into each, as every reset writes it again.
// So a run depends on the construction alone: not on earlier runs, resets or wins, nor on the building order.
void PutBodiesAtStart(TForm1& form, const std::vector<size_t>& bodyOrder) {
  for (TBarrelEntry& barrel : form.Barrels) {
    barrel.Body->RemakeBody();
    sim::WriteBarrelStartState(barrel);
    barrel.LastSpeed = -1;  // the first step of every run is never judged as a knock
  }
  form.SavedBodies.assign(form.ConstructionBodies.size(), TBodyState{});
  for (const size_t k : bodyOrder) {
    form.ConstructionBodies[k]->RemakeBody();
    const dBodyID body = form.ConstructionBodies[k]->Body();
    form.SavedBodies[k] = sim::ReadBodyPose(body);
    sim::WriteBodyState(body, form.SavedBodies[k]);
  }
}

}  // namespace

void TForm1::BuildPhysics() {
  // QuickStep shuffles its constraints with ODE's generator: the same seed and the same start state make
  // every run of the same construction play out the same way.
  GLODEManager1.SeedRandom();
  DefectCount = 0;
  const std::vector<size_t> bodyOrder = CanonicalBodyOrder(*this);
  PutBodiesAtStart(*this, bodyOrder);

  // The joints keep the addresses of the feedback blocks inside BeamEnds: the editor adds no records while a
  // run is on, and the step checks that the array has not moved. They are made in canonical order; the
  // records keep theirs.
  for (const int i : CanonicalJointOrder(*this, bodyOrder)) {
    TBeamEnd& end = BeamEnds[i];
    auto* joint = GLODEJointList1.Add<TODEJointFixed>();
    joint->SetManager(&GLODEManager1);
    joint->SetObject1(end.Beam);
    joint->SetObject2(end.Other);
    dJointSetFixed(joint->JointID());
    end.Feedback = dJointFeedback{};  // nothing of the previous run may be read as this run's load
    dJointSetFeedback(joint->JointID(), &end.Feedback);
    end.JointHandle = joint->JointID();
    end.Joint = joint;
    end.Active = true;
  }
  for (int i = 0; i < BeamEndCount; ++i)
    if (BeamEnds[i].Beam) BeamEnds[i].Beam->Material.FrontProperties.Diffuse = ZeroStressColour;

  for (TBarrelEntry& barrel : Barrels) barrel.Body->SetEnabled(true);

  // SavedBodies was filled above with the poses the bodies start from; velocities, force and torque are zero.
  assert(SavedBodies.size() == ConstructionBodies.size());
  for (TGLODEDynamic* body : ConstructionBodies) body->SetEnabled(true);

  for (int i = 0; i < userworld->Count(); ++i) userworld->Children(i)->TagFloat = 0;
}

void TForm1::ResetPhysics() {
  Simulating = false;
  GLLabel7->Caption = Text("DEFECTS") + ": 0";
  GLCadencer1.SetEnabled(false);

  for (int i = 0; i < BeamEndCount; ++i) {
    TBeamEnd& end = BeamEnds[i];
    if (end.Joint) GLODEJointList1.Delete(end.Joint);
    end.Joint = nullptr;
    end.JointHandle = nullptr;
    end.Active = false;
  }
  GLODEJointList1.Clear();

  // The editor adds and removes no body while a run is on, so the saved states still match the bodies.
  assert(SavedBodies.size() == ConstructionBodies.size());
  for (size_t k = 0; k < SavedBodies.size() && k < ConstructionBodies.size(); ++k) {
    sim::WriteBodyState(ConstructionBodies[k]->Body(), SavedBodies[k]);
    ConstructionBodies[k]->SetEnabled(false);
  }

  for (int i = 0; i < BeamEndCount; ++i) {
    TGLCube* beam = BeamEnds[i].Beam;
    if (!beam) continue;
    beam->Material.FrontProperties.Diffuse = ZeroStressColour;
    beam->Material.MaterialLibrary = &GLMaterialLibrary1;
  }

  for (TBarrelEntry& barrel : Barrels) {
    barrel.Object->Material.LibMaterialName = "barrel";
    barrel.Intact = true;
    barrel.Arrived = false;
    barrel.LastSpeed = -1;
    barrel.Object->Visible = true;
    sim::WriteBarrelStartState(barrel);
    barrel.Body->SetEnabled(false);
  }

  GLODEManager1.Step(0);
  GLCadencer1.SetEnabled(true);
}
