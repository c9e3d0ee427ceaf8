#pragma once
// What the window layer needs of the game, and nothing more: the main form whose launcher it shows, and the
// objects the full-screen view draws and drives. The program entry fills it from the main form, so nothing
// under platform/ includes a game header.
#include "platform/forms/controls.h"
#include "platform/scene/async_timer.h"
#include "platform/scene/cadencer.h"
#include "platform/scene/gui.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/viewer.h"

struct WindowBinding {
  TForm& MainForm;  // shown as the launcher; closing it ends the program
  TGLFullScreenViewer& Viewer;
  TAsyncTimer& Timer;          // the once-a-second timer, ticked by the view
  TGLCadencer& LevelCadencer;  // advanced every frame, level scene first
  TGLCadencer& MenuCadencer;
  TGLScene& LevelScene;  // drawn when the viewer's camera belongs to it
  TGLScene& MenuScene;
  TGLGuiLayout& GuiLayout;  // the in-scene panel's skin
};
