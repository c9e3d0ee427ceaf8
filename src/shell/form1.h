#pragma once
// TForm1: the main form, the top floor of the game. It composes the launcher controls and both scenes with
// their widgets, holds the core (core/level_core.h: the level, the construction and the run, each owned by
// its subsystem) and wires every event to a thin handler in shell/ that calls into the subsystems and shows
// what they report.
#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/level_core.h"
#include "editor/material_spec.h"
#include "level/progress.h"
#include "level/solution_text.h"
#include "platform/forms/controls.h"
#include "platform/scene/async_timer.h"
#include "platform/scene/bitmap_font.h"
#include "platform/scene/cadencer.h"
#include "platform/scene/game_menu.h"
#include "platform/scene/gui.h"
#include "platform/scene/material.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/thor_fx.h"
#include "platform/scene/viewer.h"
#include "score/design_outbox.h"
#include "score/form2.h"
#include "sim/level_run.h"
#include "sound/sound_board.h"
#include "text/language_table.h"

// What the menu scene is doing (MenuMode).
enum MenuModeValue : int32_t { MenuMainList = 1, MenuRestartConfirmation = 2, MenuPictureShown = 3 };
// The items of the menu's main list and of the restart confirmation (whose first two lines stay empty).
enum MainMenuItem : int {
  MainItemStartGame,
  MainItemRestartGame,
  MainItemCredits,
  MainItemHelp,
  MainItemQuit
};
enum ConfirmationItem : int { ConfirmYes = 2, ConfirmNo = 3 };

// Resolution table of the launcher's first list.
inline constexpr std::array<std::array<int32_t, 2>, 6> Resolutions{
    {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1600, 1200}}};

class TForm1 : public TForm {
 public:
  // Builds every component of both scenes with its design settings and wires the events (no files read).
  TForm1();
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // ---- Launcher controls ----
  TImage Image1;
  TComboBox ComboBox1, ComboBox2;
  TSpeedButton SpeedButton1, SpeedButton2;
  TButton Button1, Button2;
  TForm2* Form2 = nullptr;  // the high-score dialog, created by the program entry after this form

  // ---- The core: the level with its physics world (GLODEManager1, GLODEJointList1), the construction and
  // the run. First, so that it goes last: every scene object below may hold a body of its world.
  TLevelCore Core;

  // ---- Non-visual components ----
  TGLCelShader GLCelShader1;
  TGLMaterialLibrary GLMaterialLibrary1;
  TGLGuiLayout GLGuiLayout1;
  TGLBitmapFont GLWindowsBitmapFont1, GLStoredBitmapFont1, GLStoredBitmapFont2;
  TGLCadencer GLCadencer1, GLCadencer2;
  TGLThorFXManager GLThorFXManager1;
  TGLFullScreenViewer GLFullScreenViewer1;
  TAsyncTimer AsyncTimer1;

  // ---- Level scene ----
  TGLScene GLScene1;
  TGLEarthSkyDome* GLEarthSkyDome1 = nullptr;  // sky around the level box
  TGLDummyCube* GLDummyCube1 = nullptr;        // holds the main camera
  TGLCamera* GLCamera1 = nullptr;              // main level camera, moved by the keyboard
  TGLLightSource* GLLightSource1 = nullptr;    // travels with the main camera
  TGLXYZGrid* grid = nullptr;            // the building grid (GLCheckBox5 shows it, GLCheckBox6 refines it)
  TGLDummyCube* GUI = nullptr;           // parent of the in-scene GUI
  TGLForm* GLForm1 = nullptr;            // the building panel
  TGLButton* GLButton1 = nullptr;        // simulate / reset
  TGLButton* GLButton2 = nullptr;        // back to the menu
  TGLLabel* GLLabel1 = nullptr;          // "material" heading
  TGLLabel* GLLabel2 = nullptr;          // wood still in stock
  TGLLabel* GLLabel3 = nullptr;          // iron still in stock
  TGLLabel* GLLabel4 = nullptr;          // steel still in stock
  TGLLabel* GLLabel5 = nullptr;          // caption of the deck option
  TGLLabel* GLLabel6 = nullptr;          // caption of the grid option
  TGLLabel* GLLabel7 = nullptr;          // broken joints of the run
  TGLLabel* GLLabel8 = nullptr;          // caption of the fine grid option
  TGLLabel* GLLabel9 = nullptr;          // cash left (red when overspent)
  TGLLabel* GLLabel10 = nullptr;         // caption of the stress option
  TGLLabel* GLLabel13 = nullptr;         // building time on the level
  TGLCheckBox* GLCheckBox1 = nullptr;    // wood (the three material boxes are exclusive: ChosenMaterial())
  TGLCheckBox* GLCheckBox2 = nullptr;    // iron
  TGLCheckBox* GLCheckBox3 = nullptr;    // steel
  TGLCheckBox* GLCheckBox4 = nullptr;    // new beams are deck beams, not side pairs: DeckChosen()
  TGLCheckBox* GLCheckBox5 = nullptr;    // show the grid
  TGLCheckBox* GLCheckBox6 = nullptr;    // fine grid (0.2 instead of 0.4)
  TGLCheckBox* GLCheckBox7 = nullptr;    // stress colours during a run: StressColoursShown()
  TGLForm* GLForm2 = nullptr;            // the yes/no dialog (level won; back to the menu)
  TGLLabel* GLLabel11 = nullptr;         // its first question line
  TGLLabel* GLLabel12 = nullptr;         // its second question line
  TGLButton* GLButton3 = nullptr;        // yes
  TGLButton* GLButton4 = nullptr;        // no (focused)
  TGLSphere* pointhlg = nullptr;         // marks the construction point under the cursor
  TGLDummyCube* freecam = nullptr;       // holds the free camera
  TGLCamera* GLCamera3 = nullptr;        // free camera (F4)
  TGLDummyCube* GLDummyCube2 = nullptr;  // the free camera's target
  TGLHUDText* FPSLabel = nullptr;        // frames per second (/FPS)
  TGLCamera* GLCamera2 = nullptr;        // goal camera (F2)
  TGLCamera* GLCamera4 = nullptr;        // barrel camera (F3)

