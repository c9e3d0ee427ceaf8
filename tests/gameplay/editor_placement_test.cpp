// Placing, refusing and deleting beams with the mouse, through the viewer's handlers.
#include <ode/ode.h>

#include <cctype>
#include <vector>

#include "core/run_design.h"
#include "editor/material_spec.h"
#include "gameplay/editor_fixture.h"

namespace {

constexpr float Shortening = 0.28284271f;  // twice the diagonal of a connector

// Every test here starts on a freshly loaded default level. Tests that need another budget or an
// extra anchor call Play again, which replaces that level before any beam is drawn.
class EditorPlacement : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Play(Level());
  }
  // ODE fills a dMass supplied by the caller, so the value is read from a local copy and the body
  // is left untouched.
  static double MassOf(const TGLODEDynamic* body) {
    dMass m;
    dBodyGetMass(body->Body(), &m);
    return m.mass;
  }
};

TEST_F(EditorPlacement, DeckBeamToAnEmptyPointMakesBeamConnectorBodiesAndEnds) {
  Beam(0, 0, 1.2f, 0, 0, true);

  // Cubes are numbered in the order they were added to userworld: the beam comes first and the
  // connector made for its free end second. The start needs no cube because it lies on an anchor
  // of the level.
  ASSERT_EQ(F().Core.Level.userworld->Count(), 2);
  TGLCube* beam = Cube(0);
  TGLCube* connector = Cube(1);
  EXPECT_EQ(beam->Tag, 0);
  EXPECT_TRUE(beam->Visible);
  EXPECT_EQ(beam->Material.LibMaterialName, "mat1");
  EXPECT_EQ(beam->Material.MaterialLibrary, &F().GLMaterialLibrary1);
  EXPECT_FLOAT_EQ(beam->Position.X, 0.6f);
  EXPECT_FLOAT_EQ(beam->Position.Z, 0);
  EXPECT_FLOAT_EQ(beam->CubeDepth, 0.8f);
  EXPECT_FLOAT_EQ(beam->CubeWidth, 0.05f);
  // Checked with a tolerance because the length comes from a square root and a subtraction in
  // floating point.
  EXPECT_NEAR(beam->CubeHeight, 1.2f - Shortening, 1e-5);
  EXPECT_FLOAT_EQ(beam->RollAngle(), 90);

  EXPECT_EQ(connector->Tag, 3);
  EXPECT_EQ(connector->Material.LibMaterialName, "con");
  EXPECT_FLOAT_EQ(connector->Position.X, 1.2f);
  EXPECT_FLOAT_EQ(connector->Position.Y, 0);
  EXPECT_FLOAT_EQ(connector->CubeWidth, 0.1f);
  EXPECT_FLOAT_EQ(connector->CubeDepth, 0.8f);

  // The level's three anchors take indices 0 to 2, so the first connector made is point 3.
  ASSERT_EQ(F().Core.Construction.PointCount, 4);
  EXPECT_EQ(F().Core.Construction.Points[3].Marker, connector);
  EXPECT_NEAR(F().Core.Construction.Points[3].X, 1.2, 1e-6);

  // The count is the number of records in use, while the vector's size is its allocated length,
  // which is 64 before any growth. Loops over the records must stop at the count.
  ASSERT_EQ(F().Core.Construction.BeamEndCount, 2);
  EXPECT_EQ(F().Core.Construction.BeamEnds.size(), 64u);
  const TBeamEnd& first = F().Core.Construction.BeamEnds[0];
  const TBeamEnd& second = F().Core.Construction.BeamEnds[1];
  EXPECT_EQ(first.Beam, HandleOf(beam));
  EXPECT_FALSE(first.Other.Valid());  // the level anchor: held to the world
  EXPECT_FLOAT_EQ(first.Point[0], 0);
  // The cube is 0.8 deep and centred on z = 0, so the recorded end lies on its front face at 0.4.
  EXPECT_FLOAT_EQ(first.Point[2], 0.4f);
  EXPECT_EQ(second.Beam, HandleOf(beam));
  EXPECT_EQ(second.Other, HandleOf(connector));
  EXPECT_FLOAT_EQ(second.Point[0], 1.2f);
  EXPECT_EQ(first.RollAngle, 90);
  EXPECT_FALSE(first.Active);

  // Beam first, then the connector; both disabled until a run starts. A deck beam is a fifth as dense.
  ASSERT_EQ(F().Core.Construction.ConstructionBodies.size(), 2u);
  const TGLODEDynamic* beamBody = F().Core.Construction.ConstructionBodies[0];
  const TGLODEDynamic* connectorBody = F().Core.Construction.ConstructionBodies[1];
  EXPECT_EQ(beamBody->OwnerObject, beam);
  EXPECT_EQ(connectorBody->OwnerObject, connector);
  EXPECT_FALSE(dBodyIsEnabled(beamBody->Body()));
  EXPECT_FALSE(dBodyIsEnabled(connectorBody->Body()));
  EXPECT_NEAR(MassOf(beamBody), 80 * 0.2 * beam->CubeWidth * beam->CubeHeight * beam->CubeDepth, 1e-9);
  // The connector's mass is computed from a section of 0.05 by 0.05, although its cube is drawn
  // 0.1 wide: 50 * 0.05 * 0.05 * 0.8 = 0.1.
  EXPECT_NEAR(MassOf(connectorBody), 50 * 0.05 * 0.05 * 0.8, 1e-12);

  // Stock is used at three units per unit of cube length: 3 * 0.9172 = 2.75. That leaves 997.25 of
  // 1000, which the label rounds to 997.
  EXPECT_NEAR(F().Core.Construction.MaterialUsed[0], 3 * beam->CubeHeight, 1e-6);
  EXPECT_EQ(F().GLLabel2->Caption, "Wood (997)");
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: 99967$");  // 100000 - 28.43 - 5
  EXPECT_EQ(F().Core.Construction.DraggedBeam, nullptr);
}

