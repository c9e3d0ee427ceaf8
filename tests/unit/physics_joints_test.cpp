// Fixed joints of the ODE binding: welds hold under gravity and report their load, a detached weld lets go,
// and anything without a body holds a joint to the world.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/ode_behaviours.h"
#include "platform/physics/ode_joints.h"
#include "platform/physics/ode_manager.h"
#include "platform/scene/scene_object.h"

namespace {

constexpr double kDt = 0.025;

class PhysicsJoints : public ::testing::Test {
 protected:
  // A beam piece: 1 x 0.2 x 0.2, 4 kg.
  TGLCube* MakeBeam(float x, float y) {
    auto* cube = root.AddNewChild<TGLCube>();
    cube->Position.SetPoint(x, y, 0);
    cube->CubeWidth = 1;
    cube->CubeHeight = cube->CubeDepth = 0.2f;
    auto* body = cube->AddNewBehaviour<TGLODEDynamic>();
    body->SetManager(&manager);
    body->AddBox(1, 0.2, 0.2, 100);
    body->SetMass(body->CalculateMass());
    return cube;
  }
  TODEJointFixed* Weld(TGLBaseSceneObject* a, TGLBaseSceneObject* b, dJointFeedback* feedback = nullptr) {
    auto* joint = joints.Add<TODEJointFixed>();
    joint->SetManager(&manager);
    joint->SetObject1(a);
    joint->SetObject2(b);
    dJointSetFixed(joint->JointID());
    if (feedback) dJointSetFeedback(joint->JointID(), feedback);
    return joint;
  }
  static dBodyID BodyOf(TGLBaseSceneObject* o) { return o->GetBehaviour<TGLODEDynamic>()->Body(); }
  static double Y(TGLBaseSceneObject* o) { return dBodyGetPosition(BodyOf(o))[1]; }
  void Run(int steps) {
    for (int i = 0; i < steps; ++i) manager.Step(kDt);
  }

  // The manager outlives the scene objects and joints made with it.
  TGLODEManager manager;
  TGLODEJointList joints;
  TGLDummyCube root;
};

TEST_F(PhysicsJoints, CantileverWeldedToWorldHoldsAndReportsItsLoad) {
  TGLCube* anchored = MakeBeam(0, 0);
  TGLCube* hanging = MakeBeam(1, 0);
  dJointFeedback toWorld{}, between{};
  Weld(anchored, nullptr, &toWorld);
  Weld(hanging, anchored, &between);
  Run(120);

  // The beam welded to the world stays put; the one welded to it sags a little (soft welds) but holds.
  const dReal* p = dBodyGetPosition(BodyOf(anchored));
  EXPECT_NEAR(p[0], 0, 0.01);
  EXPECT_NEAR(p[1], 0, 0.01);
  EXPECT_NEAR(Y(hanging), 0, 0.06);
  EXPECT_NEAR(dBodyGetPosition(BodyOf(hanging))[0], 1, 0.01);
  // Feedback f1 is what the joint does to its first object: it carries the hanging beam's weight (4 kg)...
  const double weight = 4 * 9.81;
  EXPECT_NEAR(between.f1[1], weight, 0.2 * weight);
  EXPECT_NEAR(between.f2[1], -between.f1[1], 1e-9);
  // ...and the world weld carries both beams.
  EXPECT_NEAR(toWorld.f1[1], 2 * weight, 0.2 * weight);
  // The scene object follows its body.
  EXPECT_FLOAT_EQ(hanging->Position.Y, static_cast<float>(Y(hanging)));
}

TEST_F(PhysicsJoints, DisabledJointLetsGoOfBothBodies) {
  TGLCube* anchored = MakeBeam(0, 0);
  TGLCube* hanging = MakeBeam(1, 0);
  Weld(anchored, nullptr);
  TODEJointFixed* weld = Weld(hanging, anchored);
  Run(20);
  ASSERT_NEAR(Y(hanging), 0, 0.06);

  weld->SetEnabled(false);
  EXPECT_FALSE(weld->Enabled());
  EXPECT_EQ(dJointGetBody(weld->JointID(), 0), nullptr);
  EXPECT_EQ(dJointGetBody(weld->JointID(), 1), nullptr);
  EXPECT_FALSE(dAreConnected(BodyOf(hanging), BodyOf(anchored)));
  Run(40);  // one second of free fall: almost 5 units
  EXPECT_LT(Y(hanging), -4);
  EXPECT_NEAR(Y(anchored), 0, 0.01);

  weld->SetEnabled(true);
  EXPECT_EQ(dJointGetBody(weld->JointID(), 0), BodyOf(hanging));
  EXPECT_EQ(dJointGetBody(weld->JointID(), 1), BodyOf(anchored));
}

TEST_F(PhysicsJoints, AnythingWithoutABodyStandsForTheWorld) {
  TGLCube* beam = MakeBeam(0, 0);
  auto* anchor = root.AddNewChild<TGLCube>();
  anchor->AddNewBehaviour<TGLODEStatic>()->SetManager(&manager);
  auto* plain = root.AddNewChild<TGLCube>();
  auto* marker = root.AddNewChild<TGLCube>();  // a dynamic behaviour with no manager has no body
  marker->AddNewBehaviour<TGLODEDynamic>()->AddBox(1, 1, 1, 1);

  for (TGLBaseSceneObject* other :
       {static_cast<TGLBaseSceneObject*>(nullptr), static_cast<TGLBaseSceneObject*>(anchor),
        static_cast<TGLBaseSceneObject*>(plain), static_cast<TGLBaseSceneObject*>(marker)}) {
    TODEJointFixed* joint = Weld(beam, other);
    EXPECT_EQ(dJointGetBody(joint->JointID(), 0), BodyOf(beam));
    EXPECT_EQ(dJointGetBody(joint->JointID(), 1), nullptr);
    joints.Delete(joint);
  }
  EXPECT_TRUE(joints.Joints.empty());
  // Welded to the world, the beam stays where it is.
  Weld(beam, marker);
  Run(40);
  EXPECT_NEAR(Y(beam), 0, 0.01);
}

TEST_F(PhysicsJoints, DeleteFreesOnlyThatJointAndSurvivesItsBodiesGoing) {
  TGLCube* a = MakeBeam(0, 0);
  TGLCube* b = MakeBeam(1, 0);
  TODEJointFixed* first = Weld(a, b);
  TODEJointFixed* second = Weld(b, nullptr);
  joints.Delete(first);
  ASSERT_EQ(joints.Joints.size(), 1u);
  EXPECT_EQ(joints.Joints[0].get(), second);
  EXPECT_FALSE(dAreConnected(BodyOf(a), BodyOf(b)));

  // Freeing an object leaves its joints detached; disabling and freeing them afterwards is safe.
  b->Free();
  EXPECT_EQ(dJointGetBody(second->JointID(), 0), nullptr);
  second->SetEnabled(false);
  Run(2);
  joints.Clear();
  Run(2);
}

}  // namespace
