// The launcher: command line, settings, the Start button and what it puts in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/errors.h"
#include "support/game_folder.h"

namespace {

// Drives the launcher form without a screen, from its command line and kroll.ini through to the
// menu that Start opens. A test first puts kroll.ini and the data files in the state it needs,
// then makes the launcher, since the choices are already set from the file when MakeLauncher
// returns. It then clicks buttons, calls Button1Click and compares the form's fields, the viewer
// and the rewritten file. Failure cases take a file away or block it, and check how far the steps
// got.
class Launcher : public GameFolderFixture {};

// The read-out needs exactly one argument, equal to /FPS in case and length: a second argument on
// either side or a trailing space turns it off.
TEST_F(Launcher, FpsReadOutOnlyForTheExactSingleSwitch) {
  const struct {
    std::vector<std::string> args;
    bool on;
  } table[] = {{{"/FPS"}, true},       {{}, false},       {{"/fps"}, false}, {{"/FPS", "x"}, false},
               {{"x", "/FPS"}, false}, {{"/FPS "}, false}};
  for (const auto& row : table) {
    HeadlessGame game = MakeLauncher(row.args);
    EXPECT_EQ(game->AsyncTimer1.Enabled, row.on) << row.args.size();
    EXPECT_EQ(game->FPSLabel->Visible, row.on) << row.args.size();
  }
}

TEST_F(Launcher, StartUpPreparesTheLauncher) {
  HeadlessGame game = MakeLauncher();
  EXPECT_EQ(std::filesystem::current_path(), Folder());
  EXPECT_EQ(game->Button2.Caption, "Drumtopple\rHIGHSCORE");
  // The name keeps its backslash on every platform, though the file on disk is data/logo.bmp.
  EXPECT_EQ(game->Image1.PictureFile, "data\\logo.bmp");
  EXPECT_TRUE(game->GLStoredBitmapFont2.Loaded);
  EXPECT_EQ(game->MenuMode, 1);
  EXPECT_EQ(game->Left, 0);
  EXPECT_EQ(game->Top, 0);
  EXPECT_FALSE(game->ShaderTestDone);
  EXPECT_FALSE(game->LevelDrawn);
}

// The rows show that a file counts as a whole or not at all: without a usable RESOLUTION the BPP=1
// beside it is dropped too, and the choices are those of a missing file (2, 0, Czech). Key names
// ignore case, but a space before the equals sign spoils the key. The language is Czech only for
// the exact value CZ; cz or no LANGUAGE line gives English.
TEST_F(Launcher, SettingsFileSelectsTheChoices) {
  const struct {
    const char* file;  // nullptr: no settings file
    int resolution, depth;
    bool czech;
  } table[] = {
      {nullptr, 2, 0, true},
      {"RESOLUTION=5\r\nBPP=1\r\nLANGUAGE=EN\r\n", 5, 1, false},
      {"resolution=4\r\nBPP=1\r\nLANGUAGE=CZ\r\n", 4, 1, true},
      {"RESOLUTION=4\r\nBPP=1\r\nLANGUAGE=cz\r\n", 4, 1, false},
      {"RESOLUTION=4\r\nBPP=1\r\n", 4, 1, false},
      {"BPP=1\r\n", 2, 0, true},
      {"RESOLUTION =4\r\nBPP=1\r\nLANGUAGE=EN\r\n", 2, 0, true},
      {"RESOLUTION=x\r\nBPP=1\r\nLANGUAGE=EN\r\n", 2, 0, true},
      // Outside the lists: no selection.
      {"RESOLUTION=9\r\nBPP=-1\r\nLANGUAGE=EN\r\n", -1, -1, false},
  };
  for (const auto& row : table) {
    // Clears what the previous row wrote; remove does not throw when there is no file.
    std::filesystem::remove(Folder() / "kroll.ini");
    if (row.file) WriteFile("kroll.ini", row.file);
    HeadlessGame game = MakeLauncher();
    const std::string label = row.file ? row.file : "(none)";
    EXPECT_EQ(game->ComboBox1.ItemIndex, row.resolution) << label;
    EXPECT_EQ(game->ComboBox2.ItemIndex, row.depth) << label;
    EXPECT_EQ(game->SpeedButton1.Down, row.czech) << label;
    EXPECT_EQ(game->SpeedButton2.Down, !row.czech) << label;
  }
}

TEST_F(Launcher, StartWritesTheThreeSettingsLines) {
  WriteFile("kroll.ini", "RESOLUTION=1\r\nBPP=1\r\nLANGUAGE=CZ\r\n# a comment that is not kept\r\n");
  {
    // The braces end this game before the next one is made, and the next one reads the file
    // written here. That is why RESOLUTION=1 and BPP=1 come back in the second block.
    HeadlessGame game = MakeLauncher();
    game->Button1Click(&game->Button1);
    EXPECT_EQ(ReadFile("kroll.ini"), "RESOLUTION=1\r\nBPP=1\r\nLANGUAGE=CZ\r\n");
    EXPECT_EQ(game->LanguageCode, "CZ");
  }
  {
    // Both language buttons up: English.
    HeadlessGame game = MakeLauncher();
    // The file says CZ, so this button is already down, and clicking it lets it up without
    // pressing the other.
    game->SpeedButton1.Click();
    ASSERT_FALSE(game->SpeedButton1.Down);
    ASSERT_FALSE(game->SpeedButton2.Down);
    game->Button1Click(&game->Button1);
    EXPECT_EQ(ReadFile("kroll.ini"), "RESOLUTION=1\r\nBPP=1\r\nLANGUAGE=EN\r\n");
    EXPECT_EQ(game->LanguageCode, "EN");
  }
  {
    // Lists without a selection fall back to 1024 x 768 and 16 bpp, and that is what is written.
    WriteFile("kroll.ini", "RESOLUTION=9\r\nBPP=7\r\nLANGUAGE=EN\r\n");
    // Neither 9 nor 7 is in its list, so both lists open at -1. Start must write the replaced
    // values 2 and 0, not -1.
    HeadlessGame game = MakeLauncher();
    game->Button1Click(&game->Button1);
    EXPECT_EQ(ReadFile("kroll.ini"), "RESOLUTION=2\r\nBPP=0\r\nLANGUAGE=EN\r\n");
    EXPECT_EQ(game->GLFullScreenViewer1.Width, 1024);
    EXPECT_EQ(game->GLFullScreenViewer1.Height, 768);
    EXPECT_EQ(game->GLFullScreenViewer1.ScreenDepth, TGLScreenDepth::sd16bits);
  }
}

TEST_F(Launcher, StartSwitchesToTheMenuWithTheChosenTexts) {
  HeadlessGame game = MakeStartedGame();
  TForm1& f = *game;
  EXPECT_EQ(f.LanguageCode, "EN");
  EXPECT_EQ(game.Dialog->Caption, f.Text("HISCORETABLE"));
  EXPECT_EQ(game.Dialog->Label1.Caption, f.Text("YOURNAME") + ":");
  EXPECT_EQ(game.Dialog->Edit2.Text, f.Text("DEFAULTMAIL"));
  EXPECT_EQ(game.Dialog->Button3.Caption, f.Text("DONTSUBMIT"));
  EXPECT_FALSE(f.Text("SIMULATE").empty());
  EXPECT_EQ(f.GLButton1->Caption, f.Text("SIMULATE"));
  EXPECT_EQ(f.GLLabel7->Caption, f.Text("DEFECTS") + ": 0");
  EXPECT_EQ(f.GLGameMenu1->Items(),
            (std::vector<std::string>{f.Text("STARTGAME"), f.Text("RESTARTGAME"), f.Text("CREDITS"),
                                      f.Text("HELP"), f.Text("QUIT")}));
  EXPECT_EQ(f.GLGameMenu1->Selected(), 0);
  EXPECT_EQ(f.GLHUDText1->Text, f.Text("CREATEDBY") + " Drumtopple team (physics: ODE)");
  EXPECT_EQ(f.GLHUDText2->Position.X, 512);
  EXPECT_EQ(f.GLHUDText2->Position.Y, 60);
  // rfind from position 0 can match only at the very start, so this is a "begins with" test that
  // leaves the progress figures open.
  EXPECT_EQ(f.GLHUDText2->Text.rfind(f.Text("PROGRESS") + ": ", 0), 0u) << f.GLHUDText2->Text;
  EXPECT_NE(f.GLHUDText2->Text.find("/11 - " + f.Text("TIME") + ": "), std::string::npos)
      << f.GLHUDText2->Text;
  EXPECT_EQ(f.GLForm2->FocusedControl, f.GLButton4);
  EXPECT_FALSE(f.GLForm2->Visible);
  EXPECT_EQ(f.GLButton4->Position.X, f.GLForm2->Width / 2 + 5);
  // The menu runs with GLCadencer2 on and GLCadencer1 off; playing a level needs them the other
  // way round.
  EXPECT_FALSE(f.GLCadencer1.Enabled());
  EXPECT_TRUE(f.GLCadencer2.Enabled());
  EXPECT_EQ(f.GLFullScreenViewer1.Camera, f.GLCamera6);
  EXPECT_EQ(f.GLFullScreenViewer1.Cursor, -1);
  EXPECT_TRUE(f.InMenu);
  EXPECT_EQ(f.LastMouseY, -1);
  EXPECT_TRUE(f.GLFullScreenViewer1.Active());
  // The panel sits 10 pixels from the top right corner.
  EXPECT_EQ(f.GLForm1->Position.X, 1024 - f.GLForm1->Width - 10);
  EXPECT_EQ(f.GLForm1->Position.Y, 10);
}

// Reads the expected texts straight from the language files. Comparing with the game's own Text
// would also pass if the wrong language had been loaded.
TEST_F(Launcher, StartShowsTheTextsOfTheChosenLanguage) {
  // The value of a key as the language file holds it, read without the game's table.
  auto textInFile = [this](const std::string& file, const std::string& key) {
    const std::string bytes = ReadFile("lang/" + file);
    const size_t at = bytes.find(key + "=");
    if (at == std::string::npos) return std::string();
    const size_t from = at + key.size() + 1;
    // The value ends before the first CR or LF: "SIMULATE=Run\r\n" gives "Run". With no line end
    // after it, the length is far too large and substr cuts it to the rest of the file.
    return bytes.substr(from, bytes.find_first_of("\r\n", from) - from);
  };
  const struct {
    bool czech;
    const char* file;
  } table[] = {{true, "czech.lng"}, {false, "english.lng"}};
  for (const auto& row : table) {
    // Start from the other language, then press the chosen language's button.
    WriteFile("kroll.ini", row.czech ? "RESOLUTION=2\r\nBPP=0\r\nLANGUAGE=EN\r\n"
                                     : "RESOLUTION=2\r\nBPP=0\r\nLANGUAGE=CZ\r\n");
    HeadlessGame game = MakeLauncher();
    (row.czech ? game->SpeedButton1 : game->SpeedButton2).Click();
    game->Button1Click(&game->Button1);
    for (const char* key : {"SIMULATE", "STARTGAME"}) {
      const std::string mine = textInFile(row.file, key);
      const std::string other = textInFile(row.czech ? "english.lng" : "czech.lng", key);
      // If the texts were equal, the check below could not tell the languages apart. A key missing
      // from both files gives two empty strings and stops here too.
      ASSERT_NE(mine, other) << key << ": the two languages must differ here";
      const std::string shown =
          std::string(key) == "SIMULATE" ? game->GLButton1->Caption : game->GLGameMenu1->Items()[0];
      EXPECT_EQ(shown, mine) << row.file << " " << key;
    }
    EXPECT_EQ(game->LanguageCode, row.czech ? "CZ" : "EN");
  }
}

TEST_F(Launcher, LargestScreenScalesTheMenuByItsWidth) {
  WriteFile("kroll.ini", "RESOLUTION=5\r\nBPP=1\r\nLANGUAGE=EN\r\n");
  HeadlessGame game = MakeLauncher();
  game->Button1Click(&game->Button1);
  TForm1& f = *game;
  EXPECT_EQ(f.GLFullScreenViewer1.Width, 1600);
  EXPECT_EQ(f.GLFullScreenViewer1.Height, 1200);
  EXPECT_EQ(f.GLFullScreenViewer1.ScreenDepth, TGLScreenDepth::sd32bits);
  EXPECT_FLOAT_EQ(f.GLHUDSprite1->Width, 468.75f);
  EXPECT_FLOAT_EQ(f.GLHUDSprite1->Height, 179.6875f);
  EXPECT_FLOAT_EQ(f.GLHUDSprite1->Position.X, 1340.625f);
  EXPECT_FLOAT_EQ(f.GLHUDSprite1->Position.Y, 1084.375f);
  for (TGLCamera* camera : {f.GLCamera1, f.GLCamera2, f.GLCamera3, f.GLCamera4, f.GLCamera6})
    EXPECT_FLOAT_EQ(camera->SceneScale, 1.5625f) << camera->Name;
  EXPECT_FLOAT_EQ(f.GLHUDText1->Position.X, 15.625f);
  EXPECT_FLOAT_EQ(f.GLHUDText1->Position.Y, 1176);
  EXPECT_FLOAT_EQ(f.GLHUDText2->Position.X, 800);
}

TEST_F(Launcher, AFailureAtStartStopsBeforeTheScreenChanges) {
  const struct {
    const char* what;
    void (*breakIt)(const std::filesystem::path& folder);
  } table[] = {
      {"settings not writable",
       [](const std::filesystem::path& folder) { std::filesystem::create_directory(folder / "kroll.ini"); }},
      {"language file missing",
       [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "lang" / "english.lng"); }},
      {"level file missing",
       [](const std::filesystem::path& folder) {
         // The seventh level is not the one play begins with, yet its absence alone must stop
         // Start.
         std::filesystem::remove(folder / "levels" / "level07.lvl");
       }},
  };
  for (const auto& row : table) {
    // Gives each row an undamaged folder. The calls stay paired, because the framework has already
    // run SetUp once and runs TearDown after the last row. The previous row's game is gone by now,
    // as it lives only inside the loop body.
    TearDown();
    SetUp();
    row.breakIt(Folder());
    HeadlessGame game = MakeLauncher();
    // Without a settings file the launcher opens in Czech, so English has to be chosen for the
    // missing english.lng to matter.
    game->SpeedButton2.Click();
    EXPECT_THROW(game->Button1Click(&game->Button1), EInOutError) << row.what;
    EXPECT_FALSE(game->GLFullScreenViewer1.Active()) << row.what;
    EXPECT_FALSE(game->GLCadencer2.Enabled()) << row.what;
  }
}

TEST_F(Launcher, MissingStartUpDataEndsStartUpAtThatStep) {
  std::filesystem::remove(Folder() / "data" / "logo.bmp");
  // Uses MakeForms so that FormCreate can be called inside EXPECT_THROW, leaving the half-prepared
  // form to be looked at afterwards.
  HeadlessGame game = MakeForms();
  EXPECT_THROW(game->FormCreate({}), EInOutError);
  EXPECT_EQ(game->MenuMode, 1);          // the steps before the picture ran
  EXPECT_EQ(game->Button2.Caption, "");  // the ones after it did not
}

}  // namespace
