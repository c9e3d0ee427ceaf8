// The keyboard: the menu's state machine (main list, confirmation, picture), the level's shortcut keys and
// hold-to-look cameras, and the mouse turned into keys while the menu is shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "level/level_names.h"
#include "level/level_record.h"
#include "menu/screens.h"
#include "platform/os/errors.h"
#include "platform/os/key_state.h"
#include "support/game_folder.h"

namespace {

namespace fs = std::filesystem;

// Letter and digit keys arrive as the codes of their upper-case characters, so 83 is 'S' and 50 is
// '2'; keys without a character are taken from vk.
constexpr uint16_t KeyS = 83, KeyE = 69, KeyQ = 81, KeyW = 87, KeyA = 65, Digit2 = 50, Digit3 = 51;

// A viewer standing in for the window: snapshots are written as marker files so naming can be checked.
class FakeViewerHost : public TViewerHost {
 public:
  // Both extensions are reported unless a test erases one, which is how a graphics card without it
  // is imitated.
  std::set<std::string> Extensions{"GL_ARB_vertex_program", "GL_ARB_vertex_blend"};
  std::vector<std::string> Saved;
  void SetActive(bool) override {}
  double FramesPerSecond() override { return 59.94; }
  void ResetPerformanceMonitor() override { ++Resets; }
  // A 4 by 3 picture at four bytes a pixel, 48 zero bytes; SaveSnapshot ignores the pixels, so
  // only the path matters to the tests.
  TSnapshot Snapshot() override { return {4, 3, std::vector<uint8_t>(4 * 3 * 4, 0)}; }
  void BringToFront() override {}
  // The pointer stands still at (300, 200), and the stroke coordinates expected in
  // PointerOnlyOverALevel are worked out from this point.
  void CursorPos(int& x, int& y) override { x = 300, y = 200; }
  bool HasExtension(const std::string& name) override { return Extensions.count(name) > 0; }
  void SaveSnapshot(const TSnapshot&, const std::string& path) override {
    // An ofstream that cannot open its file only sets its state and does not throw, so a missing
    // folder has to be detected here for the failure to reach the caller.
    if (!fs::is_directory(fs::path(path).parent_path())) throw EInOutError("Cannot create " + path);
    // The temporary stream is closed at the end of the statement, so the file is already on disk
    // when the next screenshot looks for a free number.
    std::ofstream(path) << "bmp";
    Saved.push_back(path);
  }
  int Resets = 0;
};

// Runs a started game without a window: keys go straight into the viewer's handlers, so their
// effect can be checked as soon as the call returns. Each test begins in the main list with the
// game's own copy of the level files, and changes those files through the level functions.
class MenuKeys : public GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    game_ = MakeStartedGame();
    game_->GLFullScreenViewer1.Host = &host_;
  }
  void TearDown() override {
    // The game is let go before the base fixture tears down the folder it was working in.
    game_ = {};
    GameFolderFixture::TearDown();
  }
  TForm1& Form() { return *game_; }
  void Down(uint16_t key) { Form().GLFullScreenViewer1KeyDown(key, {}); }
  void Up(uint16_t key) { Form().GLFullScreenViewer1KeyUp(key, {}); }
  void Press(uint16_t key) {
    Down(key);
    Up(key);
  }
  int Selected() { return Form().GLGameMenu1->Selected(); }
  // Walks the highlight one key at a time, so from 4 to 1 it sends Up three times. Use it in the
  // main list only: where the highlight cannot reach the item, as with the disabled items 0 and 1
  // of the confirmation, the loop would not end.
  void Select(int item) {
    while (Selected() > item) Down(vk::Up);
    while (Selected() < item) Down(vk::Down);
  }
  // Changes the files only. The running game keeps the progress it has already read until
  // ShowProgress is called.
  void SetAllDone() {
    for (int i = 0; i < 11; ++i) {
      LevelRecord record = level::ReadLevelFile(level::LevelPath(i));
      record.SetDone(true);
      record.Time = 10.0L;
      level::WriteLevelFile(level::LevelPath(i), record);
    }
  }
  // The bytes of the eleven level files joined in order, so one comparison before and after an
  // action shows a change in any of them.
  std::string LevelFiles() {
    std::string all;
    for (int i = 0; i < 11; ++i) all += ReadFile("levels/" + LevelNames[i]);
    return all;
  }
  // Select comes first, so the highlight may be anywhere in the main list. A failed ASSERT leaves
  // only this helper, not the test that called it; the test's later checks still run.
  void StartLevel() {
    Select(0);
    Down(vk::Return);
    ASSERT_FALSE(Form().InMenu);
  }

  // Declared before game_ so that it is destroyed after it, because the viewer holds a plain
  // pointer to this object.
  FakeViewerHost host_;
  HeadlessGame game_;
};