  // ---- Menu scene ----
  TGLScene GLScene2;
  TGLDummyCube* GLDummyCube3 = nullptr;  // holds the menu camera
  TGLCamera* GLCamera6 = nullptr;        // menu camera
  TGLLightSource* GLLightSource2 = nullptr;
  TGLDummyCube* GLDummyCube4 = nullptr;  // right lightning source
  TGLDummyCube* GLDummyCube5 = nullptr;  // left lightning source
  TGLHUDSprite* GLHUDSprite1 = nullptr;  // title picture
  TGLHUDText* GLHUDText1 = nullptr;      // credit line
  TGLHUDText* GLHUDText2 = nullptr;      // progress line: levels done and total time
  TGLGameMenu* GLGameMenu1 = nullptr;    // the game menu: main list or restart confirmation (MenuMode)
  TGLHUDText* GLHUDText3 = nullptr;      // the restart question shown with the yes/no items
  TGLHUDSprite* bmp = nullptr;           // full-screen help or credits picture

  // ---- What the panel's boxes mean to the rules ----
  bool DeckChosen() const { return GLCheckBox4->Checked(); }
  bool StressColoursShown() const { return GLCheckBox7->Checked(); }
  // The material tag of new beams: the checked material box (the last one, should several be checked).
  int ChosenMaterial() const {
    int tag = WoodTag;
    if (GLCheckBox2->Checked()) tag = IronTag;
    if (GLCheckBox3->Checked()) tag = SteelTag;
    return tag;
  }

  // ---- What the shell shows and remembers between events ----
  ::LanguageTable LanguageTable;
  std::string LanguageCode;
  bool ShaderTestDone = false;
  bool LevelDrawn = false;
  bool InMenu = false;
  int32_t LastMouseX = 0;
  int32_t LastMouseY = 0;
  std::string LevelTimeText;
  int32_t MenuMode = 0;      // MenuMainList, MenuRestartConfirmation or MenuPictureShown
  ProgressSummary Progress;  // levels done and the total time, as the menu's progress line shows them
  // What shows the run's report (sim/run_report.h), made at first use.
  struct TRunReportView {
    TGLLabel* StatusLabel = nullptr;
    std::string Status;      // the status line whole; the label shows what fits of it (a long one runs)
    double StatusSince = 0;  // the level cadencer's time it changed
    TGLCube* BreakMark = nullptr;
    TGLHUDText* PeakLoadText = nullptr;
    std::vector<TGLHUDText*> BarrelNotes;
  } RunReportView;
  sound::TSoundBoard Sound;  // what the player hears (silent without an output)
  // Short news for the panel's free row (a sent design's answer, a design that cannot be watched), each
  // shown for a few seconds in turn while a level is on screen.
  struct TPanelNotes {
    std::deque<std::string> Waiting;  // Windows-1250
    std::string Current;
    double ShownSince = -1;  // the level cadencer's time it first showed, -1 not yet
  } PanelNotes;
  // Someone's design built in its level for the player to watch (shell/design_watch.cpp). The player's own
  // level and construction wait apart, as a design, and come back when the watch ends.
  struct TDesignWatch {
    bool Active = false;
    std::string Name;          // the design file's name, as the panel shows it (Windows-1250)
    bool FromMenu = false;     // the watch began in the menu: it ends there
    int PlayerLevelIndex = 0;  // the player's level, its record as it was (the clock's time too) and design
    std::string PlayerLevelFile;
    LevelRecord PlayerRecord;
    std::vector<SolutionBeam> PlayerDesign;
  } Watch;
  // A design named on the command line (--design FILE) or dropped on the launcher, watched once Start is
  // pressed.
  std::string PendingWatch;
  // The designs on their way to the score server (made at start-up, in the working folder).
  std::unique_ptr<score::DesignOutbox> Outbox;

