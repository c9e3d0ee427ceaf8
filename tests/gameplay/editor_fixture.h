#pragma once
// Shared ground of the editor tests: a started game in a copy of the game folder, small levels written into
// it, and the mouse driven through the viewer's handlers at the pixels that show grid points.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "level/level_names.h"
#include "level/level_record.h"
#include "level/level_text.h"
#include "platform/os/key_state.h"
#include "platform/scene/picking.h"
#include "support/game_folder.h"

class EditorFixture : public GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    os::AsyncKeyState().Clear();
    game_ = MakeStartedGame();
  }
  void TearDown() override {
    game_.Dialog.reset();
    game_.Form.reset();
    os::AsyncKeyState().Clear();
    GameFolderFixture::TearDown();
  }

  TForm1& F() { return *game_; }

  // A 10 x 8 box (editable area -4.6..4.6 by -3.6..3.6 on the coarse grid) with anchors at (0, 0), (2.4, 0)
  // and (0, -2.4), plenty of money and material unless said otherwise; `extra` adds lines.
  static LevelRecord Level(const std::string& extra = "", const std::string& budget = "100000",
                           const std::string& stock = "1000 1000 1000",
                           const std::string& gravity = "-9.81") {
    return level::ParseLevelText("size 10 8\nwall 0.4\nbudget " + budget + "\ngravity " + gravity +
                                     "\naim 3 -3\nstock " + stock +
                                     "\nbackground \"data\\back01.bmp\"\nwalls \"data\\wall01.bmp\"\n"
                                     "anchor 0 0\nanchor 2.4 0\nanchor 0 -2.4\n" +
                                     extra,
                                 "editor fixture");
  }

  // Writes the level as the first level file and opens it as the menu's start item does; a frame has been
  // drawn, so the hover highlight works.
  void Play(const LevelRecord& record) {
    level::WriteLevelFile(level::LevelPath(0), record);
    F().LoadLevel(level::LevelPath(0));
    F().Core.Level.LevelIndex = 0;
    F().InMenu = false;
    F().LevelDrawn = true;
    F().GLFullScreenViewer1.Camera = F().GLCamera1;
  }

  // The viewer pixel that shows a scene point (by default on the grid plane).
  std::pair<int, int> Pixel(float x, float y, float z = 0.4f) {
    const glm::vec2 p = scene::ScreenPoint(*F().GLCamera1, F().GLFullScreenViewer1.Width,
                                           F().GLFullScreenViewer1.Height, {x, y, z});
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
  }

  static TShiftState Held(bool left = false, bool right = false, bool middle = false) {
    TShiftState s;
    s.Left = left;
    s.Right = right;
    s.Middle = middle;
    return s;
  }

  void Move(float x, float y, TShiftState shift = {}) {
    auto [px, py] = Pixel(x, y);
    F().GLFullScreenViewer1MouseMove(shift, px, py);
  }
  void Press(TMouseButton button, float x, float y, TShiftState shift) {
    auto [px, py] = Pixel(x, y);
    F().GLFullScreenViewer1MouseDown(button, shift, px, py);
  }
  void Release(TMouseButton button, float x, float y, TShiftState shift = {}) {
    auto [px, py] = Pixel(x, y);
    F().GLFullScreenViewer1MouseUp(button, shift, px, py);
  }

  void ChooseMaterial(int tag, bool deck) {
    TGLCheckBox* boxes[] = {F().GLCheckBox1, F().GLCheckBox2, F().GLCheckBox3};
    boxes[tag]->SetChecked(true);
    F().GLCheckBox4->SetChecked(deck);
  }

  // A left-button drag from one grid point to another, as the player does it.
  void Drag(float x0, float y0, float x1, float y1) {
    Move(x0, y0);
    Press(TMouseButton::mbLeft, x0, y0, Held(true));
    Move(x1, y1, Held(true));
    Release(TMouseButton::mbLeft, x1, y1);
  }
  void Beam(float x0, float y0, float x1, float y1, int tag = 0, bool deck = true) {
    ChooseMaterial(tag, deck);
    Drag(x0, y0, x1, y1);
  }

  // A right click on a scene point: highlights what is drawn there and deletes it.
  void RightClick(float x, float y, float z) {
    auto [px, py] = Pixel(x, y, z);
    F().GLFullScreenViewer1MouseDown(TMouseButton::mbRight, Held(false, true), px, py);
    F().GLFullScreenViewer1MouseUp(TMouseButton::mbRight, Held(), px, py);
  }

  int Count(int tag) {
    int n = 0;
    for (int i = 0; i < F().Core.Level.userworld->Count(); ++i)
      n += F().Core.Level.userworld->Children(i)->Tag == tag;
    return n;
  }
  TGLCube* Cube(int i) { return dynamic_cast<TGLCube*>(F().Core.Level.userworld->Children(i)); }
  // The core's handle of the piece a cube shows (none for any other object).
  editor::PieceHandle HandleOf(const TGLBaseSceneObject* cube) {
    return F().Core.Construction.Pieces.HandleOf(cube);
  }

  HeadlessGame game_;
};