TEST_F(EditorPlacement, SidePairIsTwoThinCubesWithFourEndsAndTwoBodies) {
  Beam(0, 0, 0, 1.2f, 1, false);

  ASSERT_EQ(F().Core.Level.userworld->Count(), 3);  // front, back, connector
  TGLCube* front = Cube(0);
  TGLCube* back = Cube(1);
  // Both halves share everything but z. The roll is 180 for an upright beam, where the level beam
  // in the test above has 90.
  for (TGLCube* cube : {front, back}) {
    EXPECT_EQ(cube->Tag, 1);
    EXPECT_EQ(cube->Material.LibMaterialName, "mat2");
    EXPECT_FLOAT_EQ(cube->CubeDepth, 0.05f);
    EXPECT_FLOAT_EQ(cube->Position.X, 0);
    EXPECT_FLOAT_EQ(cube->Position.Y, 0.6f);
    EXPECT_FLOAT_EQ(cube->RollAngle(), 180);
    EXPECT_TRUE(cube->Visible);
  }
  EXPECT_FLOAT_EQ(front->Position.Z, 0.4f);
  EXPECT_FLOAT_EQ(back->Position.Z, -0.4f);

  ASSERT_EQ(F().Core.Construction.BeamEndCount, 4);
  // Records are grouped by cube, start before end: front start, front end, back start, back end.
  // Both starts are held to the world at the anchor, and both far ends name the one connector,
  // Cube(2).
  const TBeamEnd* ends = F().Core.Construction.BeamEnds.data();
  EXPECT_EQ(ends[0].Beam, HandleOf(front));
  EXPECT_EQ(ends[1].Beam, HandleOf(front));
  EXPECT_EQ(ends[2].Beam, HandleOf(back));
  EXPECT_EQ(ends[3].Beam, HandleOf(back));
  EXPECT_FALSE(ends[2].Other.Valid());
  EXPECT_EQ(ends[3].Other, HandleOf(Cube(2)));

  ASSERT_EQ(F().Core.Construction.ConstructionBodies.size(), 3u);
  EXPECT_EQ(F().Core.Construction.ConstructionBodies[0]->OwnerObject, front);
  EXPECT_EQ(F().Core.Construction.ConstructionBodies[1]->OwnerObject, back);
  // Side beams use the full density of their material, here 170 for iron, without the factor of
  // 0.2 that deck beams get.
  EXPECT_NEAR(MassOf(F().Core.Construction.ConstructionBodies[0]),
              170.0 * front->CubeWidth * front->CubeHeight * front->CubeDepth, 1e-9);

  // The pair uses its material once.
  EXPECT_NEAR(F().Core.Construction.MaterialUsed[1], 3 * front->CubeHeight, 1e-6);
  EXPECT_EQ(F().Core.Construction.MaterialUsed[0], 0);
}

