#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "level/level_names.h"
#include "level/level_upgrade.h"
#include "platform/forms/application.h"
#include "platform/os/code_page.h"
#include "platform/os/errors.h"
#include "platform/os/game_paths.h"
#include "score/form2.h"
#include "score/player_key.h"
#include "shell/form1.h"
#include "shell/settings.h"
#include "shell/title_picture.h"
#include "shell/working_folder.h"

namespace {

constexpr const char* SettingsFile = "kroll.ini";
// The makers named after the CREATEDBY text in the menu's credit line.
constexpr const char* CreditLine = "Drumtopple team (physics: ODE)";
constexpr float ReferenceWidth = 1024;
constexpr double OutboxGraceSeconds = 10;

void EnterFolder(const std::string& folder) {
  if (chdir(folder.c_str()) != 0)
    throw EInOutError("Cannot enter the game folder \"" + folder + "\": " + std::strerror(errno));
}

// Works beside the game files, or in the player's own folder when they are installed (see working_folder.h).
void EnterWorkingFolder(const std::string& executableFolder) {
  const GameFolders folders = shell::ChooseGameFolders(executableFolder, PlayerEnvironment::FromProcess());
  shell::PrepareWorkingFolder(folders, std::vector<std::string>(LevelNames.begin(), LevelNames.end()));
  // Re-designed levels reach the player's copies, results kept (level/level_upgrade.h).
  if (const std::string note =
          level::UpgradeLevelFiles(shell::ShippedLevelsFolder(folders), folders.Working + "/levels",
                                   {LevelNames.begin(), LevelNames.end()});
      !note.empty())
    forms::ShowMessage(os::Utf8ToCp1250(note));
  EnterFolder(folders.Working);
  os::SetGameFilesFolder(folders.PerUser ? folders.Files : std::string());
  // The player's key for the score server, made at the first start (score/player_key.h). Without one the
  // game plays on; its designs and totals then cannot count for anyone.
  try {
    if (const std::string note = score::EnsurePlayerKey(score::PlayerKeyFile); !note.empty())
      forms::ShowMessage(os::Utf8ToCp1250(note));
  } catch (const EInOutError& e) {
    forms::ShowMessage(os::Utf8ToCp1250(e.what()));
  }
}

// The launcher's choice as Start takes it; a list without a selection takes its default so nothing reads
// outside the tables.
struct LauncherChoice {
  int ResolutionIndex;
  int DepthIndex;
  bool Czech;
};

// The choice is saved first, before anything that can fail.
LauncherChoice SaveLauncherChoice(TForm1& f) {
  const LauncherChoice choice{f.ComboBox1.ItemIndex >= 0 ? f.ComboBox1.ItemIndex : 2,
                              f.ComboBox2.ItemIndex >= 0 ? f.ComboBox2.ItemIndex : 0, f.SpeedButton1.Down};
  shell::WriteSettings(SettingsFile, choice.ResolutionIndex, choice.DepthIndex, choice.Czech);
  return choice;
}

void LoadLanguage(TForm1& f, bool czech) {
  f.LanguageCode = czech ? "CZ" : "EN";
  f.LanguageTable.LoadFromFile(czech ? "lang\\czech.lng" : "lang\\english.lng");
}

// The texts of the high-score dialog and of the building panel, in the chosen language.
void WriteFormTexts(TForm1& f) {
  if (TForm2* dialog = f.Form2) {
    dialog->Caption = f.Text("HISCORETABLE");
    dialog->Label1.Caption = f.Text("YOURNAME") + ":";
    dialog->Label2.Caption = f.Text("YOUREMAIL") + ":";
    dialog->Edit2.Text = f.Text("DEFAULTMAIL");
    dialog->Button1.Caption = f.Text("SUBMIT");
    dialog->Button2.Caption = f.Text("SUBMITLATER");
    dialog->Button3.Caption = f.Text("DONTSUBMIT");
    dialog->Button4.Caption = f.Text("COSTTABLE");
  }
  f.GLForm1->Caption = f.Text("KROLL");
  f.GLButton1->Caption = f.Text("SIMULATE");
  f.GLButton2->Caption = f.Text("MENU");
  f.GLLabel1->Caption = f.Text("MATERIAL") + ":";
  f.GLLabel5->Caption = f.Text("DECK");
  f.GLLabel6->Caption = f.Text("GRID");
  f.GLLabel7->Caption = f.Text("DEFECTS") + ": 0";
  f.GLLabel8->Caption = f.Text("FINEDIVIDING");
  f.GLLabel10->Caption = f.Text("STRESS");
}

// The view's size and depth from the chosen rows, the title picture and every camera scaled to its width.
// The title picture keeps its shape: the screen's height plays no part. Scaled from its design, so a Start
// that failed further on and is pressed again does not scale it a second time.
void SizeView(TForm1& f, const LauncherChoice& choice) {
  const int viewerWidth = Resolutions[choice.ResolutionIndex][0];
  f.GLFullScreenViewer1.Width = viewerWidth;
  f.GLFullScreenViewer1.Height = Resolutions[choice.ResolutionIndex][1];
  const float scale = static_cast<float>(viewerWidth) / ReferenceWidth;

  f.GLHUDSprite1->Width = viewerWidth * TitlePictureDesign::Width / ReferenceWidth;
  f.GLHUDSprite1->Height = viewerWidth * TitlePictureDesign::Height / ReferenceWidth;
  f.GLHUDSprite1->Position.X = viewerWidth * TitlePictureDesign::X / ReferenceWidth;
  f.GLHUDSprite1->Position.Y = viewerWidth * TitlePictureDesign::Y / ReferenceWidth;

  f.GLFullScreenViewer1.ScreenDepth =
      choice.DepthIndex == 0 ? TGLScreenDepth::sd16bits : TGLScreenDepth::sd32bits;
  f.GLFullScreenViewer1.Camera = f.GLCamera1;
  f.GLFullScreenViewer1.Cursor = -1;

  for (TGLCamera* camera : {f.GLCamera1, f.GLCamera2, f.GLCamera3, f.GLCamera4, f.GLCamera6})
    camera->SceneScale = scale;
}

// The menu's progress line (centred near the top) and credit line (bottom left).
void PlaceMenuTexts(TForm1& f) {
  const int viewerWidth = f.GLFullScreenViewer1.Width;
  f.GLHUDText2->Position.X = viewerWidth / 2.0f;
  f.GLHUDText2->Position.Y = 60;
  f.GLHUDText1->Position.X = viewerWidth * 10 / ReferenceWidth;
  f.GLHUDText1->Position.Y = static_cast<float>(f.GLFullScreenViewer1.Height - 24);
  f.GLHUDText1->Text = f.Text("CREATEDBY") + " " + CreditLine;
}

// The yes/no dialog: its texts, its lines and buttons around the middle, "no" focused, hidden.
void PrepareYesNoDialog(TForm1& f) {
  f.GLForm2->Caption = f.Text("CONFIRMATION");
  f.GLLabel11->Position.X = f.GLForm2->Width / 2 - 25;
  f.GLLabel12->Position.X = f.GLForm2->Width / 2 - 25;
  f.GLButton3->Caption = f.Text("YES");
  f.GLButton4->Caption = f.Text("NO");
  f.GLButton3->Position.X = f.GLForm2->Width / 2 - f.GLButton3->Width - 5;
  f.GLButton4->Position.X = f.GLForm2->Width / 2 + 5;
  f.GLForm2->FocusedControl = f.GLButton4;
  f.GLForm2->Visible = false;
}

// The menu scene runs, the level scene waits.
void EnterMenuScene(TForm1& f) {
  f.GLCadencer1.SetEnabled(false);
  f.GLCadencer2.SetEnabled(true);
  f.GLFullScreenViewer1.Camera = f.GLCamera6;
  f.InMenu = true;
  f.LastMouseY = -1;
}

}  // namespace