TEST_F(MenuKeys, MainListNavigation) {
  EXPECT_EQ(Form().MenuMode, 1);
  EXPECT_EQ(Selected(), 0);
  Down(vk::Up);  // no wrap-around at the top
  EXPECT_EQ(Selected(), 0);
  for (int i = 1; i <= 4; ++i) {
    Down(vk::Down);
    EXPECT_EQ(Selected(), i);
  }
  Down(vk::Down);  // nor at the bottom
  EXPECT_EQ(Selected(), 4);
  // Moves off Quit first; otherwise the highlight would already be on 4 and Escape's move could
  // not be seen.
  Select(1);
  Down(vk::Escape);  // only moves to Quit
  EXPECT_EQ(Selected(), 4);
  EXPECT_FALSE(Form().CloseRequested());
  Down(vk::Return);
  EXPECT_TRUE(Form().CloseRequested());
}

TEST_F(MenuKeys, KeyUpsAndLevelKeysDoNothingInTheMenu) {
  for (uint16_t key : {vk::Escape, KeyS, vk::F2, KeyE, Digit2}) {
    Up(key);
    // Escape going down does act in the menu, moving the highlight to Quit, so key 0 is sent in
    // its place and only Escape's release is tried.
    Down(key == vk::Escape ? uint16_t{0} : key);
  }
  // In a level these keys would leave a trace here: Escape's release opens GLForm2, E flips
  // GLCheckBox4, a digit moves the choice away from GLCheckBox1 and F2 switches the camera.
  EXPECT_TRUE(Form().InMenu);
  EXPECT_FALSE(Form().GLForm2->Visible);
  EXPECT_FALSE(Form().GLCheckBox4->Checked());
  EXPECT_TRUE(Form().GLCheckBox1->Checked());
  EXPECT_EQ(Form().GLFullScreenViewer1.Camera, Form().GLCamera6);
}

TEST_F(MenuKeys, PicturesShowScrollAndClose) {
  const struct {
    int item;
    const char* material;
    float height;
  } table[] = {{2, "credits_EN", 1250}, {3, "help_EN", 1400}};
  for (const auto& row : table) {
    Select(row.item);
    Down(vk::Return);
    EXPECT_EQ(Form().MenuMode, 3);
    EXPECT_TRUE(Form().bmp->Visible);
    EXPECT_EQ(Form().bmp->Material.LibMaterialName, row.material);
    EXPECT_FLOAT_EQ(Form().bmp->Height, row.height);
    // Position.Y is the picture's centre, so half its height puts the top edge at 0. The credits
    // start at 625, and one Down moves them up by 10 to 615.
    EXPECT_FLOAT_EQ(Form().bmp->Position.Y, row.height / 2);
    Down(vk::Up);  // the top edge never comes below the screen's top
    EXPECT_FLOAT_EQ(Form().bmp->Position.Y, row.height / 2);
    Down(vk::Down);
    EXPECT_FLOAT_EQ(Form().bmp->Position.Y, row.height / 2 - 10);
    Down(vk::Return);  // Enter does nothing while a picture is shown
    EXPECT_EQ(Form().MenuMode, 3);
    EXPECT_EQ(Selected(), row.item);
    Down(vk::Escape);
    EXPECT_EQ(Form().MenuMode, 1);
    EXPECT_FALSE(Form().bmp->Visible);
    EXPECT_EQ(Selected(), row.item);  // Escape closed the picture, it did not move the highlight
  }
}

