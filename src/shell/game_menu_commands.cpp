// The game menu's state machine: the main list, the restart confirmation and starting the first level that
// is not done.
#include "level/level_names.h"
#include "level/progress.h"
#include "shell/form1.h"
#include "shell/pointer_marker.h"

// The row order must match the MainItem constants, because RunSelectedMenuItem switches on the
// selected index. Row 0 must stay the start item, since WinLevel rewrites it to NEXTLEVEL by
// number.
void TForm1::BuildMainList() {
  GLGameMenu1->ItemsClear();
  for (const char* key : {"STARTGAME", "RESTARTGAME", "CREDITS", "HELP", "QUIT"})
    GLGameMenu1->ItemsAdd(Text(key));
  GLGameMenu1->SetSelected(MainItemStartGame);
}

// Two empty, disabled rows come first, so YES lands on row 2 and NO on row 3. ConfirmYes has to
// agree with that, because AnswerConfirmation compares the selected index with it.
void TForm1::BuildConfirmationList() {
  GLGameMenu1->ItemsClear();
  GLGameMenu1->ItemsAdd("");
  GLGameMenu1->ItemsAdd("");
  GLGameMenu1->SetItemEnabled(0, false);
  GLGameMenu1->SetItemEnabled(1, false);
  GLGameMenu1->ItemsAdd(Text("YES"));
  GLGameMenu1->ItemsAdd(Text("NO"));
  GLGameMenu1->SetSelected(ConfirmYes);
}

void TForm1::ShowRestartWarning(float x, float y) {
  GLHUDText3->Text = Text("RESTARTWARNING");
  GLHUDText3->Position.X = x;
  GLHUDText3->Position.Y = y;
  GLHUDText3->Visible = true;
}

void TForm1::RunSelectedMenuItem() {
  switch (GLGameMenu1->Selected()) {
    case MainItemStartGame: {
      // After a won level this row reads NEXTLEVEL, so the plain start text is put back.
      GLGameMenu1->SetItem(MainItemStartGame, Text("STARTGAME"));
      std::optional<int> first = level::FindFirstUnfinished();
      if (first) {
        LoadLevel(level::LevelPath(*first));
        // Set after the load, so an exception from LoadLevel leaves the old index. WinLevel
        // unlocks the level after this one.
        Core.Level.LevelIndex = *first;
        InMenu = false;
        GLForm2->Visible = false;
        GLForm1->Visible = true;
        GLCadencer2.SetEnabled(false);
        GLCadencer1.SetEnabled(true);
        GLFullScreenViewer1.Camera = GLCamera1;
        shell::MarkPointUnderPointer(*this);
      } else {
        BuildConfirmationList();
        MenuMode = MenuRestartConfirmation;
        ShowRestartWarning(GLGameMenu1->Position.X, GLGameMenu1->Position.Y);
      }
      break;
    }
    case MainItemRestartGame:
      BuildConfirmationList();
      MenuMode = MenuRestartConfirmation;
      ShowRestartWarning(GLFullScreenViewer1.Width / 2.0f - 12.5f, GLFullScreenViewer1.Height / 2.0f);
      break;
    case MainItemCredits:
      ShowPicture(false);
      MenuMode = MenuPictureShown;
      break;
    case MainItemHelp:
      ShowPicture(true);
      MenuMode = MenuPictureShown;
      break;
    case MainItemQuit:
      Close();
      break;
    default:
      break;
  }
}

void TForm1::AnswerConfirmation() {
  // Any other row leaves the progress alone; both answers go back to the main list and hide the
  // warning.
  if (GLGameMenu1->Selected() == ConfirmYes) ResetProgress();
  MenuMode = MenuMainList;
  BuildMainList();
  GLHUDText3->Visible = false;
  GLGameMenu1->SetSelected(0);
}
