// An installed game (executable in games/, files in ../share/games/drumtopple) starts in the player's own
// folder: settings and results land there, the installed files stay as they were.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"
#include "support/game_folder.h"

namespace fs = std::filesystem;

namespace {

// Rebuilds the folder layout of an installed game inside the test folder and checks where start-up
// and Start read and write. SetUp moves the game files into the installed tree and points HOME
// inside the test folder, which fixes the path expected for the player's folder. The tests then
// make the forms with GameFolder set to the games folder, call FormCreate and press Start. The
// environment variables and the game files folder belong to the whole process, so TearDown puts
// them back for the next test.
class InstalledGame : public GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    installed_ = Folder() / "root/usr/share/games/drumtopple";
    fs::create_directories(installed_);
    fs::create_directories(Folder() / "root/usr/games");
    // Moved rather than copied: a game that looked in the test folder itself would find none of
    // these.
    for (const char* name : {"data", "lang", "levels", "score.ini"})
      fs::rename(Folder() / name, installed_ / name);
    mine_ = Folder() / "home/.local/share/drumtopple";
    SaveVariable("HOME", oldHome_);
    SaveVariable("XDG_DATA_HOME", oldXdg_);
    setenv("HOME", (Folder() / "home").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
  }
  void TearDown() override {
    RestoreVariable("HOME", oldHome_);
    RestoreVariable("XDG_DATA_HOME", oldXdg_);
    os::SetGameFilesFolder("");
    GameFolderFixture::TearDown();
  }
  HeadlessGame MakeInstalledForms() const {
    HeadlessGame game = MakeForms();
    game->GameFolder = (Folder() / "root/usr/games").string();
    return game;
  }
  void Start(HeadlessGame& game) const {
    game->SpeedButton1.Down = false;
    game->SpeedButton2.Down = true;
    game->Button1Click(&game->Button1);
  }

  fs::path installed_, mine_;

 private:
  static void SaveVariable(const char* name, std::optional<std::string>& saved) {
    // A variable that was not set leaves saved empty, and RestoreVariable then removes it instead
    // of setting it to an empty string.
    if (const char* v = getenv(name)) saved = v;
  }
  static void RestoreVariable(const char* name, const std::optional<std::string>& saved) {
    if (saved)
      setenv(name, saved->c_str(), 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> oldHome_, oldXdg_;
};

TEST_F(InstalledGame, StartsInThePlayersFolderAndReadsTheInstalledFiles) {
  HeadlessGame game = MakeInstalledForms();
  game->FormCreate({});
  EXPECT_EQ(fs::current_path(), mine_);
  EXPECT_EQ(os::GameFilesFolder(), installed_.string());
  EXPECT_TRUE(game->GLStoredBitmapFont2.Loaded);
  Start(game);
  EXPECT_EQ(game->LanguageCode, "EN");
  EXPECT_NE(game->GLHUDText2->Text.find("0/11"), std::string::npos) << game->GLHUDText2->Text;
  EXPECT_TRUE(fs::is_regular_file(mine_ / "kroll.ini"));
  EXPECT_TRUE(fs::is_regular_file(mine_ / "levels/level11.lvl"));
  EXPECT_TRUE(fs::is_directory(mine_ / "scshots"));
  EXPECT_FALSE(fs::exists(installed_ / "kroll.ini"));
  EXPECT_FALSE(fs::exists(installed_ / "scshots"));
}

TEST_F(InstalledGame, AFolderThatCannotBeMadeIsReportedAndStartWritesNothing) {
  // A plain file stands where the player's folder belongs, so no folder can be made at or below
  // that path.
  WriteFile("home/.local/share/drumtopple", "in the way");
  HeadlessGame game = MakeInstalledForms();
  const std::string expected = "\"" + (mine_ / "levels").string() + "\"";
  try {
    game->FormCreate({});
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
  }
  // The failed FormCreate leaves the working folder unchanged. Start, pressed all the same, must
  // fail on the same path before it writes kroll.ini.
  EXPECT_EQ(fs::current_path(), Folder());
  try {
    Start(game);
    ADD_FAILURE() << "Start went on";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(Folder() / "kroll.ini"));
  EXPECT_FALSE(fs::exists(installed_ / "kroll.ini"));
}

}  // namespace
