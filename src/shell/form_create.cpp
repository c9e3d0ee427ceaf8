#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "level/level_names.h"
#include "platform/os/errors.h"
#include "platform/os/game_paths.h"
#include "score/form2.h"
#include "shell/form1.h"
#include "shell/settings.h"
#include "shell/title_picture.h"
#include "shell/working_folder.h"

namespace {

constexpr const char* SettingsFile = "kroll.ini";
// The makers named after the CREATEDBY text in the menu's credit line.
constexpr const char* CreditLine = "Drumtopple team (physics: ODE)";
constexpr float ReferenceWidth = 1024;

void EnterFolder(const std::string& folder) {
  if (chdir(folder.c_str()) != 0)
    throw EInOutError("Cannot enter the game folder \"" + folder + "\": " + std::strerror(errno));
}

// Works beside the game files, or in the player's own folder when they are installed (see working_folder.h).
void EnterWorkingFolder(const std::string& executableFolder) {
  const GameFolders folders = ChooseGameFolders(executableFolder, PlayerEnvironment::FromProcess());
  PrepareWorkingFolder(folders, std::vector<std::string>(LevelNames.begin(), LevelNames.end()));
  EnterFolder(folders.Working);
  SetGameFilesFolder(folders.PerUser ? folders.Files : std::string());
}

}  // namespace

void TForm1::FormCreate(const std::vector<std::string>& args) {
  const bool showFps = args.size() == 1 && args[0] == "/FPS";
  AsyncTimer1.Enabled = showFps;
  FPSLabel->Visible = showFps;

  // Until a working folder is entered, Start must not write the settings wherever the process happens to be.
  WorkingFolderError.clear();
  try {
    EnterWorkingFolder(GameFolder.empty() ? ExecutableFolder() : GameFolder);
  } catch (const EInOutError& e) {
    WorkingFolderError = e.what();
    throw;
  }

  // The fonts and the GUI skin layout are data of the same kind as the menu font: all are needed before the
  // first frame, and a missing one ends start-up the same way.
  GLStoredBitmapFont2.LoadFromFile("data\\menufont.gsf");
  GLWindowsBitmapFont1.LoadFromFile("data\\font.gsf");
  GLStoredBitmapFont1.LoadFromFile("data\\fontbold.gsf");
  GLGuiLayout1.LoadFromFile("data\\gui.layout");

  MenuMode = MenuMainList;

  Left = 0;
  Top = 0;

  LanguageTable.Clear();
  ConstructionBodies.clear();
  Highlighted.clear();
  ShaderTestDone = false;
  LevelDrawn = false;

  Image1.LoadFromFile("data\\logo.bmp");

  // An index outside a list leaves it without a selection; Start falls back to the defaults then.
  const LauncherSettings settings = ReadSettings(SettingsFile);
  ComboBox1.SetItemIndex(settings.Resolution);
  ComboBox2.SetItemIndex(settings.Depth);
  if (settings.Czech) {
    SpeedButton1.Down = true;
    SpeedButton2.Down = false;
  } else {
    SpeedButton1.Down = false;
    SpeedButton2.Down = true;
  }

  Button2.Caption = "Drumtopple\rHIGHSCORE";
}

