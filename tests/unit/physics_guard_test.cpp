// What the engine cannot take never reaches it: stray bodies are taken out before it steps, and its own
// complaints become exceptions instead of abort().
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/physics/ode_behaviours.h"
#include "platform/physics/ode_guard.h"
#include "platform/physics/ode_joints.h"
#include "platform/physics/ode_manager.h"
#include "platform/scene/scene_object.h"

namespace {

constexpr double kDt = 0.025;
constexpr dReal kNaN = std::numeric_limits<dReal>::quiet_NaN();

class PhysicsGuard : public ::testing::Test {
 protected:
  TGLODEDynamic* Box(float x, float y) {
    auto* cube = root.AddNewChild<TGLCube>();
    cube->Position.SetPoint(x, y, 0);
    auto* body = cube->AddNewBehaviour<TGLODEDynamic>();
    body->SetManager(&manager);
    body->AddBox(0.5, 0.5, 0.5, 1);
    body->SetMass(body->CalculateMass());
    return body;
  }
  TGLODEManager manager;
  TGLDummyCube root;
};

TEST_F(PhysicsGuard, AStrayBodyIsTakenOutWhereItWasLastShown) {
  physics::SetStrayLimits(manager, 100, 100, 100, 1000);
  const struct {
    const char* what;
    void (*damage)(dBodyID);
  } cases[] = {
      {"position NaN", [](dBodyID b) { dBodySetPosition(b, kNaN, 0, 0); }},
      {"far outside", [](dBodyID b) { dBodySetPosition(b, 3e9, 0, 0); }},
      {"just past the reach", [](dBodyID b) { dBodySetPosition(b, 0, -100.5, 0); }},
      {"too fast", [](dBodyID b) { dBodySetLinearVel(b, 0, 1e12, 0); }},
      {"speed infinite",
       [](dBodyID b) { dBodySetLinearVel(b, 0, -std::numeric_limits<dReal>::infinity(), 0); }},
      {"spin NaN", [](dBodyID b) { dBodySetAngularVel(b, 0, 0, kNaN); }},
      {"force NaN", [](dBodyID b) { dBodyAddForce(b, kNaN, 0, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TGLODEDynamic* stray = Box(1, 2);
    TGLODEDynamic* other = Box(-1, 2);
    manager.Step(kDt);
    const TGLCoordinates shown = stray->OwnerObject->Position;
    c.damage(stray->Body());
    manager.Step(kDt);
    EXPECT_EQ(physics::TakeStrayBodies(manager), std::vector<TGLODEDynamic*>{stray});
    EXPECT_FALSE(dBodyIsEnabled(stray->Body()));
    EXPECT_FALSE(stray->Enabled());
    EXPECT_EQ(stray->OwnerObject->Position, shown);
    const dReal* p = dBodyGetPosition(stray->Body());
    EXPECT_FLOAT_EQ(static_cast<float>(p[0]), shown.X);
    EXPECT_FLOAT_EQ(static_cast<float>(p[1]), shown.Y);
    EXPECT_EQ(dBodyGetLinearVel(stray->Body())[1], 0);
    EXPECT_TRUE(dBodyIsEnabled(other->Body()));
    // Switched on again it takes part like any body.
    stray->SetEnabled(true);
    manager.Step(kDt);
    EXPECT_TRUE(physics::TakeStrayBodies(manager).empty());
    EXPECT_LT(stray->OwnerObject->Position.Y, shown.Y);
    stray->OwnerObject->Free();
    other->OwnerObject->Free();
  }
}

TEST_F(PhysicsGuard, AStrayBodyLetsGoOfItsJoints) {
  TGLODEDynamic* a = Box(0, 0);
  TGLODEDynamic* b = Box(0.5f, 0);
  TGLODEJointList joints;
  auto* joint = joints.Add<TODEJointFixed>();
  joint->SetManager(&manager);
  joint->SetObject1(a->OwnerObject);
  joint->SetObject2(b->OwnerObject);
  dJointSetFixed(joint->JointID());
  dBodySetLinearVel(b->Body(), kNaN, 0, 0);
  manager.Step(kDt);
  EXPECT_EQ(dJointGetBody(joint->JointID(), 0), nullptr);
  EXPECT_EQ(dJointGetBody(joint->JointID(), 1), nullptr);
  // The body left behind falls on; the engine does not switch the stray one on again through the joint.
  manager.Step(kDt);
  EXPECT_TRUE(dBodyIsEnabled(a->Body()));
  EXPECT_FALSE(dBodyIsEnabled(b->Body()));
  EXPECT_TRUE(std::isfinite(dBodyGetPosition(a->Body())[1]));
}

TEST_F(PhysicsGuard, EngineComplaintsAreExceptionsNotAborts) {
  // A box of negative size: the engine's argument check.
  try {
    dGeomDestroy(dCreateBox(nullptr, -1, 1, 1));
    ADD_FAILURE() << "the engine took a negative box size";
  } catch (const EPhysicsError& e) {
    EXPECT_NE(std::string(e.what()).find("Physics engine"), std::string::npos) << e.what();
  }
  // The engine's error and internal-error reports, wherever they come from; its warnings are kept for the
  // game to report and the engine goes on.
  EXPECT_THROW(dError(7, "bad %s", "thing"), EPhysicsError);
  EXPECT_THROW(dDebug(8, "assertion"), EPhysicsError);
  physics::TakeEngineMessages();
  dMessage(9, "a warning %d", 42);
  const auto messages = physics::TakeEngineMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Physics engine message 9: a warning 42");
  // Gravity that is not a number spoils the bodies in one step; they are taken out before the engine sees
  // them again, and the world steps on once gravity is sound.
  TGLODEDynamic* spoiled = Box(0, 0);
  manager.SetGravity(0, kNaN, 0);
  EXPECT_NO_THROW(manager.Step(kDt));
  EXPECT_FALSE(dBodyIsEnabled(spoiled->Body()));
  EXPECT_TRUE(std::isfinite(spoiled->OwnerObject->Position.Y));
  manager.SetGravity(0, -9.81, 0);
  TGLODEDynamic* fresh = Box(3, 0);
  manager.Step(kDt);
  manager.Step(kDt);
  EXPECT_LT(fresh->OwnerObject->Position.Y, 0);
  // A fixed geometry the collision could not place is left out of it rather than failing the step.
  auto* wall = root.AddNewChild<TGLCube>();
  auto* solid = wall->AddNewBehaviour<TGLODEStatic>();
  solid->SetManager(&manager);
  dGeomSetPosition(solid->AddBox(1, 1, 1)->Geom, 1e300, 0, 0);
  EXPECT_NO_THROW(manager.Step(kDt));
  EXPECT_LT(fresh->OwnerObject->Position.Y, -0.02f);
}

}  // namespace
