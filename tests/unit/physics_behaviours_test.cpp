// Dynamic and static behaviours: where bodies and geoms are put, their mass, the enabled flag, and what
// a behaviour without a manager does (nothing).
#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/ode_behaviours.h"
#include "platform/physics/ode_manager.h"
#include "platform/scene/scene_object.h"

namespace {

class PhysicsBodies : public ::testing::Test {
 protected:
  TGLODEManager manager;
  TGLDummyCube root;
};

// Column c of an ODE rotation (rows of 4) against a scene axis.
void ExpectAxis(const dReal* r, int c, glm::vec3 axis, double tol = 1e-6) {
  EXPECT_NEAR(r[c], axis.x, tol);
  EXPECT_NEAR(r[4 + c], axis.y, tol);
  EXPECT_NEAR(r[8 + c], axis.z, tol);
}

TEST_F(PhysicsBodies, BodyStartsAtTheOwnersAbsolutePlacementAndAlignsBackThroughTheParent) {
  auto* holder = root.AddNewChild<TGLDummyCube>();
  holder->Position.SetPoint(1, 2, 0);
  auto* cube = holder->AddNewChild<TGLCube>();
  cube->Position.SetPoint(0.5f, 0, 0);
  cube->SetRollAngle(30);
  auto* dyn = cube->AddNewBehaviour<TGLODEDynamic>();
  dyn->SetManager(&manager);
  dyn->AddBox(1, 0.2, 0.2, 10);

  const dReal* p = dBodyGetPosition(dyn->Body());
  EXPECT_DOUBLE_EQ(p[0], 1.5);
  EXPECT_DOUBLE_EQ(p[1], 2);
  EXPECT_DOUBLE_EQ(p[2], 0);
  for (int c = 0; c < 3; ++c) ExpectAxis(dBodyGetRotation(dyn->Body()), c, cube->Rotation()[c]);
  // The box geom rides with the body, no offset.
  const dReal* g = dGeomGetPosition(dyn->Elements()[0]->Geom);
  EXPECT_DOUBLE_EQ(g[0], 1.5);

  // Moving the body and re-aligning puts the object there in its parent's frame.
  dMatrix3 r;
  dRFromAxisAndAngle(r, 0, 0, 1, M_PI / 2);
  dBodySetPosition(dyn->Body(), 3, 2, 0);
  dBodySetRotation(dyn->Body(), r);
  manager.Step(0);
  EXPECT_FLOAT_EQ(cube->Position.X, 2);
  EXPECT_NEAR(cube->Position.Y, 0, 1e-6);
  EXPECT_NEAR(cube->Up().x, -1, 1e-6);  // local Y turned a quarter counter-clockwise
  EXPECT_NEAR(cube->Up().y, 0, 1e-6);
  EXPECT_FLOAT_EQ(cube->RollAngle(), 30);  // physics leaves the angles alone
}

TEST_F(PhysicsBodies, EnabledFlagIsKeptUntilTheBodyExists) {
  auto* cube = root.AddNewChild<TGLCube>();
  auto* dyn = cube->AddNewBehaviour<TGLODEDynamic>();
  dyn->SetEnabled(false);
  dyn->SetManager(&manager);
  ASSERT_NE(dyn->Body(), nullptr);
  EXPECT_FALSE(dBodyIsEnabled(dyn->Body()));
  dyn->SetEnabled(true);
  EXPECT_TRUE(dBodyIsEnabled(dyn->Body()));
  dyn->SetEnabled(false);
  EXPECT_FALSE(dBodyIsEnabled(dyn->Body()));
}

TEST_F(PhysicsBodies, WithoutAManagerADynamicBehaviourDoesNothing) {
  auto* marker = root.AddNewChild<TGLCube>();
  marker->Position.SetPoint(1, 1, 0);
  auto* dyn = marker->AddNewBehaviour<TGLODEDynamic>();
  dyn->SetEnabled(false);
  dyn->AddBox(1, 1, 1, 5);
  dyn->SetMass(dyn->CalculateMass());
  dyn->AddForce(1, 2, 3);
  dyn->AlignObject();
  manager.Step(0.025);
  EXPECT_EQ(dyn->Body(), nullptr);
  EXPECT_EQ(dyn->Elements()[0]->Geom, nullptr);
  EXPECT_EQ(dSpaceGetNumGeoms(manager.Space()), 0);
  EXPECT_EQ(marker->Position, (TGLCoordinates{1, 1, 0}));
}

TEST_F(PhysicsBodies, MassComesFromDensityAndShape) {
  auto* cube = root.AddNewChild<TGLCube>();
  auto* dyn = cube->AddNewBehaviour<TGLODEDynamic>();
  dyn->SetManager(&manager);

  // Box 1.2 x 0.1 x 0.8 at density 50: m = 4.8, I about X = m (h^2 + d^2) / 12.
  dyn->AddBox(1.2, 0.1, 0.8, 50);
  dMass box = dyn->CalculateMass();
  EXPECT_NEAR(box.mass, 4.8, 1e-12);
  EXPECT_NEAR(box.I[0], 4.8 * (0.01 + 0.64) / 12, 1e-12);
  EXPECT_NEAR(box.I[5], 4.8 * (1.44 + 0.64) / 12, 1e-12);

  // Adding the barrel's cylinder (r 0.2, length 0.5, density 7, along local Y) sums the two.
  dyn->AddCylinder(0.2, 0.5, 7);
  dMass both = dyn->CalculateMass();
  const double m = 7 * M_PI * 0.04 * 0.5;
  EXPECT_NEAR(both.mass, 4.8 + m, 1e-12);
  EXPECT_NEAR(both.I[5] - box.I[5], m * 0.04 / 2, 1e-12);                // about its own axis (Y)
  EXPECT_NEAR(both.I[0] - box.I[0], m * (3 * 0.04 + 0.25) / 12, 1e-12);  // across it
  dyn->SetMass(both);
  dMass applied;
  dBodyGetMass(dyn->Body(), &applied);
  EXPECT_DOUBLE_EQ(applied.mass, both.mass);
}

TEST_F(PhysicsBodies, CylinderElementLiesAlongTheOwnersYAxis) {
  auto* barrel = root.AddNewChild<TGLCylinder>();
  barrel->SetPitchAngle(90);  // the barrels' pose: local Y along the world's z
  auto* dyn = barrel->AddNewBehaviour<TGLODEDynamic>();
  dyn->SetManager(&manager);
  dyn->AddCylinder(0.2, 0.5, 7);
  dReal radius, length;
  dGeomCylinderGetParams(dyn->Elements()[0]->Geom, &radius, &length);
  EXPECT_EQ(radius, 0.2);
  EXPECT_EQ(length, 0.5);
  // ODE's cylinder axis is the geom's z column.
  const dReal* r = dGeomGetRotation(dyn->Elements()[0]->Geom);
  EXPECT_NEAR(std::fabs(r[10]), 1, 1e-6);
  ExpectAxis(r, 2, barrel->Up());
}

TEST_F(PhysicsBodies, StaticGeomsStandWhereTheirObjectsAre) {
  auto* board = root.AddNewChild<TGLCube>();
  board->Position.SetPoint(0.5f, -1, 0);
  board->SetRollAngle(30);
  auto* st = board->AddNewBehaviour<TGLODEStatic>();
  st->SetManager(&manager);
  dGeomID box = st->AddBox(0.05, 2, 0.8)->Geom;
  EXPECT_EQ(dGeomGetBody(box), nullptr);
  dVector3 lengths;
  dGeomBoxGetLengths(box, lengths);
  EXPECT_EQ(lengths[1], 2);
  EXPECT_DOUBLE_EQ(dGeomGetPosition(box)[0], 0.5);
  EXPECT_DOUBLE_EQ(dGeomGetPosition(box)[1], -1);
  for (int c = 0; c < 3; ++c) ExpectAxis(dGeomGetRotation(box), c, board->Rotation()[c]);

  struct PlaneCase {
    glm::vec3 position;
    glm::mat3 rotation;
    dVector4 expected;
  };
  const glm::mat3 faceUp(glm::vec3(1, 0, 0), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));  // local Z -> world Y
  for (const PlaneCase& c : {PlaneCase{{0, 0, -0.99f}, glm::mat3(1), {0, 0, 1, -0.99f}},
                             PlaneCase{{0, -1, 0}, faceUp, {0, 1, 0, -1}}}) {
    auto* wall = root.AddNewChild<TGLPlane>();
    wall->Position.SetPoint(c.position.x, c.position.y, c.position.z);
    wall->SetRotation(c.rotation);
    auto* plane = wall->AddNewBehaviour<TGLODEStatic>();
    plane->SetManager(&manager);
    dVector4 params;
    dGeomPlaneGetParams(plane->AddPlane()->Geom, params);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(params[i], c.expected[i], 1e-7) << i;
  }
}

TEST_F(PhysicsBodies, FreeingObjectsRemovesTheirBodiesAndGeoms) {
  auto* wall = root.AddNewChild<TGLCube>();
  auto* st = wall->AddNewBehaviour<TGLODEStatic>();
  st->SetManager(&manager);
  st->AddBox(1, 1, 1);
  st->AddPlane();
  auto* cube = root.AddNewChild<TGLCube>();
  cube->Position.SetPoint(0, 2, 0);
  auto* dyn = cube->AddNewBehaviour<TGLODEDynamic>();
  dyn->SetManager(&manager);
  dyn->AddBox(1, 1, 1, 1);
  dyn->AddCylinder(0.2, 0.5, 1);
  ASSERT_EQ(dSpaceGetNumGeoms(manager.Space()), 4);

  cube->Free();
  EXPECT_EQ(dSpaceGetNumGeoms(manager.Space()), 2);
  manager.Step(0.025);  // the freed object is no longer aligned (the sanitizer build would catch it)
  wall->Free();
  EXPECT_EQ(dSpaceGetNumGeoms(manager.Space()), 0);
  manager.Step(0.025);
}

}  // namespace
