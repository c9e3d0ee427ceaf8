// Drags that the mouse can leave half done: every beam cube that stays has its two ends and a body, and no
// beam starts away from the cursor or from a point that is gone.
#include <algorithm>

#include "gameplay/editor_fixture.h"

namespace {

class EditorDragFaults : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Play(Level());
  }

  // Every beam cube under userworld is the beam of exactly two records and has a registered body.
  void ExpectConsistentConstruction() {
    for (int i = 0; i < F().Core.Level.userworld->Count(); ++i) {
      auto* cube = Cube(i);
      ASSERT_NE(cube, nullptr);
      auto* body = cube->GetBehaviour<TGLODEDynamic>();
      ASSERT_NE(body, nullptr) << "cube " << i;
      EXPECT_NE(std::find(F().Core.Construction.ConstructionBodies.begin(),
                          F().Core.Construction.ConstructionBodies.end(), body),
                F().Core.Construction.ConstructionBodies.end());
      if (cube->Tag > 2) continue;
      int ends = 0;
      for (int e = 0; e < F().Core.Construction.BeamEndCount; ++e)
        ends += F().Core.Construction.BeamEnds[e].Beam == HandleOf(cube);
      EXPECT_EQ(ends, 2) << "cube " << i;
    }
    // The core's pieces are exactly the cubes that show them (but the dragged one), in the same order.
    std::vector<editor::PieceHandle> shown;
    for (int i = 0; i < F().Core.Level.userworld->Count(); ++i)
      if (Cube(i) != F().Core.Construction.DraggedBeam) shown.push_back(HandleOf(Cube(i)));
    EXPECT_EQ(F().Core.Construction.Pieces.InOrder(), shown);
    EXPECT_EQ(F().Core.Construction.ConstructionBodies.size(),
              static_cast<size_t>(F().Core.Level.userworld->Count()));
  }
};

TEST_F(EditorDragFaults, PressThatRecordsNoGridPointStartsNoBeam) {
  // A dropped zero-length drag on the anchor at (0, 0) leaves no point behind to start the next one from.
  Drag(0, 0, 0, 0);

  // Outside the editable area no grid point is highlighted.
  Move(4.9f, 2);
  Press(TMouseButton::mbLeft, 4.9f, 2, Held(true));
  EXPECT_EQ(F().Core.Construction.DraggedBeam, nullptr);
  Release(TMouseButton::mbLeft, 4.9f, 2);

  // With an arrow key held the mouse is ignored, so the press records nothing either.
  os::AsyncKeyState().KeyDown(vk::Up);
  Press(TMouseButton::mbLeft, 1.2f, 1.2f, Held(true));
  EXPECT_EQ(F().Core.Construction.DraggedBeam, nullptr);
  Release(TMouseButton::mbLeft, 1.2f, 1.2f);
  os::AsyncKeyState().KeyUp(vk::Up);

  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
  EXPECT_EQ(F().Core.Construction.BeamEndCount, 0);
}

TEST_F(EditorDragFaults, AnotherButtonPressedDuringADragRemovesTheUnfinishedBeam) {
  for (TMouseButton other : {TMouseButton::mbRight, TMouseButton::mbMiddle}) {
    Move(0, 0);
    Press(TMouseButton::mbLeft, 0, 0, Held(true));
    Move(1.2f, 0, Held(true));
    ASSERT_NE(F().Core.Construction.DraggedBeam, nullptr);
    Press(other, 1.2f, 0, Held(true, other == TMouseButton::mbRight, other == TMouseButton::mbMiddle));
    EXPECT_EQ(F().Core.Construction.DraggedBeam, nullptr);
    EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
    Release(other, 1.2f, 0, Held(true));
    Release(TMouseButton::mbLeft, 1.2f, 0);
    EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
    EXPECT_EQ(F().Core.Construction.BeamEndCount, 0);
    EXPECT_TRUE(F().Core.Construction.ConstructionBodies.empty());
    EXPECT_EQ(F().Core.Construction.MaterialUsed[0], 0);
  }
  // The editor carries on normally.
  Beam(0, 0, 1.2f, 0);
  ExpectConsistentConstruction();
  EXPECT_EQ(F().Core.Construction.BeamEndCount, 2);
}

TEST_F(EditorDragFaults, BeamWhoseStartConnectorWasDeletedDuringTheDragIsDropped) {
  Beam(0, 0, 1.2f, 0);  // connector at (1.2, 0)
  ASSERT_EQ(F().Core.Construction.PointCount, 4);

  // Right button down over the beam highlights it; with it still held, a left drag starts at the connector.
  auto [bx, by] = Pixel(0.6f, 0, 0);
  F().GLFullScreenViewer1MouseDown(TMouseButton::mbRight, Held(false, true), bx, by);
  ASSERT_EQ(F().Core.Construction.Highlighted.size(), 1u);
  Press(TMouseButton::mbLeft, 1.2f, 0, Held(true, true));
  ASSERT_NE(F().Core.Construction.DraggedBeam, nullptr);
  Move(1.2f, 1.2f, Held(true, true));
  // Releasing the right button deletes the highlighted beam and with it the connector the drag starts at.
  Release(TMouseButton::mbRight, 1.2f, 1.2f, Held(true));
  ASSERT_EQ(F().Core.Construction.PointCount, 3);
  ASSERT_EQ(F().FindPoint(1.2L, 0), -1);

  Release(TMouseButton::mbLeft, 1.2f, 1.2f);
  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
  EXPECT_EQ(F().Core.Construction.BeamEndCount, 0);
  EXPECT_EQ(F().Core.Construction.PointCount, 3);
  EXPECT_TRUE(F().Core.Construction.ConstructionBodies.empty());
  EXPECT_NEAR(F().Core.Construction.MaterialUsed[0], 0, 1e-9);
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: 100000$");
}

}  // namespace