TEST_F(MenuKeys, CreditsAt640ScrollToTheBottomEdgeAndNoFurther) {
  Form().GLFullScreenViewer1.Width = 640;
  Form().GLFullScreenViewer1.Height = 480;
  Select(2);
  Down(vk::Return);
  // The picture scales with the viewer's width: 1250 * 640 / 1024 = 781.25. Its centre may go no
  // higher than 480 - 390.625 = 89.375, where the bottom edges meet. Thirty steps lead from
  // 390.625 to 90.625; one more would give 80.625, and the move is dropped rather than shortened
  // to fit.
  EXPECT_FLOAT_EQ(Form().bmp->Height, 781.25f);
  EXPECT_FLOAT_EQ(Form().bmp->Position.Y, 390.625f);
  for (int i = 0; i < 30; ++i) Down(vk::Down);
  EXPECT_FLOAT_EQ(Form().bmp->Position.Y, 90.625f);
  Down(vk::Down);  // would pass 480 - 390.625: refused whole
  EXPECT_FLOAT_EQ(Form().bmp->Position.Y, 90.625f);
}

TEST_F(MenuKeys, RestartConfirmationNoChangesNothing) {
  const std::string before = LevelFiles();
  Select(1);
  Down(vk::Return);
  EXPECT_EQ(Form().MenuMode, 2);
  // The confirmation opens on item 2, which is YES, with NO below it at 3, so pressing Enter twice
  // in a row from Restart accepts the reset.
  EXPECT_EQ(Selected(), 2);
  EXPECT_TRUE(Form().GLHUDText3->Visible);
  EXPECT_EQ(Form().GLHUDText3->Text, Form().Text("RESTARTWARNING"));
  EXPECT_FLOAT_EQ(Form().GLHUDText3->Position.X, 1024 / 2.0f - 12.5f);
  EXPECT_FLOAT_EQ(Form().GLHUDText3->Position.Y, 768 / 2.0f);
  Down(vk::Up);  // items 0 and 1 are disabled
  EXPECT_EQ(Selected(), 2);
  Down(vk::Escape);  // highlights NO, does not answer
  EXPECT_EQ(Selected(), 3);
  EXPECT_EQ(Form().MenuMode, 2);
  Down(vk::Return);
  EXPECT_EQ(Form().MenuMode, 1);
  EXPECT_FALSE(Form().GLHUDText3->Visible);
  EXPECT_EQ(Form().GLGameMenu1->Items(),
            (std::vector<std::string>{"Start game", "Restart game", "Credits", "Help", "Quit"}));
  EXPECT_EQ(LevelFiles(), before);
}

TEST_F(MenuKeys, EveryLevelDoneStartAsksThenNoKeepsAndYesResets) {
  SetAllDone();
  // The files were changed behind the running game, so its totals must be read again before the
  // count of 11 below can hold.
  Form().ShowProgress();
  const std::string before = LevelFiles();
  Select(0);
  Down(vk::Return);
  EXPECT_TRUE(Form().InMenu);
  EXPECT_EQ(Form().MenuMode, 2);
  EXPECT_FLOAT_EQ(Form().GLHUDText3->Position.X, Form().GLGameMenu1->Position.X);
  EXPECT_FLOAT_EQ(Form().GLHUDText3->Position.Y, Form().GLGameMenu1->Position.Y);
  Down(vk::Down);
  Down(vk::Return);  // NO
  EXPECT_EQ(LevelFiles(), before);
  EXPECT_EQ(Form().Progress.LevelsDone, 11);

  // No Select is needed: answering NO leaves the highlight on an item that asks the question
  // again.
  Down(vk::Return);  // start again: the question again
  ASSERT_EQ(Form().MenuMode, 2);
  Down(vk::Return);  // YES
  EXPECT_EQ(Form().MenuMode, 1);
  // YES resets the files and also refreshes the progress line, with no further call from the test.
  EXPECT_EQ(Form().GLHUDText2->Text, "Progress: 0/11 - Time: 00:00:00");
  for (int i = 0; i < 11; ++i) {
    LevelRecord record = level::ReadLevelFile(level::LevelPath(i));
    EXPECT_FALSE(record.IsDone()) << i;
    EXPECT_EQ(record.IsLocked(), i > 0) << i;
    EXPECT_EQ(static_cast<long double>(record.Time), 0.0L) << i;
  }
}