void TForm1::FormCreate(const std::vector<std::string>& args) {
  const bool showFps = args.size() == 1 && args[0] == "/FPS";
  AsyncTimer1.Enabled = showFps;
  FPSLabel->Visible = showFps;
  // --design FILE: someone's design to watch once Start is pressed; named from where the game was started.
  PendingWatch.clear();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--design") continue;
    if (i + 1 == args.size()) {
      forms::ShowMessage("--design needs the design file to watch");
      break;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(args[i + 1], ec);
    PendingWatch = ec ? args[i + 1] : absolute.string();
  }

  // Until a working folder is entered, Start must not write the settings wherever the process happens to be.
  WorkingFolderError.clear();
  try {
    EnterWorkingFolder(GameFolder.empty() ? os::ExecutableFolder() : GameFolder);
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
  core::ForgetLevel(Core);
  ShaderTestDone = false;
  LevelDrawn = false;

  Image1.LoadFromFile("data\\logo.bmp");

  // An index outside a list leaves it without a selection; Start falls back to the defaults then.
  const LauncherSettings settings = shell::ReadSettings(SettingsFile);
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

  // Designs that could not reach the score server last time go now, in the background.
  SendWaitingDesigns();
}

void TForm1::Button1Click(TButton* /*sender*/) {
  if (!WorkingFolderError.empty()) throw EInOutError(WorkingFolderError);
  const LauncherChoice choice = SaveLauncherChoice(*this);
  LoadLanguage(*this, choice.Czech);
  WriteFormTexts(*this);
  BuildMainList();
  SizeView(*this, choice);
  PlaceMenuTexts(*this);
  PrepareYesNoDialog(*this);
  ShowProgress();
  EnterMenuScene(*this);

  // The display switches mode only now, after everything that can fail.
  const int viewerWidth = GLFullScreenViewer1.Width;
  GLFullScreenViewer1.SetActive(true);
  // The building panel goes to the top right corner; the view comes to the front.
  GLForm1->MoveGUI(std::nearbyint(viewerWidth - GLForm1->Width - 10), 10);
  if (GLFullScreenViewer1.Host) GLFullScreenViewer1.Host->BringToFront();
  if (!PendingWatch.empty()) WatchDesign(std::exchange(PendingWatch, std::string()));
}

void TForm1::FormDestroy() {
  // Designs on their way get a few seconds (the game's windows are gone by now); one still under way then is
  // broken off and waits in the outbox for the next start.
  if (Outbox) Outbox->WaitUntilIdle(OutboxGraceSeconds);
  Outbox.reset();
  LanguageTable.Clear();
  core::ForgetLevel(Core);
}