TEST_F(EditorPlacement, ConnectorIsMadeOnceAndReused) {
  Beam(0, 0, 1.2f, 0);
  TGLCube* connector = Cube(1);
  Beam(2.4f, 0, 1.2f, 0);     // from the other anchor to the same point
  Beam(1.2f, 0, 1.2f, 1.2f);  // and starting from the connector

  EXPECT_EQ(Count(3), 2);  // the first connector, and one at (1.2, 1.2)
  EXPECT_EQ(F().Core.Construction.PointCount, 5);
  ASSERT_EQ(F().Core.Construction.BeamEndCount, 6);
  // Each deck beam adds two records, start first. Record 3 is therefore the far end of the second
  // beam and record 4 the start of the third; both must name the connector that the first beam
  // made.
  EXPECT_EQ(F().Core.Construction.BeamEnds[3].Other, HandleOf(connector));
  EXPECT_EQ(F().Core.Construction.BeamEnds[4].Other, HandleOf(connector));
  EXPECT_EQ(F().Core.Construction.ConstructionBodies.size(), 5u);  // three beams, two connectors
}

TEST_F(EditorPlacement, BeamEndsAndPointsGrowBy64WithoutLosingRecords) {
  // Chains of short deck beams, each starting at the connector the previous one made.
  auto chain = [&](float y, float direction, int beams) {
    // Each beam has to start on an existing point, so the order matters: beam i ends at (i + 1) *
    // 0.4, where beam i + 1 begins.
    for (int i = 0; i < beams; ++i) Beam(direction * 0.4f * i, y, direction * 0.4f * (i + 1), y);
  };
  chain(0, 1, 11);
  chain(0, -1, 11);
  chain(-2.4f, 1, 9);
  // 11 + 11 + 9 = 31 deck beams with two ends each make 62 records, two short of the initial
  // length.
  ASSERT_EQ(F().Core.Construction.BeamEndCount, 62);
  EXPECT_EQ(F().Core.Construction.BeamEnds.size(), 64u);
  Beam(0, -2.4f, 0, -2.0f);  // ends 63 and 64: the array would be full
  ASSERT_EQ(F().Core.Construction.BeamEndCount, 64);
  // Growth happens as soon as the count reaches the length, not when the next record is added, so
  // at least one spare element remains after each beam.
  EXPECT_EQ(F().Core.Construction.BeamEnds.size(), 128u);
  // The chains add 10, 11 and 9 points; the first adds one fewer than its beams because its sixth
  // beam ends on the anchor at (2.4, 0). The upright beam adds the last, giving 31 beyond the
  // three anchors.
  EXPECT_EQ(F().Core.Construction.PointCount, 3 + 31);  // the chain along y = 0 passes the anchor at (2.4, 0)
  EXPECT_EQ(F().Core.Construction.Points.size(), 64u);

  // Every beam cube is still the beam of exactly two records, start first.
  for (int i = 0; i < F().Core.Level.userworld->Count(); ++i) {
    TGLCube* cube = Cube(i);
    // Connectors appear in the records as Other, not as Beam, so they would fail the count of two
    // below.
    if (cube->Tag == 3) continue;
    std::vector<int> ends;
    for (int e = 0; e < F().Core.Construction.BeamEndCount; ++e)
      if (F().Core.Construction.BeamEnds[e].Beam == HandleOf(cube)) ends.push_back(e);
    ASSERT_EQ(ends.size(), 2u);
    // A beam's two records must stay next to each other after the array has been reallocated.
    EXPECT_EQ(ends[1], ends[0] + 1);
  }

  // Points grow the same way when the count reaches the length.
  for (int i = 0; i < 29; ++i) F().AddPoint(nullptr, 9, i);
  EXPECT_EQ(F().Core.Construction.PointCount, 63);
  EXPECT_EQ(F().Core.Construction.Points.size(), 64u);
  F().AddPoint(nullptr, 9, 29);
  EXPECT_EQ(F().Core.Construction.PointCount, 64);
  EXPECT_EQ(F().Core.Construction.Points.size(), 128u);
  EXPECT_EQ(F().FindPoint(9, 29), 63);
  // Points match within about 0.01 on each axis. This query is off by 0.0099 and 0.009 from (9,
  // 28), which was added at index 62, while the next is off by 0.011 in x and finds nothing.
  EXPECT_EQ(F().FindPoint(9.0099L, 27.991L), 62);
  EXPECT_EQ(F().FindPoint(9.011L, 29), -1);
}

TEST_F(EditorPlacement, PressAwayFromConstructionPointsStartsNothing) {
  // (0.4, 0.4) is on the grid, but neither an anchor nor a connector is there, so the press has
  // nothing to start a beam from.
  Drag(0.4f, 0.4f, 1.2f, 1.2f);
  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
  // Releasing where it was pressed gives a zero-length beam, which is dropped.
  Drag(0, 0, 0, 0);
  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
  EXPECT_EQ(F().Core.Construction.BeamEndCount, 0);
}