TEST_F(MenuKeys, StartPlaysTheFirstUnfinishedLevel) {
  for (int i : {0, 1}) {
    LevelRecord record = level::ReadLevelFile(level::LevelPath(i));
    record.SetDone(true);
    level::WriteLevelFile(level::LevelPath(i), record);
  }
  // A different caption is put in first, so that finding "Start game" afterwards proves that
  // starting a level sets it back.
  Form().GLGameMenu1->SetItem(0, "Next level");
  StartLevel();
  // Indexes count from 0 and file names from 1: with 0 and 1 done, index 2 is played from level03.
  // The done flags were written after the game had started, so the choice is made from the files
  // at the moment of starting.
  EXPECT_EQ(Form().Core.Level.LevelIndex, 2);
  EXPECT_EQ(Form().Core.Level.LevelFileName, "levels\\level03.lvl");
  EXPECT_EQ(Form().GLGameMenu1->Items()[0], "Start game");
  EXPECT_TRUE(Form().GLForm1->Visible);
  EXPECT_FALSE(Form().GLForm2->Visible);
  // The two cadencers take turns: GLCadencer1 runs during a level and GLCadencer2 in the menu.
  EXPECT_TRUE(Form().GLCadencer1.Enabled());
  EXPECT_FALSE(Form().GLCadencer2.Enabled());
  EXPECT_EQ(Form().GLFullScreenViewer1.Camera, Form().GLCamera1);
}

TEST_F(MenuKeys, LevelShortcutsSetThePanel) {
  StartLevel();
  Down(Digit3);
  EXPECT_TRUE(Form().GLCheckBox3->Checked());
  EXPECT_FALSE(Form().GLCheckBox1->Checked());
  Down(Digit3);  // selects, never clears
  EXPECT_TRUE(Form().GLCheckBox3->Checked());
  const struct {
    uint16_t key;
    TGLCheckBox* box;
  } toggles[] = {{KeyE, Form().GLCheckBox4},
                 {KeyQ, Form().GLCheckBox5},
                 {KeyW, Form().GLCheckBox6},
                 {KeyA, Form().GLCheckBox7}};
  // Each key is pressed twice and compared with the box's earlier state, so the test does not
  // depend on the defaults and leaves the boxes as it found them for the grid checks below.
  for (const auto& row : toggles) {
    const bool before = row.box->Checked();
    Down(row.key);
    EXPECT_NE(row.box->Checked(), before) << row.key;
    Down(row.key);
    EXPECT_EQ(row.box->Checked(), before) << row.key;
  }
  Down(KeyQ);  // the grid option runs its change handler like a click
  EXPECT_TRUE(Form().grid->Visible);
  Down(KeyW);
  EXPECT_FLOAT_EQ(Form().grid->XSamplingScale.Step, 0.2f);
}

TEST_F(MenuKeys, HoldToLookCamerasReturnOnAnyRelease) {
  StartLevel();
  const struct {
    uint16_t press, release;
    TGLCamera* shown;
  } table[] = {{vk::F2, vk::F2, Form().GLCamera2},
               {vk::F3, vk::F3, Form().GLCamera4},
               {vk::F4, vk::F4, Form().GLCamera3},
               {vk::F3, vk::F2, Form().GLCamera4}};
  for (const auto& row : table) {
    Down(row.press);
    EXPECT_EQ(Form().GLFullScreenViewer1.Camera, row.shown);
    Up(row.release);
    EXPECT_EQ(Form().GLFullScreenViewer1.Camera, Form().GLCamera1);
  }
}

TEST_F(MenuKeys, SActsOnReleaseOnly) {
  StartLevel();
  Down(KeyS);
  Down(KeyS);  // held: repeats of the key-down do nothing
  EXPECT_FALSE(Form().Core.Run.Simulating);
  Up(KeyS);
  EXPECT_TRUE(Form().Core.Run.Simulating);
  EXPECT_EQ(Form().GLButton1->Caption, "Reset");
  // The same key ends the run, and the button's caption names what the next press will do, not the
  // current state.
  Up(KeyS);
  EXPECT_FALSE(Form().Core.Run.Simulating);
  EXPECT_EQ(Form().GLButton1->Caption, "Simulate");
}

