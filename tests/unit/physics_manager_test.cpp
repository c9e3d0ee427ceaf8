// The physics step: contacts, resting and rolling barrels, Step(0), welded bodies that never collide, and
// runs from a saved state that repeat bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/physics/ode_behaviours.h"
#include "platform/physics/ode_joints.h"
#include "platform/physics/ode_manager.h"
#include "platform/scene/scene_object.h"

namespace {

constexpr double kDt = 0.025;

// Everything a reset writes back into a body, read through ODE's getters.
struct SavedBody {
  dMatrix3 Rotation;
  dVector3 Position, LinearVelocity, AngularVelocity, Force, Torque;
  dQuaternion Quaternion;
};

SavedBody Save(dBodyID b) {
  SavedBody s{};
  std::memcpy(s.Rotation, dBodyGetRotation(b), sizeof s.Rotation);
  std::memcpy(s.Position, dBodyGetPosition(b), 3 * sizeof(dReal));
  std::memcpy(s.LinearVelocity, dBodyGetLinearVel(b), 3 * sizeof(dReal));
  std::memcpy(s.AngularVelocity, dBodyGetAngularVel(b), 3 * sizeof(dReal));
  std::memcpy(s.Force, dBodyGetForce(b), 3 * sizeof(dReal));
  std::memcpy(s.Torque, dBodyGetTorque(b), 3 * sizeof(dReal));
  std::memcpy(s.Quaternion, dBodyGetQuaternion(b), sizeof s.Quaternion);
  return s;
}

// In the order the game's reset writes them.
void Restore(dBodyID b, const SavedBody& s) {
  dBodySetPosition(b, s.Position[0], s.Position[1], s.Position[2]);
  dBodySetRotation(b, s.Rotation);
  dBodySetQuaternion(b, s.Quaternion);
  dBodySetLinearVel(b, s.LinearVelocity[0], s.LinearVelocity[1], s.LinearVelocity[2]);
  dBodySetAngularVel(b, s.AngularVelocity[0], s.AngularVelocity[1], s.AngularVelocity[2]);
  dBodySetForce(b, s.Force[0], s.Force[1], s.Force[2]);
  dBodySetTorque(b, s.Torque[0], s.Torque[1], s.Torque[2]);
}

bool SameBits(const SavedBody& a, const SavedBody& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

class PhysicsStep : public ::testing::Test {
 protected:
  // A static floor slab whose top face is at y = -0.9.
  void MakeFloor() {
    auto* floor = root.AddNewChild<TGLCube>();
    floor->Position.SetPoint(0, -1, 0);
    auto* st = floor->AddNewBehaviour<TGLODEStatic>();
    st->SetManager(&manager);
    st->AddBox(6, 0.2, 2);
  }
  // A barrel as levels make them: pitched 90 so that it rolls in the x-y plane.
  TGLODEDynamic* MakeBarrel(float x, float y) {
    auto* barrel = root.AddNewChild<TGLCylinder>();
    barrel->BottomRadius = barrel->TopRadius = 0.2f;
    barrel->Height = 0.5f;
    barrel->SetPitchAngle(90);
    barrel->Position.SetPoint(x, y, 0);
    auto* body = barrel->AddNewBehaviour<TGLODEDynamic>();
    body->SetManager(&manager);
    body->AddCylinder(0.2, 0.5, 7);
    body->SetMass(body->CalculateMass());
    return body;
  }
  TGLODEDynamic* MakeBox(float x, float y, float width = 1) {
    auto* cube = root.AddNewChild<TGLCube>();
    cube->Position.SetPoint(x, y, 0);
    auto* body = cube->AddNewBehaviour<TGLODEDynamic>();
    body->SetManager(&manager);
    body->AddBox(width, 0.2, 0.8, 20);
    body->SetMass(body->CalculateMass());
    return body;
  }
  void Weld(TGLODEDynamic* a, TGLODEDynamic* b) {
    auto* joint = joints.Add<TODEJointFixed>();
    joint->SetManager(&manager);
    joint->SetObject1(a->OwnerObject);
    joint->SetObject2(b ? b->OwnerObject : nullptr);
    dJointSetFixed(joint->JointID());
  }
  void Run(int steps) {
    for (int i = 0; i < steps; ++i) manager.Step(kDt);
  }

  TGLODEManager manager;
  TGLODEJointList joints;
  TGLDummyCube root;
};

TEST_F(PhysicsStep, DroppedBarrelComesToRestOnAStaticBox) {
  MakeFloor();
  TGLODEDynamic* barrel = MakeBarrel(0, -0.5f);
  Run(80);
  const dReal* p = dBodyGetPosition(barrel->Body());
  EXPECT_NEAR(p[1], -0.9 + 0.2, 0.005);  // lying on its side on the floor's top face
  EXPECT_NEAR(p[0], 0, 1e-3);
  const dReal* v = dBodyGetLinearVel(barrel->Body());
  EXPECT_LT(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 0.01);
  // The object follows the body, and its axis still lies along z.
  TGLBaseSceneObject* object = barrel->OwnerObject;
  EXPECT_EQ(object->Position.Y, static_cast<float>(p[1]));
  EXPECT_GT(std::fabs(object->Up().z), 0.999f);
}

TEST_F(PhysicsStep, PushedBarrelRollsAboutZ) {
  MakeFloor();
  TGLODEDynamic* barrel = MakeBarrel(0, -0.7f);
  barrel->AddForce(20, 0, 0);  // acts in the first step only
  Run(40);
  dBodyID b = barrel->Body();
  const dReal* v = dBodyGetLinearVel(b);
  const dReal* w = dBodyGetAngularVel(b);
  EXPECT_GT(dBodyGetPosition(b)[0], 0.3);
  EXPECT_NEAR(dBodyGetPosition(b)[1], -0.7, 0.005);
  EXPECT_GT(v[0], 0.3);
  EXPECT_LT(std::hypot(w[0], w[1]), 0.01 * std::fabs(w[2]));
  EXPECT_NEAR(v[0], -w[2] * 0.2, 0.02 * v[0]);  // rolling, not sliding
  // Nothing pushed it the second time: the force accumulator is empty after a step.
  EXPECT_EQ(dBodyGetForce(b)[0], 0);
}

TEST_F(PhysicsStep, StepZeroOnlyRealignsObjects) {
  MakeFloor();
  TGLODEDynamic* box = MakeBox(0, 1);
  dBodySetPosition(box->Body(), 0.25, -0.85, 0);  // sunk into the floor: any real step would push it out
  dBodySetLinearVel(box->Body(), 1, 0, 0);
  const SavedBody before = Save(box->Body());
  manager.Step(0);
  EXPECT_TRUE(SameBits(Save(box->Body()), before));
  EXPECT_EQ(box->OwnerObject->Position, (TGLCoordinates{0.25f, -0.85f, 0}));
  manager.Step(kDt);
  EXPECT_FALSE(SameBits(Save(box->Body()), before));
}

TEST_F(PhysicsStep, WeldedBodiesNeverCollide) {
  manager.SetGravity(0, 0, 0);
  for (bool welded : {true, false}) {
    root.DeleteChildren();
    joints.Clear();
    // Two unit-wide boxes overlapping by 0.1 end to end.
    TGLODEDynamic* a = MakeBox(0, 0);
    TGLODEDynamic* b = MakeBox(0.9f, 0);
    if (welded) Weld(a, b);
    Run(10);
    double gap = dBodyGetPosition(b->Body())[0] - dBodyGetPosition(a->Body())[0];
    if (welded)
      EXPECT_NEAR(gap, 0.9, 1e-6);
    else
      EXPECT_GT(gap, 0.97) << "overlapping bodies should be pushed apart";
  }
}

// A small construction: a deck of three welded pieces on an anchor, a barrel rolling onto it and
// boxes tumbling on the floor, so that contacts, joints and the solver's shuffle all take part.
class PhysicsReplay : public PhysicsStep {
 protected:
  void SetUp() override {
    MakeFloor();
    TGLODEDynamic* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
      TGLODEDynamic* piece = MakeBox(-1.5f + i, 0);
      Weld(piece, previous);  // the first one to the world
      previous = piece;
      bodies.push_back(piece);
    }
    TGLODEDynamic* barrel = MakeBarrel(-1.5f, 0.4f);
    barrel->AddForce(40, 0, 0);
    bodies.push_back(barrel);
    for (int i = 0; i < 3; ++i) bodies.push_back(MakeBox(1.5f + 0.3f * i, -0.5f + 0.25f * i, 0.4f));
  }
  std::vector<SavedBody> SaveAll() const {
    std::vector<SavedBody> s;
    for (auto* b : bodies) s.push_back(Save(b->Body()));
    return s;
  }
  void RestoreAll(const std::vector<SavedBody>& s) {
    for (size_t i = 0; i < bodies.size(); ++i) Restore(bodies[i]->Body(), s[i]);
  }
  static bool SameBits(const std::vector<SavedBody>& a, const std::vector<SavedBody>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(SavedBody)) == 0;
  }
  std::vector<TGLODEDynamic*> bodies;
};