TEST_F(EditorPlacement, DraggedBeamFollowsTheCursorOnlyWhileAGridPointIsHighlighted) {
  ChooseMaterial(0, true);
  Move(0, 0);
  Press(TMouseButton::mbLeft, 0, 0, Held(true));
  ASSERT_NE(F().Core.Construction.DraggedBeam, nullptr);
  // The beam exists from the press on, but it has no length yet and stays hidden until a move
  // gives it an end.
  EXPECT_FALSE(F().Core.Construction.DraggedBeam->Visible);
  Move(1.2f, 0.4f, Held(true));
  EXPECT_TRUE(F().pointhlg->Visible);
  EXPECT_TRUE(F().Core.Construction.DraggedBeam->Visible);
  EXPECT_EQ(F().Core.Construction.DraggedBeam->Material.LibMaterialName, "mat1");
  // Beyond the editable area (x up to 4.6) the marker hides and the beam keeps its last end.
  Move(4.9f, 0.4f, Held(true));
  EXPECT_FALSE(F().pointhlg->Visible);
  // The middle of a beam from 0 to 1.2 is 0.6, which shows that the move to 4.9 did not stretch
  // it.
  EXPECT_FLOAT_EQ(F().Core.Construction.DraggedBeam->Position.X, 0.6f);
  Release(TMouseButton::mbLeft, 4.9f, 0.4f);
  ASSERT_EQ(F().Core.Construction.BeamEndCount, 2);
  EXPECT_FLOAT_EQ(F().Core.Construction.BeamEnds[1].Point[0], 1.2f);
  EXPECT_FLOAT_EQ(F().Core.Construction.BeamEnds[1].Point[1], 0.4f);
}

TEST_F(EditorPlacement, ReleaseOverThePanelCommitsAtTheLastGridPoint) {
  ChooseMaterial(0, true);
  Move(0, 0);
  Press(TMouseButton::mbLeft, 0, 0, Held(true));
  Move(1.2f, 0, Held(true));
  // Five pixels in from the panel's corner is inside the panel. The handlers are called directly
  // because these are screen pixels, not world coordinates as in Move and Release.
  const int px = static_cast<int>(F().GLForm1->Position.X) + 5,
            py = static_cast<int>(F().GLForm1->Position.Y) + 5;
  F().GLFullScreenViewer1MouseMove(Held(true), px, py);
  F().GLFullScreenViewer1MouseUp(TMouseButton::mbLeft, Held(), px, py);
  ASSERT_EQ(F().Core.Construction.BeamEndCount, 2);
  EXPECT_FLOAT_EQ(F().Core.Construction.BeamEnds[1].Point[0], 1.2f);
}

TEST_F(EditorPlacement, PressesOnThePanelGoToItAndACheckedMaterialBoxIgnoresTheMouse) {
  auto click = [&](TGLBaseControl* control) {
    // Seven pixels in from the control's corner lands inside its box, so the press reaches the
    // control through the panel.
    const int x = static_cast<int>(control->Position.X) + 7, y = static_cast<int>(control->Position.Y) + 7;
    F().GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, Held(true), x, y);
    F().GLFullScreenViewer1MouseUp(TMouseButton::mbLeft, Held(), x, y);
  };
  click(F().GLCheckBox2);
  EXPECT_TRUE(F().GLCheckBox2->Checked());
  EXPECT_FALSE(F().GLCheckBox1->Checked());
  click(F().GLCheckBox2);  // already checked: stays the chosen material
  EXPECT_TRUE(F().GLCheckBox2->Checked());
  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);

  bool accept = true;
  // The query answers through accept. An unchecked box takes the mouse; a checked one refuses it,
  // for moves as well as presses, which is why a second click cannot uncheck the chosen material.
  F().GLCheckBox1AcceptMouseQuery(F().GLCheckBox1, {}, TGUIMouseAction::maDown, TMouseButton::mbLeft, 0, 0,
                                  accept);
  EXPECT_TRUE(accept);
  F().GLCheckBox1AcceptMouseQuery(F().GLCheckBox2, {}, TGUIMouseAction::maMove, TMouseButton::mbLeft, 0, 0,
                                  accept);
  EXPECT_FALSE(accept);

  // The material chosen during a drag applies to the next beam only.
  Move(0, 0);
  Press(TMouseButton::mbLeft, 0, 0, Held(true));
  F().GLCheckBox3->SetChecked(true);
  Move(1.2f, 0, Held(true));
  Release(TMouseButton::mbLeft, 1.2f, 0);
  // The beam keeps the iron chosen by GLCheckBox2 at the press, although GLCheckBox3 was checked
  // before the release.
  EXPECT_EQ(Cube(0)->Tag, 1);
}