// Launch, start, level 1, Escape released, yes: back in the menu with the progress line read again.
TEST_F(MenuKeys, EscapeYesReturnsToTheMenuWithTheProgressRecomputed) {
  StartLevel();
  EXPECT_EQ(Form().Core.Level.LevelIndex, 0);
  Down(vk::Escape);  // nothing on the way down
  EXPECT_FALSE(Form().GLForm2->Visible);
  Up(vk::Escape);
  EXPECT_TRUE(Form().GLForm2->Visible);
  EXPECT_FALSE(Form().GLForm1->Visible);
  EXPECT_EQ(Form().GLLabel11->Caption, Form().Text("MENUQUITWARNING1"));
  EXPECT_EQ(Form().GLLabel12->Caption, Form().Text("MENUQUITWARNING2"));
  EXPECT_FLOAT_EQ(Form().GLForm2->Position.X, (1024 - Form().GLForm2->Width) / 2);
  EXPECT_FLOAT_EQ(Form().GLForm2->Position.Y, (768 - Form().GLForm2->Height) / 2);

  // Meanwhile another level's result changed on disk: the menu must show it.
  LevelRecord record = level::ReadLevelFile(level::LevelPath(4));
  record.SetDone(true);
  record.Time = 65.5L;
  level::WriteLevelFile(level::LevelPath(4), record);

  // Yes, clicked with the mouse as a player does.
  const TGLButton& yes = *Form().GLButton3;
  const int x = static_cast<int>(yes.Position.X + yes.Width / 2),
            y = static_cast<int>(yes.Position.Y + yes.Height / 2);
  // The button counts as held while it goes down but no longer when it comes up, so the release
  // below gets an empty shift state.
  TShiftState held;
  held.Left = true;
  Form().GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, held, x, y);
  Form().GLFullScreenViewer1MouseUp(TMouseButton::mbLeft, {}, x, y);
  EXPECT_TRUE(Form().InMenu);
  EXPECT_EQ(Form().LastMouseY, -1);
  EXPECT_EQ(Form().GLFullScreenViewer1.Camera, Form().GLCamera6);
  EXPECT_TRUE(Form().GLCadencer2.Enabled());
  EXPECT_FALSE(Form().GLCadencer1.Enabled());
  // Only level 5 is done, so the count is 1 even though the levels before it are not. The 65.5
  // seconds appear as 00:01:05: the fraction is cut off, not rounded.
  EXPECT_EQ(Form().GLHUDText2->Text, "Progress: 1/11 - Time: 00:01:05");
}

TEST_F(MenuKeys, MouseAndWheelBecomeKeysInTheMenu) {
  Form().GLFullScreenViewer1MouseDown(TMouseButton::mbMiddle, {}, 10, 10);  // Enter on Start: a level starts
  EXPECT_FALSE(Form().InMenu);
  // Calls the Yes button's handler directly, without opening the question first. The highlight is
  // then on item 0, which the wheel checks below count from.
  Form().GLButton3ButtonClick(Form().GLButton3);
  ASSERT_TRUE(Form().InMenu);

  bool handled = false;
  // A wheel notch is 120 units. Only the sign is used, so -480, four notches, still moves by one
  // item, and 0 moves nothing.
  Form().GLFullScreenViewer1MouseWheel({}, -120, 10, 10, handled);  // toward the player: Down
  EXPECT_EQ(Selected(), 1);
  Form().GLFullScreenViewer1MouseWheel({}, -480, 10, 10, handled);  // one step whatever the size
  EXPECT_EQ(Selected(), 2);
  Form().GLFullScreenViewer1MouseWheel({}, 0, 10, 10, handled);
  EXPECT_EQ(Selected(), 2);
  Form().GLFullScreenViewer1MouseWheel({}, 120, 10, 10, handled);
  EXPECT_EQ(Selected(), 1);
  Form().GLFullScreenViewer1MouseDown(TMouseButton::mbRight, {}, 10, 10);  // Escape
  EXPECT_EQ(Selected(), 4);
  Form().GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, {}, 10, 10);  // Enter on Quit
  EXPECT_TRUE(Form().CloseRequested());
}