TEST_F(PhysicsReplay, RestoringASavedStateIsExactWhereODEAllows) {
  Run(20);  // moving, rotated bodies with contacts
  const std::vector<SavedBody> saved = SaveAll();
  Run(30);
  RestoreAll(saved);
  const std::vector<SavedBody> restored = SaveAll();
  for (size_t i = 0; i < saved.size(); ++i) {
    const SavedBody &s = saved[i], &r = restored[i];
    EXPECT_EQ(std::memcmp(s.Position, r.Position, 3 * sizeof(dReal)), 0) << i;
    EXPECT_EQ(std::memcmp(s.LinearVelocity, r.LinearVelocity, 3 * sizeof(dReal)), 0) << i;
    EXPECT_EQ(std::memcmp(s.AngularVelocity, r.AngularVelocity, 3 * sizeof(dReal)), 0) << i;
    EXPECT_EQ(std::memcmp(s.Force, r.Force, 3 * sizeof(dReal)), 0) << i;
    EXPECT_EQ(std::memcmp(s.Torque, r.Torque, 3 * sizeof(dReal)), 0) << i;
    // ODE normalises every orientation it is given, which may move the last bit or two.
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(s.Rotation[k], r.Rotation[k], 1e-15) << i << " " << k;
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(s.Quaternion[k], r.Quaternion[k], 1e-15) << i << " " << k;
  }
  // But the same saved state always restores to the same bits.
  Run(5);
  RestoreAll(saved);
  EXPECT_TRUE(SameBits(SaveAll(), restored));
}

TEST_F(PhysicsReplay, RunsFromTheSameSavedStateRepeatBitForBit) {
  const std::vector<SavedBody> start = SaveAll();
  auto run = [&] {
    RestoreAll(start);
    manager.SeedRandom();
    Run(200);
    return SaveAll();
  };
  const std::vector<SavedBody> first = run();
  const std::vector<SavedBody> second = run();
  EXPECT_TRUE(SameBits(first, second));
  // The barrel really went somewhere, so the comparison means something.
  EXPECT_GT(first[3].Position[0] - start[3].Position[0], 0.5);
}

}  // namespace