TEST_F(EditorPlacement, HoverHighlightsBothCubesOfASidePairAndGivesThemBack) {
  Beam(0, 0, 1.2f, 0, 0, false);
  Beam(0, 0, 0, 1.2f, 0, true);
  TGLCube* front = Cube(0);
  TGLCube* back = Cube(1);
  // The side pair takes cubes 0 and 1 and its connector 2, which leaves 3 for the deck beam.
  TGLCube* deck = Cube(3);

  Move(0.6f, 0);
  ASSERT_EQ(F().Core.Construction.Highlighted.size(), 2u);
  EXPECT_EQ(F().Core.Construction.Highlighted[0], HandleOf(front));
  EXPECT_EQ(F().Core.Construction.Highlighted[1], HandleOf(back));
  for (TGLCube* cube : {front, back}) {
    // Without a library the cube is drawn with its own yellow front colour. The material name is
    // kept, so putting the library back is enough to restore the look.
    EXPECT_EQ(cube->Material.MaterialLibrary, nullptr);
    EXPECT_EQ(cube->Material.FrontProperties.Diffuse, (TColor{1, 1, 0, 1}));
    EXPECT_EQ(cube->Material.LibMaterialName, "mat1");
  }
  EXPECT_EQ(deck->Material.MaterialLibrary, &F().GLMaterialLibrary1);

  Move(0, 0.6f);
  ASSERT_EQ(F().Core.Construction.Highlighted.size(), 1u);
  EXPECT_EQ(F().Core.Construction.Highlighted[0], HandleOf(deck));
  EXPECT_EQ(front->Material.MaterialLibrary, &F().GLMaterialLibrary1);
  EXPECT_EQ(back->Material.MaterialLibrary, &F().GLMaterialLibrary1);

  // Nothing is highlighted while the left button is held.
  Move(-2, 2);
  Move(0.6f, 0, Held(true));
  EXPECT_TRUE(F().Core.Construction.Highlighted.empty());
}

TEST_F(EditorPlacement, DeletingTheOnlyBeamAtAConnectorRemovesItAndGivesMaterialBackOnce) {
  Beam(0, 0, 1.2f, 0, 0, false);
  ASSERT_EQ(F().Core.Level.userworld->Count(), 3);
  // One right click on the front cube removes the back one, their four end records, the connector
  // and its point. The material was counted once for the pair, so taking it off per cube would
  // leave the amount below zero.
  RightClick(0.6f, 0, 0.4f);

  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
  EXPECT_EQ(F().Core.Construction.BeamEndCount, 0);
  EXPECT_EQ(F().Core.Construction.PointCount, 3);
  EXPECT_TRUE(F().Core.Construction.ConstructionBodies.empty());
  EXPECT_TRUE(F().Core.Construction.Highlighted.empty());
  EXPECT_NEAR(F().Core.Construction.MaterialUsed[0], 0, 1e-9);
  EXPECT_EQ(F().GLLabel2->Caption, "Wood (1000)");
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: 100000$");
}

