// Contacts between a barrel and a thin deck at every depth a step can bring: the engine's own where it finds
// them, the cut across the barrel's axis where it does not.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>

#include "platform/physics/ode_cylinder_box.h"
#include "platform/physics/ode_manager.h"

namespace {

class CylinderBox : public ::testing::Test {
 protected:
  void SetUp() override {
    space_ = dSimpleSpaceCreate(nullptr);
    // A deck beam as the editor makes it: 0.05 thick, 0.92 long, 0.8 deep, rolled to lie level.
    deck_ = dCreateBox(space_, 0.05, 0.92, 0.8);
    dMatrix3 level;
    dRFromAxisAndAngle(level, 0, 0, 1, M_PI / 2);
    dGeomSetRotation(deck_, level);
    // A barrel: radius 0.2, length 0.5, its axis across the plane of play.
    barrel_ = dCreateCylinder(space_, 0.2, 0.5);
  }
  void TearDown() override { dSpaceDestroy(space_); }

  TGLODEManager manager_;  // sets the engine up
  dSpaceID space_ = nullptr;
  dGeomID deck_ = nullptr, barrel_ = nullptr;
};

TEST_F(CylinderBox, ABarrelMeetsTheDeckAtEveryDepthUntilItsCentrePassesTheMiddle) {
  dContactGeom engine[8], ours[8];
  int engineFound = 0, standIn = 0;
  for (int i = 0; i <= 22; ++i) {
    const double y = 0.23 - 0.01 * i;  // the barrel's centre over the deck's middle plane
    SCOPED_TRACE("centre at " + std::to_string(y));
    dGeomSetPosition(barrel_, 0.1, y, 0);
    const int n = physics::CollideGeoms(barrel_, deck_, 8, ours, sizeof(dContactGeom));
    const int plain = dCollide(barrel_, deck_, 8, engine, sizeof(dContactGeom));
    if (y > 0.2255) {
      EXPECT_EQ(n, 0);
      continue;
    }
    ASSERT_GE(n, 1);
    for (int c = 0; c < n; ++c) {
      EXPECT_GT(ours[c].normal[1], 0.999) << "the barrel is pushed back up";
      EXPECT_NEAR(ours[c].depth, 0.225 - y, 0.005);
    }
    if (plain > 0) {
      // Where the engine finds contacts they stand as it gives them.
      ++engineFound;
      ASSERT_EQ(n, plain);
      for (int c = 0; c < n; ++c) {
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(ours[c].pos[k], engine[c].pos[k]);
          EXPECT_EQ(ours[c].normal[k], engine[c].normal[k]);
        }
        EXPECT_EQ(ours[c].depth, engine[c].depth);
      }
    } else {
      ++standIn;
    }

    // The other way round, as the space may hand the pair over: the same contacts, the normal turned.
    dContactGeom turned[8];
    ASSERT_EQ(physics::CollideGeoms(deck_, barrel_, 8, turned, sizeof(dContactGeom)), n);
    EXPECT_LT(turned[0].normal[1], -0.999);
    EXPECT_EQ(turned[0].g1, deck_);
  }
  EXPECT_GT(engineFound, 0);
  EXPECT_GT(standIn, 10) << "the engine's own test should miss the deep contacts";
}

TEST_F(CylinderBox, ACentreInsideTheDeckLeavesByTheNearestFaceAndATiltedBarrelIsLeftToTheEngine) {
  dContactGeom contact[2];
  dGeomSetPosition(barrel_, 0.1, -0.01, 0);  // just under the middle plane
  ASSERT_EQ(physics::CollideCylinderBoxAcrossAxis(barrel_, deck_, 2, contact, sizeof(dContactGeom)), 2);
  EXPECT_DOUBLE_EQ(contact[0].normal[1], -1);
  EXPECT_NEAR(contact[0].depth, 0.2 + 0.025 - 0.01, 1e-12);
  EXPECT_NEAR(contact[0].pos[2], -0.25, 1e-12);  // at both ends of the barrel, which is shorter than the deck
  EXPECT_NEAR(contact[1].pos[2], 0.25, 1e-12);
  EXPECT_EQ(physics::CollideCylinderBoxAcrossAxis(barrel_, deck_, 1, contact, sizeof(dContactGeom)), 1);

  dMatrix3 tilted;
  dRFromAxisAndAngle(tilted, 1, 0, 0, M_PI / 4);
  dGeomSetRotation(barrel_, tilted);
  EXPECT_EQ(physics::CollideCylinderBoxAcrossAxis(barrel_, deck_, 2, contact, sizeof(dContactGeom)), 0);
}

}  // namespace