TEST_F(MenuKeys, ScreenshotsTakeTheFirstFreeNumberInEveryState) {
  // With 1 and 3 taken, the first picture gets 2, the next skips 3 and gets 4, then come 5 and 6.
  // Gaps are filled, not just numbers after the highest.
  WriteFile("scshots/0001.bmp", "x");
  WriteFile("scshots/0003.bmp", "x");
  Down(vk::F5);  // main list
  Select(3);
  Down(vk::Return);
  Down(vk::F5);  // picture
  Down(vk::Escape);
  Select(1);
  Down(vk::Return);
  Down(vk::F5);  // confirmation
  // This Enter answers YES, so the levels are reset and StartLevel finds an unfinished one.
  Down(vk::Return);
  StartLevel();
  Down(vk::F5);  // level
  EXPECT_EQ(host_.Saved, (std::vector<std::string>{"scshots/0002.bmp", "scshots/0004.bmp", "scshots/0005.bmp",
                                                   "scshots/0006.bmp"}));
  // Four digits are the least width, not a limit. The name is built with a backslash, while the
  // paths the host receives above have forward slashes.
  EXPECT_EQ(menu::ScreenshotName(10000), "scshots\\10000.bmp");

  fs::remove_all(Folder() / "scshots");  // the game does not create the folder
  // The error must come out through the key handler and not be swallowed on the way.
  EXPECT_THROW(Down(vk::F5), EInOutError);
}

TEST_F(MenuKeys, CelShadingStaysOnlyWithBothExtensions) {
  for (bool blend : {true, false}) {
    // Each case needs a new game, since ShaderTestDone records that the check has already been
    // made for this one.
    HeadlessGame game = MakeStartedGame();
    FakeViewerHost host;
    if (!blend) host.Extensions.erase("GL_ARB_vertex_blend");
    game->GLFullScreenViewer1.Host = &host;
    game->GLFullScreenViewer1BeforeRender();
    EXPECT_TRUE(game->ShaderTestDone);
    EXPECT_EQ(game->GLMaterialLibrary1.LibMaterialByName("mat1")->Shader != nullptr, blend);
    // The local host is destroyed before the game, which was declared earlier, so the pointer is
    // cleared while both still exist.
    game->GLFullScreenViewer1.Host = nullptr;
  }
}

TEST_F(MenuKeys, PointerOnlyOverALevel) {
  TGLCanvas menuCanvas(1024, 768);
  Form().GLFullScreenViewer1PostRender(menuCanvas);
  EXPECT_TRUE(menuCanvas.Strokes.empty());
  EXPECT_FALSE(Form().LevelDrawn);
  StartLevel();
  TGLCanvas canvas(1024, 768);
  Form().GLFullScreenViewer1PostRender(canvas);
  EXPECT_TRUE(Form().LevelDrawn);
  // The pointer is drawn as four strokes around the cursor at (300, 200): the first starts 16 to
  // its left, at 284, and the last ends level with it.
  ASSERT_EQ(canvas.Strokes.size(), 4u);
  EXPECT_FLOAT_EQ(canvas.Strokes[0].X1, 300 - 16);
  EXPECT_FLOAT_EQ(canvas.Strokes[0].Color.A, 0.4f);
  EXPECT_FLOAT_EQ(canvas.Strokes[0].Width, 6);
  EXPECT_FLOAT_EQ(canvas.Strokes[3].Y2, 200);
}

TEST_F(MenuKeys, FpsReadOutEachSecond) {
  Form().AsyncTimer1Timer();
  // The host's 59.94 is shown with one decimal. The single reset makes the next reading cover only
  // the time since this one.
  EXPECT_EQ(Form().FPSLabel->Text, "59.9 FPS");
  EXPECT_EQ(host_.Resets, 1);
}

}  // namespace