TEST_F(EditorPlacement, DeletingOneOfTwoBeamsAtAConnectorKeepsIt) {
  Beam(0, 0, 1.2f, 0);
  Beam(2.4f, 0, 1.2f, 0);
  TGLCube* connector = Cube(1);
  TGLCube* remaining = Cube(2);
  RightClick(0.6f, 0, 0);

  ASSERT_EQ(F().Core.Level.userworld->Count(), 2);
  // Removal closes the gap in the cubes, end records and bodies and keeps the order of those that
  // stay, so the connector moves from index 1 to 0.
  EXPECT_EQ(Cube(0), connector);
  EXPECT_EQ(F().Core.Construction.PointCount, 4);
  ASSERT_EQ(F().Core.Construction.BeamEndCount, 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(F().Core.Construction.BeamEnds[i].Beam, HandleOf(remaining));
  ASSERT_EQ(F().Core.Construction.ConstructionBodies.size(), 2u);
  EXPECT_EQ(F().Core.Construction.ConstructionBodies[0]->OwnerObject, connector);
  EXPECT_EQ(F().Core.Construction.ConstructionBodies[1]->OwnerObject, remaining);
  EXPECT_NEAR(F().Core.Construction.MaterialUsed[0], 3 * remaining->CubeHeight, 1e-6);

  // Removing the last beam there takes the connector too; the anchors stay.
  RightClick(1.8f, 0, 0);
  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
  EXPECT_EQ(F().Core.Construction.PointCount, 3);
  EXPECT_EQ(F().Core.Construction.BeamEndCount, 0);
}

// Beams that break a rule are dropped at the release; only the cash label changes.
struct Refusal {
  // The cases use designated initializers, which C++ requires in the order of declaration, so
  // reordering these fields breaks the list below. The text also becomes the test's name and must
  // stay unique once its punctuation is replaced.
  const char* what;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the beam tried
  int tag = 0;
  bool deck = true;
  bool placed = true;
  bool fine = false;       // the 0.2 grid
  const char* extra = "";  // more level lines
  const char* budget = "100000";
  const char* stock = "1000 1000 1000";
  float before[5] = {99};  // an earlier wood beam x0 y0 x1 y1 and its deck flag; x0 = 99: none
};

// This derives from EditorFixture and not from EditorPlacement because each case loads its own
// level with its own budget, stock and anchors.
class EditorRefusals : public EditorFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(EditorRefusals, BeamIsPlacedOrDropped) {
  const Refusal& r = GetParam();
  // The step is chosen before loading because the editable area takes its bounds from the step in
  // force at that moment.
  F().GLCheckBox6->SetChecked(r.fine);
  Play(Level(r.extra, r.budget, r.stock));
  if (r.before[0] != 99) Beam(r.before[0], r.before[1], r.before[2], r.before[3], 0, r.before[4] != 0);
  // Counted after the earlier beam, so the comparisons below see only what the tried beam adds.
  // They ask for any increase, since a deck beam, a side pair and a new connector add different
  // numbers of cubes and ends.
  const int cubesBefore = F().Core.Level.userworld->Count();
  const int endsBefore = F().Core.Construction.BeamEndCount;
  const long double woodBefore = F().Core.Construction.MaterialUsed[0];

  Beam(r.x0, r.y0, r.x1, r.y1, r.tag, r.deck);

  EXPECT_EQ(F().Core.Level.userworld->Count() > cubesBefore, r.placed) << r.what;
  EXPECT_EQ(F().Core.Construction.BeamEndCount > endsBefore, r.placed) << r.what;
  if (!r.placed) {
    EXPECT_EQ(F().Core.Construction.MaterialUsed[0], woodBefore) << r.what;
  }
  EXPECT_EQ(F().Core.Construction.DraggedBeam, nullptr);
  // Red belongs to the drag alone: the label is silver again after the release, even for a beam
  // refused over the budget.
  EXPECT_EQ(F().GLLabel9->DefaultColor, clr::Silver) << r.what;
}

// Length limits apply between points: (1.2, 0.4) is 1.26 long and fits wood's 1.3, (1.2, 0.8) is
// 1.44 and needs iron's 1.5. One fine diagonal is 0.2828, which leaves a cube of no length. Along
// one line, an overlap of 0.2 passes and 0.4 does not. A stock of 2 covers 0.8 (1.55 used) but not
// 1.2 (2.75). A budget of 20 covers a side pair at 14.22 but not a deck beam at 28.43. The extra
// anchors give drags a point to start from.
INSTANTIATE_TEST_SUITE_P(
    Rules, EditorRefusals,
    ::testing::Values(
        Refusal{.what = "wood spans (1.2, 0.4)", .x1 = 1.2f, .y1 = 0.4f},
        Refusal{.what = "wood does not span (1.2, 0.8)", .x1 = 1.2f, .y1 = 0.8f, .placed = false},
        Refusal{.what = "iron spans (1.2, 0.8)", .x1 = 1.2f, .y1 = 0.8f, .tag = 1},
        Refusal{.what = "iron does not span (1.6, 0)", .x1 = 1.6f, .tag = 1, .placed = false},
        Refusal{.what = "steel spans (2.0, 0)", .x1 = 2.0f, .tag = 2},
        Refusal{.what = "steel does not span (2.4, 0)", .x1 = 2.4f, .tag = 2, .placed = false},
        Refusal{.what = "one coarse step is placeable", .x1 = 0.4f},
        Refusal{.what = "one fine step is too short", .x1 = 0.2f, .placed = false, .fine = true},
        Refusal{.what = "one fine diagonal step is too short",
                .x1 = 0.2f,
                .y1 = 0.2f,
                .placed = false,
                .fine = true},
        Refusal{.what = "two fine steps are placeable", .x1 = 0.4f, .fine = true},
        Refusal{.what = "overlap of one coarse step",
                .x0 = 2.4f,
                .x1 = 0.8f,
                .tag = 2,
                .placed = false,
                .before = {0, 0, 1.2f, 0, 1}},
        Refusal{.what = "deck along a side pair",
                .x0 = 1.2f,
                .x1 = 0.4f,
                .placed = false,
                .before = {0, 0, 1.2f, 0, 0}},
        Refusal{.what = "side pair along a deck beam",
                .x0 = 1.2f,
                .x1 = 0.4f,
                .deck = false,
                .placed = false,
                .before = {0, 0, 1.2f, 0, 1}},
        Refusal{.what = "end to end", .x0 = 1.2f, .x1 = 2.4f, .before = {0, 0, 1.2f, 0, 1}},
        Refusal{.what = "overlap of one fine step is accepted",
                .x0 = 1.0f,
                .x1 = 2.2f,
                .fine = true,
                .extra = "anchor 1 0\n",
                .before = {0, 0, 1.2f, 0, 1}},
        Refusal{.what = "overlap of two fine steps",
                .x0 = 2.0f,
                .x1 = 0.8f,
                .placed = false,
                .fine = true,
                .extra = "anchor 2 0\n",
                .before = {0, 0, 1.2f, 0, 1}},
        Refusal{.what = "over the wood stock", .x1 = 1.2f, .placed = false, .stock = "2 2 2"},
        Refusal{.what = "within the wood stock", .x1 = 0.8f, .stock = "2 2 2"},
        Refusal{.what = "over budget", .x1 = 1.2f, .placed = false, .budget = "20"},
        Refusal{.what = "within budget as a side pair", .x1 = 1.2f, .deck = false, .budget = "20"}),
    [](const ::testing::TestParamInfo<Refusal>& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(EditorPlacement, CrossingBeamIsPlaceable) {
  Play(Level("anchor -0.8 0.4\n"));
  Beam(0, 0, 0, 1.2f, 1, true);
  // The two share a single point and no stretch of line, so the overlap rule does not apply. No
  // connector is made where they cross: each beam has just its own two ends.
  Beam(-0.8f, 0.4f, 0.4f, 0.4f, 1, true);  // crosses the upright one at (0, 0.4)
  EXPECT_EQ(F().Core.Construction.BeamEndCount, 4);
}

TEST_F(EditorPlacement, BudgetCheckColoursTheCashLabelWhileDragging) {
  Play(Level("", "20"));
  ChooseMaterial(0, true);
  Move(0, 0);
  Press(TMouseButton::mbLeft, 0, 0, Held(true));
  Move(1.2f, 0, Held(true));  // a deck beam of 28.43
  EXPECT_EQ(F().Core.Construction.DraggedBeam->Material.LibMaterialName, "unable");
  EXPECT_EQ(F().GLLabel9->DefaultColor, clr::Red);
  // 20 - 28.43 = -8.43, shown as -8. The connector's 5 is not included during the drag; as a side
  // pair the sum is 20 - 14.22 = 5.78, shown as 6.
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: -8$");
  F().GLCheckBox4->SetChecked(false);  // as a side pair it costs half, from the next move on
  Move(1.2f, 0, Held(true));
  EXPECT_EQ(F().Core.Construction.DraggedBeam->Material.LibMaterialName, "mat1");
  EXPECT_EQ(F().GLLabel9->DefaultColor, clr::Silver);
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: 6$");
  F().GLCheckBox4->SetChecked(true);
  // The verdict is worked out on a move, so the deck option needs one more before the release can
  // refuse the beam.
  Move(1.2f, 0, Held(true));
  Release(TMouseButton::mbLeft, 1.2f, 0);
  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
  EXPECT_EQ(F().GLLabel9->DefaultColor, clr::Silver);
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: 20$");
}

// Budgets are decimal text and prices are not, so no level file spends a budget to the last cent; the budget
// is set in code to the beam's own price to check that spending all of it is allowed.
TEST_F(EditorPlacement, ABeamThatSpendsTheWholeBudgetIsPlaced) {
  Play(Level("", "1000"));
  ChooseMaterial(0, true);
  Move(0, 0);
  Press(TMouseButton::mbLeft, 0, 0, Held(true));
  Move(1.2f, 0, Held(true));
  // Only the dragged beam exists, so the total cost at this point is its price alone.
  const long double price = F().ConstructionCost();
  ASSERT_GT(price, 0);
  F().Core.Level.CurrentLevel.Budget = price;
  // The difference has to be exactly zero; a rounding error in storing the budget would turn this
  // into a test of nearly spending it.
  ASSERT_EQ(F().Core.Level.CurrentLevel.Budget - F().ConstructionCost(), 0);
  // Repeats the move to the same point so that the beam is judged against the new budget.
  Move(1.2f, 0, Held(true));
  EXPECT_EQ(F().Core.Construction.DraggedBeam->Material.LibMaterialName, "mat1");
  EXPECT_EQ(F().GLLabel9->DefaultColor, clr::Silver);
  Release(TMouseButton::mbLeft, 1.2f, 0);
  EXPECT_EQ(F().Core.Level.userworld->Count(), 2);  // the beam and the connector at its free end
}

TEST_F(EditorPlacement, ANewConnectorCanLeaveTheCashBelowZeroAndThenEveryBeamIsRefused) {
  Play(Level("", "16"));
  // The beam alone leaves 1.78, so it is accepted. The connector's price is taken afterwards and
  // brings the cash to -3.22.
  Beam(0, 0, 1.2f, 0, 0, false);  // 14.22, then a connector of 5
  EXPECT_EQ(F().Core.Level.userworld->Count(), 3);
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: -3$");
  EXPECT_EQ(F().GLLabel9->DefaultColor, clr::Silver);

  Beam(0, 0, 0, 0.4f, 0, false);  // even the shortest beam
  EXPECT_EQ(F().Core.Level.userworld->Count(), 3);
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: -3$");
}

// The core tells why a design's beam is refused: the verdict of the drag, in the words kept for it.
class DesignRefusals : public EditorFixture {};

TEST_F(DesignRefusals, EachVerdictInItsWords) {
  const auto beam = [](float x1, float y1, float x2, float y2, int material = 0, bool fine = false) {
    return SolutionBeam{x1, y1, x2, y2, material, true, fine, 2};
  };
  // Two cases break two rules at once and fix which is reported: length before stock, and budget
  // before overlap. In the budget case the first beam and its connector cost 33.43 of 50, and the
  // 16.57 left cannot pay another 28.43.
  const struct {
    const char* what;
    std::string budget = "100000", stock = "1000 1000 1000";
    SolutionBeam tried;
    const char* words;
  } cases[] = {
      {"placeable", "100000", "1000 1000 1000", beam(0, 0, 0, 1.2f), ""},
      {"no length", "100000", "1000 1000 1000", beam(0, 0, 0, 0), "has no length"},
      {"too long", "100000", "1000 1000 1000", beam(0, 0, 1.2f, 0.8f),
       "is longer than wood beams may be (1.3)"},
      {"too short", "100000", "1000 1000 1000", beam(0, 0, 0.2f, 0, 0, true), "is too short"},
      {"out of stock", "100000", "1000 2 1000", beam(0, 0, 1.2f, 0, 1),
       "needs more iron than is left in stock"},
      {"too long and out of stock", "100000", "1000 2 1000", beam(0, 0, 1.6f, 0, 1),
       "is longer than iron beams may be (1.5)"},
      {"over budget (and along another)", "50", "1000 1000 1000", beam(0, 0, 1.2f, 0),
       "costs more than the cash left"},
      {"along another", "100000", "1000 1000 1000", beam(2.4f, 0, 0.8f, 0, 2), "lies along another beam"},
  };
  for (const auto& c : cases) {
    // Each case builds a core without the viewer, with a bare scene whose dummy cubes and material
    // library are the objects the core points to. These must outlive its use of them.
    TLevelCore core;
    TGLScene scene;
    TGLMaterialLibrary materials;
    core.Level.world = scene.Objects.AddNewChild<TGLDummyCube>();
    core.Level.userworld = scene.Objects.AddNewChild<TGLDummyCube>();
    core.Level.aimdummy = scene.Objects.AddNewChild<TGLDummyCube>();
    core.Level.Materials = &materials;
    core::LoadLevel(core, EditorFixture::Level("", c.budget, c.stock));
    // The first beam is acceptable in every case, so the answer concerns the second. An empty
    // answer means the whole design was built.
    const std::string refused = core::BuildDesign(core, {beam(0, 0, 1.2f, 0), c.tried});
    EXPECT_EQ(refused, *c.words ? std::string("line 2: the beam ") + c.words : "") << c.what;
    EXPECT_EQ(core.Construction.DraggedBeam, nullptr) << c.what;
    // The level is forgotten and the joints cleared while the scene's objects still exist;
    // deleting the children first would leave the core with pointers to destroyed cubes.
    core::ForgetLevel(core);
    core.Level.GLODEJointList1.Clear();
    scene.Objects.DeleteChildren();
  }
}

}  // namespace
