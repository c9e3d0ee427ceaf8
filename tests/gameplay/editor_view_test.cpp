// The mouse's camera controls, the grid options and the grid's editable area.
#include <glm/glm.hpp>

#include "gameplay/editor_fixture.h"

namespace {

class EditorView : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    Play(Level());  // 10 x 8
  }
  void Wheel(int delta, int times = 1) {
    for (int i = 0; i < times; ++i) {
      bool handled = false;
      F().GLFullScreenViewer1MouseWheel({}, delta, 500, 400, handled);
      EXPECT_FALSE(handled);
    }
  }
  float FreeCameraDistance() {
    return glm::length(F().GLCamera3->AbsolutePosition() - F().GLDummyCube2->AbsolutePosition());
  }
};

TEST_F(EditorView, WheelZoomsInQuarterStepsBetweenTwoAndTwentyFive) {
  ASSERT_FLOAT_EQ(F().GLCamera1->Position.Z, 5);
  Wheel(120, 12);
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.Z, 2);
  Wheel(120, 3);
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.Z, 2);
  Wheel(-1);  // one step whatever the size
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.Z, 2.25f);
  Wheel(0);
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.Z, 2.25f);
  F().GLCamera1->Position.Z = 5;
  Wheel(-480, 79);
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.Z, 24.75f);
  Wheel(-480, 4);
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.Z, 25);
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.X, 0);
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.Y, 0);
}

TEST_F(EditorView, WheelMovesTheFreeCameraWithoutLimits) {
  const float start = FreeCameraDistance();
  Wheel(120);
  EXPECT_NEAR(FreeCameraDistance(), start - 0.12f, 1e-5);
  Wheel(-240);
  EXPECT_NEAR(FreeCameraDistance(), start + 0.12f, 1e-5);
}

TEST_F(EditorView, WheelAndPressesInTheMenuBecomeKeys) {
  F().InMenu = true;
  F().MenuMode = 1;
  F().GLGameMenu1->SetSelected(0);
  const float z = F().GLCamera1->Position.Z;
  Wheel(-120);
  EXPECT_EQ(F().GLGameMenu1->Selected(), 1);  // Down
  Wheel(-1000);
  EXPECT_EQ(F().GLGameMenu1->Selected(), 2);
  Wheel(120);
  EXPECT_EQ(F().GLGameMenu1->Selected(), 1);  // Up
  Wheel(0);
  EXPECT_EQ(F().GLGameMenu1->Selected(), 1);
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.Z, z);
  // A right press is Escape, which points at the quit item.
  F().GLFullScreenViewer1MouseDown(TMouseButton::mbRight, Held(false, true), 500, 400);
  EXPECT_EQ(F().GLGameMenu1->Selected(), 4);
  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
}

TEST_F(EditorView, MiddleDragPansWithTheLimitTestedBeforeTheMove) {
  TGLCoordinates& camera = F().GLCamera1->Position;
  camera.X = 5 - 0.1f;  // W/2 - 0.1
  F().LastMouseX = 500;
  F().LastMouseY = 300;
  const TShiftState middle = Held(false, false, true);
  F().GLFullScreenViewer1MouseMove(middle, 450, 300);  // 50 pixels to the left
  EXPECT_NEAR(camera.X, 5.4f, 1e-5);
  F().GLFullScreenViewer1MouseMove(middle, 400, 300);  // refused beyond the limit
  EXPECT_NEAR(camera.X, 5.4f, 1e-5);
  F().GLFullScreenViewer1MouseMove(middle, 420, 300);  // back to the right
  EXPECT_NEAR(camera.X, 5.2f, 1e-5);
  // Down on the screen moves the camera up, and the other way round.
  F().GLFullScreenViewer1MouseMove(middle, 420, 330);
  EXPECT_NEAR(camera.Y, 0.3f, 1e-5);
  F().GLFullScreenViewer1MouseMove(middle, 420, 310);
  EXPECT_NEAR(camera.Y, 0.1f, 1e-5);
  EXPECT_FLOAT_EQ(camera.Z, 5);
  // Without the middle button nothing pans.
  F().GLFullScreenViewer1MouseMove(Held(), 300, 200);
  EXPECT_NEAR(camera.X, 5.2f, 1e-5);
  EXPECT_EQ(F().LastMouseX, 300);
  EXPECT_EQ(F().LastMouseY, 200);
}

TEST_F(EditorView, MovesOverThePanelPanButAreNotRecorded) {
  F().LastMouseX = 500;
  F().LastMouseY = 300;
  const int px = static_cast<int>(F().GLForm1->Position.X) + 10;
  const int py = static_cast<int>(F().GLForm1->Position.Y) + 10;
  const float x = F().GLCamera1->Position.X;
  F().GLFullScreenViewer1MouseMove(Held(false, false, true), px, py);
  EXPECT_LT(F().GLCamera1->Position.X, x);  // dragged to the right
  EXPECT_EQ(F().LastMouseX, 500);
  EXPECT_EQ(F().LastMouseY, 300);

  // The panel's bounds are inclusive: its last column is still the panel, the next one is not.
  const TGLForm* panel = F().GLForm1;
  const int right = static_cast<int>(panel->Position.X + panel->Width);
  const int bottom = static_cast<int>(panel->Position.Y + panel->Height);
  F().GLFullScreenViewer1MouseMove(Held(), right, bottom);
  EXPECT_EQ(F().LastMouseX, 500);
  F().GLFullScreenViewer1MouseMove(Held(), right + 1, bottom);
  EXPECT_EQ(F().LastMouseX, right + 1);
  // A hidden panel takes nothing.
  F().GLForm1->Visible = false;
  F().GLFullScreenViewer1MouseMove(Held(), px, py);
  EXPECT_EQ(F().LastMouseX, px);
}