void TForm1::Button1Click(TButton* /*sender*/) {
  if (!WorkingFolderError.empty()) throw EInOutError(WorkingFolderError);
  // 1. Settings first; a list without a selection takes its default so nothing reads outside the tables.
  const int resolutionIndex = ComboBox1.ItemIndex >= 0 ? ComboBox1.ItemIndex : 2;
  const int depthIndex = ComboBox2.ItemIndex >= 0 ? ComboBox2.ItemIndex : 0;
  const bool czech = SpeedButton1.Down;
  WriteSettings(SettingsFile, resolutionIndex, depthIndex, czech);
  LanguageCode = czech ? "CZ" : "EN";

  // 2.
  LanguageTable.LoadFromFile(czech ? "lang\\czech.lng" : "lang\\english.lng");

  // 3. The high-score dialog.
  if (Form2) {
    Form2->Caption = Text("HISCORETABLE");
    Form2->Label1.Caption = Text("YOURNAME") + ":";
    Form2->Label2.Caption = Text("YOUREMAIL") + ":";
    Form2->Edit2.Text = Text("DEFAULTMAIL");
    Form2->Button1.Caption = Text("SUBMIT");
    Form2->Button2.Caption = Text("SUBMITLATER");
    Form2->Button3.Caption = Text("DONTSUBMIT");
  }

  // 4. The building panel.
  GLForm1->Caption = Text("KROLL");
  GLButton1->Caption = Text("SIMULATE");
  GLButton2->Caption = Text("MENU");
  GLLabel1->Caption = Text("MATERIAL") + ":";
  GLLabel5->Caption = Text("DECK");
  GLLabel6->Caption = Text("GRID");
  GLLabel7->Caption = Text("DEFECTS") + ": 0";
  GLLabel8->Caption = Text("FINEDIVIDING");
  GLLabel10->Caption = Text("STRESS");

  // 5. The game menu.
  BuildMainList();

  // 6.
  const int viewerWidth = Resolutions[resolutionIndex][0];
  const int viewerHeight = Resolutions[resolutionIndex][1];
  GLFullScreenViewer1.Width = viewerWidth;
  GLFullScreenViewer1.Height = viewerHeight;
  const float scale = static_cast<float>(viewerWidth) / ReferenceWidth;

  // 7. The title picture keeps its shape: the screen's height plays no part. Scaled from its design, so a
  // Start that failed further on and is pressed again does not scale it a second time.
  GLHUDSprite1->Width = viewerWidth * TitlePictureDesign::Width / ReferenceWidth;
  GLHUDSprite1->Height = viewerWidth * TitlePictureDesign::Height / ReferenceWidth;
  GLHUDSprite1->Position.X = viewerWidth * TitlePictureDesign::X / ReferenceWidth;
  GLHUDSprite1->Position.Y = viewerWidth * TitlePictureDesign::Y / ReferenceWidth;

  // 8., 9.
  GLFullScreenViewer1.ScreenDepth = depthIndex == 0 ? TGLScreenDepth::sd16bits : TGLScreenDepth::sd32bits;
  GLFullScreenViewer1.Camera = GLCamera1;
  GLFullScreenViewer1.Cursor = -1;

  // 10.
  for (TGLCamera* camera : {GLCamera1, GLCamera2, GLCamera3, GLCamera4, GLCamera6})
    camera->SceneScale = scale;

  // 11. Progress line.
  GLHUDText2->Position.X = viewerWidth / 2.0f;
  GLHUDText2->Position.Y = 60;

  // 12. Credit line.
  GLHUDText1->Position.X = viewerWidth * 10 / ReferenceWidth;
  GLHUDText1->Position.Y = static_cast<float>(viewerHeight - 24);
  GLHUDText1->Text = Text("CREATEDBY") + " " + CreditLine;

  // 13. The yes/no dialog.
  GLForm2->Caption = Text("CONFIRMATION");
  GLLabel11->Position.X = GLForm2->Width / 2 - 25;
  GLLabel12->Position.X = GLForm2->Width / 2 - 25;
  GLButton3->Caption = Text("YES");
  GLButton4->Caption = Text("NO");
  GLButton3->Position.X = GLForm2->Width / 2 - GLButton3->Width - 5;
  GLButton4->Position.X = GLForm2->Width / 2 + 5;
  GLForm2->FocusedControl = GLButton4;
  GLForm2->Visible = false;

  // 14.
  ShowProgress();

  // 15. - 17. The menu scene runs.
  GLCadencer1.SetEnabled(false);
  GLCadencer2.SetEnabled(true);
  GLFullScreenViewer1.Camera = GLCamera6;
  InMenu = true;
  LastMouseY = -1;

  // 18. The display switches mode only now, after everything that can fail.
  GLFullScreenViewer1.SetActive(true);

  // 19. The building panel goes to the top right corner.
  GLForm1->MoveGUI(std::nearbyint(viewerWidth - GLForm1->Width - 10), 10);

  // 20.
  if (GLFullScreenViewer1.Host) GLFullScreenViewer1.Host->BringToFront();
}

void TForm1::FormDestroy() {
  LanguageTable.Clear();
  ConstructionBodies.clear();
}
