// The two key handlers of the viewer: menu navigation while the menu scene is shown, panel shortcuts and
// hold-to-look cameras in a level.
#include "platform/os/key_state.h"
#include "shell/form1.h"
#include "sim/simulation.h"

namespace {
constexpr uint16_t KeyDigit1 = 49, KeyDigit2 = 50, KeyDigit3 = 51;
constexpr uint16_t KeyA = 65, KeyE = 69, KeyQ = 81, KeyS = 83, KeyW = 87;
// Keys beyond the panel's shortcuts: undo (Ctrl+Z), redo (Ctrl+Y, Ctrl+Shift+Z), pause (P), slow motion (O).
constexpr uint16_t KeyO = 79, KeyP = 80, KeyY = 89, KeyZ = 90;
constexpr uint16_t KeyM = 77;  // sound on and off, in the menu and in a level
constexpr uint16_t KeyU = 85;  // the level's won design to the score server

void Toggle(TGLCheckBox* box) {
  box->SetChecked(!box->Checked());
}
}  // namespace

void TForm1::GLFullScreenViewer1KeyDown(uint16_t& key, TShiftState shift) {
  if (key == vk::F5) TakeScreenshot();
  if (key == KeyM) Sound.ToggleMute();  // sound

  if (InMenu) {
    const int modeBefore = MenuMode, selectedBefore = GLGameMenu1->Selected();  // sound
    if (MenuMode == MenuPictureShown) {
      if (key == vk::Down) {
        ScrollPictureUp();
      } else if (key == vk::Up) {
        ScrollPictureDown();
      } else if (key == vk::Escape) {
        HidePicture();
        MenuMode = MenuMainList;
      }
    } else {
      if (key == vk::Down) {
        GLGameMenu1->SelectNext();
      } else if (key == vk::Up) {
        GLGameMenu1->SelectPrev();
      } else if (key == vk::Escape) {
        GLGameMenu1->SetSelected(MainItemQuit);
      }
    }
    if (key == vk::Return) {
      if (MenuMode == MenuMainList) {
        RunSelectedMenuItem();
      } else if (MenuMode == MenuRestartConfirmation) {
        AnswerConfirmation();
      }
    }
    // sound: a moved highlight, a choice, a closed picture.
    if (auto heard = sound::MenuKeyEvent(key, modeBefore, GLGameMenu1->Selected() != selectedBefore,
                                         modeBefore == MenuPictureShown && MenuMode != MenuPictureShown))
      Sound.Hear(*heard);
    return;
  }

  if (key == KeyDigit1) GLCheckBox1->SetChecked(true);
  if (key == KeyDigit2) GLCheckBox2->SetChecked(true);
  if (key == KeyDigit3) GLCheckBox3->SetChecked(true);
  if (key == KeyE) Toggle(GLCheckBox4);
  if (key == KeyQ) Toggle(GLCheckBox5);
  if (key == KeyW) Toggle(GLCheckBox6);
  if (key == KeyA) Toggle(GLCheckBox7);
  if (key == vk::F2) GLFullScreenViewer1.Camera = GLCamera2;
  if (key == vk::F3) GLFullScreenViewer1.Camera = GLCamera4;
  if (key == vk::F4) GLFullScreenViewer1.Camera = GLCamera3;
  // On key-down, so a held Ctrl+Z steps back repeatedly as in any editor.
  if (shift.Ctrl && key == KeyZ && !shift.Shift) UndoConstruction();
  if (shift.Ctrl && ((key == KeyZ && shift.Shift) || key == KeyY)) RedoConstruction();
}

void TForm1::GLFullScreenViewer1KeyUp(uint16_t& key, TShiftState) {
  if (InMenu) return;
  if (key == vk::Escape)
    GLButton2ButtonClick(GLButton2);  // the quit-to-menu question, as the panel's Menu button
  if (key == KeyS) GLButton1ButtonClick(GLButton1);
  // On key-up like S, so a held key switches once.
  if (key == KeyP) sim::TogglePause(Core.Run);
  if (key == KeyO) sim::CycleSlowMotion(Core.Run);
  if (key == KeyU) SendWonDesign();
  if (key == vk::F2 || key == vk::F3 || key == vk::F4) GLFullScreenViewer1.Camera = GLCamera1;
}