  // ---- Start-up (shell/) ----
  // The folder FormCreate makes the working folder; empty means the executable's. Tests use a copy of the
  // game folder.
  std::string GameFolder;
  // Why no working folder could be entered at start-up; Start reports it again instead of writing anywhere.
  std::string WorkingFolderError;
  void FormCreate(const std::vector<std::string>& args);
  void Button1Click(TButton* sender);
  void FormDestroy();
  std::string Text(const std::string& key) const { return LanguageTable.Text(key); }

  // ---- Levels ----
  void LoadLevel(const std::string& path);
  void ShowProgress();
  void ResetProgress();
  // Every barrel has arrived: the result saved, the next level unlocked, the level-won dialog; after the last
  // level the end of the game.
  void WinLevel();

  // ---- Construction editor ----
  void FitBeam(const std::array<float, 4>& start, const std::array<float, 4>& end);
  long double ConstructionCost() const;
  void WriteCashLabel();
  void WriteMaterialLabels();
  int FindPoint(long double x, long double y) const { return Core.Construction.FindPoint(x, y); }
  void AddPoint(TGLBaseSceneObject* marker, long double x, long double y) {
    Core.Construction.AddPoint(marker, x, y);
  }
  void GLFullScreenViewer1MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void GLFullScreenViewer1MouseMove(TShiftState shift, int x, int y);
  void GLFullScreenViewer1MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void GLFullScreenViewer1MouseWheel(TShiftState shift, int wheelDelta, int x, int y, bool& handled);
  void GLCheckBox1AcceptMouseQuery(TGLCheckBox* sender, TShiftState shift, TGUIMouseAction action,
                                   TMouseButton button, int x, int y, bool& accept);
  void GLCheckBox5Change(TGLCheckBox* sender);
  void GLCheckBox6Change(TGLCheckBox* sender);
  // Undo and redo: stepping back and forth (refused during a run or a drag).
  void UndoConstruction();
  void RedoConstruction();
  // After any edit: the labels, the last run's notes forgotten, the hover rebuilt.
  void ShowConstructionChanged();

  // ---- Simulation ----
  void GLButton1ButtonClick(TGLButton* sender);
  void BuildPhysics();
  void ResetPhysics();
  void GLCadencer1Progress(double deltaTime, double newTime);
  void GLButton2ButtonClick(TGLButton* sender);
  void GLButton3ButtonClick(TGLButton* sender);
  // Leaves the level for the menu scene (the Menu button, the end of a watch begun in the menu).
  void GoToMenu();
  void GLButton4ButtonClick(TGLButton* sender);
  void CentreDialog();
  // The failure notes of a run, the time controls' status line.
  void ShowRunReport(double newTime);
  // What one step of a run changed on the screen: the defects line, the stress colours, the barrel camera.
  void ShowStep(const sim::StepEvents& events, double newTime);

  // ---- Menus and presentation ----
  void GLFullScreenViewer1KeyDown(uint16_t& key, TShiftState shift);
  void GLFullScreenViewer1KeyUp(uint16_t& key, TShiftState shift);
  void GLFullScreenViewer1BeforeRender();
  void GLFullScreenViewer1PostRender(TGLCanvas& canvas);
  void AsyncTimer1Timer();
  void TakeScreenshot();
  void ShowPicture(bool help);
  void ScrollPictureUp();
  void ScrollPictureDown();
  void HidePicture();
  void RunSelectedMenuItem();
  void AnswerConfirmation();
  void BuildMainList();
  void BuildConfirmationList();
  void ShowRestartWarning(float x, float y);

  // ---- Designs: kept, sent, watched (shell/won_designs.cpp, shell/design_watch.cpp) ----
  // The construction that won the level on show, written to designs/levelNN.solution; a failure is shown.
  void KeepWonDesign();
  // U in a level: the level's kept design to the score server, under the player's name (asked once).
  void SendWonDesign();
  // Every design still waiting in the outbox, sent again (start-up).
  void SendWaitingDesigns();
  // The kept name is another player's on the score server: the next U asks for one.
  void ForgetPlayerName();
  // Asks the score server whether the name may go out under this player's key (taking it when free).
  bool NameIsOurs(const std::string& player);
  // Every level's kept design under `player` (UTF-8), with the total score from the high-score dialog: a
  // total counts as verified only with all eleven.
  void SendKeptDesigns(const std::string& player);
  // A line for the panel's free row (Windows-1250).
  void NotePanel(const std::string& text);
  // The score server's answers onto the panel; the note due at `newTime`, empty for none.
  std::string PanelNote(double newTime);
  // Opens the design's level (its header's, else the level on show) with the design built in it, to be run
  // and watched; what does not fit is shown and nothing changes.
  void WatchDesign(const std::string& file);
  // Back to the player's own level and construction, or to the menu the watch began in.
  void EndWatch();

  // ---- Score submission ----
  void SubmitScore(int32_t score, const std::string& player, const std::string& email, bool sendNow);
  // The high-score dialog's way back to the game: the texts and SubmitScore.
  TScoreDialogHost ScoreDialogHost();
  void Button2Click(TButton* sender);
  // The end of the game after the last level: the high-score dialog, then the program ends.
  void GameComplete();

 private:
  void ComposeLevelScene();
  void ComposeMenuScene();
  void ComposeMaterials();
  void WireEvents();
};
