// One physics step of a big welded construction: 400 boxes, each welded to its left and lower neighbour
// (or to the world at the edges), 800 fixed joints, above a static floor. Once through the game's binding
// (collide, QuickStep, every object moved to its body) and once with the same world in plain ODE calls;
// the difference is the binding's own cost.
#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <vector>

#include "platform/physics/ode_behaviours.h"
#include "platform/physics/ode_joints.h"
#include "platform/physics/ode_manager.h"
#include "platform/scene/scene_object.h"

namespace {

// The timed loops step a world that is built once beforehand, so construction is never counted and
// each iteration continues from the state the last one left. The managed and bare builds take
// sizes, density, time step and grid positions from the same constants and helpers, and add boxes
// and welds in the same order, which keeps the two timings comparable. In the bare loop, contacts
// found by the space's callback go into a joint group that lives for one step. A change to one
// build needs its twin in the other.
constexpr int kSide = 20;  // 20 x 20 boxes
constexpr double kSpacing = 0.25;
constexpr double kBoxWidth = 0.2, kBoxHeight = 0.2, kBoxDepth = 0.8, kDensity = 50;
constexpr double kDt = 0.025;

// Columns 0 to 19 run from -2.5 to 2.25. A spacing of 0.25 against a box width of 0.2 leaves gaps
// of 0.05, so neighbours do not touch at the start.
double BoxX(int col) {
  return -2.5 + col * kSpacing;
}
double BoxY(int row) {
  return -2.0 + row * kSpacing;
}

// The construction built through the binding, as the game builds it.
struct ManagedWorld {
  ManagedWorld() {
    manager.SetGravityY(-9.81);
    auto* floor = root.AddNewChild<TGLCube>();
    floor->Position.SetPoint(0, -2.5f, 0);
    auto* st = floor->AddNewBehaviour<TGLODEStatic>();
    st->SetManager(&manager);
    st->AddBox(8, 0.2, 2);

    std::vector<TGLCube*> cubes(kSide * kSide);
    for (int row = 0; row < kSide; ++row)
      for (int col = 0; col < kSide; ++col) {
        auto* cube = root.AddNewChild<TGLCube>();
        cube->Position.SetPoint(static_cast<float>(BoxX(col)), static_cast<float>(BoxY(row)), 0);
        auto* body = cube->AddNewBehaviour<TGLODEDynamic>();
        body->SetManager(&manager);
        body->AddBox(kBoxWidth, kBoxHeight, kBoxDepth, kDensity);
        body->SetMass(body->CalculateMass());
        cubes[row * kSide + col] = cube;
      }
    // Sized for two welds per box, 800 entries, before any joint is made: the joints keep pointers
    // into this vector, so growing it later would leave them dangling.
    feedback.resize(2 * kSide * kSide);
    auto weld = [&](TGLCube* a, TGLCube* b) {
      auto* joint = joints.Add<TODEJointFixed>();
      joint->SetManager(&manager);
      joint->SetObject1(a);
      joint->SetObject2(b);
      // Records the current relative pose as the one to hold, so both objects must be placed and
      // attached first.
      dJointSetFixed(joint->JointID());
      dJointSetFeedback(joint->JointID(), &feedback[joints.Joints.size() - 1]);
    };
    for (int row = 0; row < kSide; ++row)
      for (int col = 0; col < kSide; ++col) {
        TGLCube* c = cubes[row * kSide + col];
        weld(c, col > 0 ? cubes[row * kSide + col - 1] : nullptr);
        weld(c, row > 0 ? cubes[(row - 1) * kSide + col] : nullptr);
      }
    manager.SeedRandom();
  }
  TGLODEManager manager;
  TGLODEJointList joints;
  TGLDummyCube root;
  std::vector<dJointFeedback> feedback;
};

void BM_ManagerStep(benchmark::State& state) {
  ManagedWorld w;
  for (auto _ : state) w.manager.Step(kDt);
  state.counters["joints"] = static_cast<double>(w.joints.Joints.size());
}
BENCHMARK(BM_ManagerStep)->Unit(benchmark::kMillisecond);

// The binding's own share of a step: moving the 400 objects to their bodies.
void BM_ManagerAlignOnly(benchmark::State& state) {
  ManagedWorld w;
  for (auto _ : state) w.manager.Step(0);
}
BENCHMARK(BM_ManagerAlignOnly)->Unit(benchmark::kMillisecond);

struct BareWorld {
  dWorldID world;
  dJointGroupID contacts;
};

void BareNearCallback(void* data, dGeomID a, dGeomID b) {
  auto* w = static_cast<BareWorld*>(data);
  dBodyID b1 = dGeomGetBody(a), b2 = dGeomGetBody(b);
  if (!b1 && !b2) return;
  // Welded neighbours get no contacts, which would otherwise work against the weld.
  if (b1 && b2 && dAreConnected(b1, b2)) return;
  dContact contact[8];
  // The stride is a whole dContact because ODE writes only the geom part embedded in each element.
  int n = dCollide(a, b, 8, &contact[0].geom, sizeof(dContact));
  for (int i = 0; i < n; ++i) {
    contact[i].surface = dSurfaceParameters{};
    contact[i].surface.mu = 1000;
    dJointAttach(dJointCreateContact(w->world, w->contacts, &contact[i]), b1, b2);
  }
}

void BM_BareOdeStep(benchmark::State& state) {
  dInitODE2(0);
  BareWorld w{dWorldCreate(), dJointGroupCreate(0)};
  dWorldSetGravity(w.world, 0, -9.81, 0);
  dWorldSetQuickStepNumIterations(w.world, 10);
  dSpaceID space = dHashSpaceCreate(nullptr);

  dGeomID floor = dCreateBox(space, 8, 0.2, 2);
  dGeomSetPosition(floor, 0, -2.5, 0);
  std::vector<dBodyID> bodies(kSide * kSide);
  for (int row = 0; row < kSide; ++row)
    for (int col = 0; col < kSide; ++col) {
      dBodyID body = dBodyCreate(w.world);
      dBodySetPosition(body, BoxX(col), BoxY(row), 0);
      dMass m;
      // Mass follows from density times volume: 50 * 0.2 * 0.2 * 0.8 = 1.6 per box.
      dMassSetBox(&m, kDensity, kBoxWidth, kBoxHeight, kBoxDepth);
      dBodySetMass(body, &m);
      dGeomSetBody(dCreateBox(space, kBoxWidth, kBoxHeight, kBoxDepth), body);
      bodies[row * kSide + col] = body;
    }
  std::vector<dJointFeedback> feedback(2 * kSide * kSide);
  size_t made = 0;
  auto weld = [&](dBodyID a, dBodyID b) {
    dJointID joint = dJointCreateFixed(w.world, nullptr);
    dJointAttach(joint, a, b);
    dJointSetFixed(joint);
    dJointSetFeedback(joint, &feedback[made++]);
  };
  for (int row = 0; row < kSide; ++row)
    for (int col = 0; col < kSide; ++col) {
      dBodyID body = bodies[row * kSide + col];
      // A null second body welds to the world: 20 boxes in the left column and 20 in the bottom
      // row, the corner box twice.
      weld(body, col > 0 ? bodies[row * kSide + col - 1] : nullptr);
      weld(body, row > 0 ? bodies[(row - 1) * kSide + col] : nullptr);
    }
  // QuickStep shuffles its constraints with ODE's own generator, so a fixed seed repeats the same
  // sequence.
  dRandSetSeed(0);

  for (auto _ : state) {
    dSpaceCollide(space, &w, &BareNearCallback);
    dWorldQuickStep(w.world, kDt);
    // Emptied only after the step has used the contacts; without this they would pile up from one
    // iteration to the next.
    dJointGroupEmpty(w.contacts);
  }
  state.counters["joints"] = static_cast<double>(made);

  dJointGroupDestroy(w.contacts);
  dSpaceDestroy(space);
  // Also frees the bodies and the welds, which were created outside any joint group.
  dWorldDestroy(w.world);
  dCloseODE();
}
BENCHMARK(BM_BareOdeStep)->Unit(benchmark::kMillisecond);

}  // namespace