TEST_F(EditorView, HeldArrowKeyMakesTheMouseIgnoredButAPressedSinceFlagDoesNot) {
  F().LastMouseX = 500;
  F().LastMouseY = 300;
  os::AsyncKeyState().KeyDown(vk::Left);
  F().GLFullScreenViewer1MouseMove(Held(false, false, true), 400, 300);
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.X, 0);
  EXPECT_EQ(F().LastMouseX, 500);

  // Released again: the key's pressed-since flag is left for the camera keys to poll.
  os::AsyncKeyState().KeyUp(vk::Left);
  F().GLFullScreenViewer1MouseMove(Held(false, false, true), 400, 300);
  EXPECT_NEAR(F().GLCamera1->Position.X, 1.0f, 1e-5);
  EXPECT_TRUE(os::AsyncKeyState().GetAsyncKeyState(vk::Left));
}

TEST_F(EditorView, F4HeldOrbitsTheFreeCameraAboutItsTarget) {
  const glm::vec3 before = F().GLCamera3->AbsolutePosition();
  const float distance = FreeCameraDistance();
  F().LastMouseX = 500;
  F().LastMouseY = 300;
  F().GLFullScreenViewer1MouseMove(Held(), 520, 300);  // F4 not held
  EXPECT_EQ(F().GLCamera3->AbsolutePosition(), before);

  os::AsyncKeyState().KeyDown(vk::F4);
  F().GLFullScreenViewer1MouseMove(Held(), 560, 330);
  EXPECT_NE(F().GLCamera3->AbsolutePosition(), before);
  EXPECT_NEAR(FreeCameraDistance(), distance, 1e-4);
  EXPECT_FLOAT_EQ(F().GLCamera1->Position.X, 0);
}

TEST_F(EditorView, GridOptionsShowTheGridAndChangeOnlyTheStep) {
  EXPECT_FALSE(F().grid->Visible);
  F().GLCheckBox5->SetChecked(true);
  EXPECT_TRUE(F().grid->Visible);
  F().GLCheckBox5->SetChecked(false);
  EXPECT_FALSE(F().grid->Visible);

  const TGLSamplingScale& xs = F().grid->XSamplingScale;
  const TGLSamplingScale& ys = F().grid->YSamplingScale;
  EXPECT_FLOAT_EQ(xs.Min, -4.6f);
  EXPECT_FLOAT_EQ(xs.Max, 4.6f);
  EXPECT_FLOAT_EQ(ys.Min, -3.6f);
  EXPECT_FLOAT_EQ(ys.Max, 3.6f);
  EXPECT_FLOAT_EQ(F().grid->Position.Z, 0.4f);

  F().GLCheckBox6->SetChecked(true);
  EXPECT_FLOAT_EQ(xs.Step, 0.2f);
  EXPECT_FLOAT_EQ(ys.Step, 0.2f);
  EXPECT_FLOAT_EQ(xs.Min, -4.6f);  // the area keeps the bounds of the step it was loaded with
  EXPECT_FLOAT_EQ(ys.Max, 3.6f);
  // Snapping uses the new step at once, inside the old bounds.
  Move(0.21f, 0.19f);
  EXPECT_TRUE(F().pointhlg->Visible);
  EXPECT_FLOAT_EQ(F().pointhlg->Position.X, 0.2f);
  EXPECT_FLOAT_EQ(F().pointhlg->Position.Y, 0.2f);
  EXPECT_FLOAT_EQ(F().pointhlg->Position.Z, 0.4f);
  Move(4.75f, 0);
  EXPECT_FALSE(F().pointhlg->Visible);

  // Loading with the fine step in force gives the wider area.
  Play(Level());
  EXPECT_FLOAT_EQ(xs.Min, -4.8f);
  EXPECT_FLOAT_EQ(xs.Max, 4.8f);
  EXPECT_FLOAT_EQ(ys.Min, -3.8f);
  EXPECT_FLOAT_EQ(ys.Max, 3.8f);
  Move(4.75f, 0);
  EXPECT_TRUE(F().pointhlg->Visible);
  EXPECT_FLOAT_EQ(F().pointhlg->Position.X, 4.8f);

  F().GLCheckBox6->SetChecked(false);
  EXPECT_FLOAT_EQ(xs.Step, 0.4f);
  Move(4.75f, 0);  // 4.8 on the coarse grid too, still inside the fine bounds
  EXPECT_TRUE(F().pointhlg->Visible);
}

TEST_F(EditorView, SimulatingHidesTheMarkerAndIgnoresTheEditor) {
  Move(0, 0);
  EXPECT_TRUE(F().pointhlg->Visible);
  F().Core.Run.Simulating = true;
  Move(0.4f, 0);
  EXPECT_FALSE(F().pointhlg->Visible);
  Press(TMouseButton::mbLeft, 0, 0, Held(true));
  EXPECT_EQ(F().Core.Construction.DraggedBeam, nullptr);
  F().Core.Run.Simulating = false;
}

}  // namespace
