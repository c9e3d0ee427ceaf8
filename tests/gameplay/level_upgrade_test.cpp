// Re-designed levels reach a player who played before, in a build folder (the shipped levels in
// shipped/levels beside the player's levels/) and in an installed game (the installed levels against the
// player's own folder): at start-up an old design gives way to the shipped one with the result kept, a
// damaged copy is replaced, kept beside it and reported once, an up-to-date copy is not touched, and a folder
// that cannot be written keeps every file as it was and says so.
#include "level/level_upgrade.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "level/level_names.h"
#include "level/level_record.h"
#include "platform/forms/application.h"
#include "platform/os/game_paths.h"
#include "shell/working_folder.h"
#include "support/game_folder.h"

namespace fs = std::filesystem;

namespace {

enum class Layout { BuildFolder, Installed };

LevelRecord Record(const fs::path& file) {
  return level::ReadLevelFile(file.string());
}

// The level as an earlier version shipped it (another budget, the first barrel elsewhere), played and won.
LevelRecord OldDesignWon(const LevelRecord& shipped, long double time) {
  LevelRecord old = shipped;
  old.Budget = shipped.Budget + 150;
  old.Barrels[0].X = shipped.Barrels[0].X - 0.5L;
  old.SetLocked(false);
  old.SetDone(true);
  old.Time = time;
  return old;
}

class LevelUpgrade : public GameFolderFixture, public ::testing::WithParamInterface<Layout> {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    const fs::path built = fs::path(DT_GAME_DIR) / "shipped" / "levels";
    ASSERT_TRUE(fs::is_directory(built)) << "the build writes the shipped levels to " << built;
    if (GetParam() == Layout::BuildFolder) {
      exe_ = Folder();
      shipped_ = Folder() / "shipped" / "levels";
      mine_ = Folder() / "levels";
      folders_ = {Folder().string(), Folder().string(), false};
    } else {
      const fs::path installed = Folder() / "root/usr/share/games/drumtopple";
      fs::create_directories(installed);
      for (const char* name : {"data", "lang", "score.ini"}) fs::rename(Folder() / name, installed / name);
      exe_ = Folder() / "root/usr/games";
      fs::create_directories(exe_);
      shipped_ = installed / "levels";
      mine_ = Folder() / "home/.local/share/drumtopple/levels";
      folders_ = {installed.string(), mine_.parent_path().string(), true};
      if (const char* home = getenv("HOME")) oldHome_ = home;
      if (const char* xdg = getenv("XDG_DATA_HOME")) oldXdg_ = xdg;
      setenv("HOME", (Folder() / "home").c_str(), 1);
      unsetenv("XDG_DATA_HOME");
    }
    fs::create_directories(shipped_);
    fs::create_directories(mine_);
    // A player who has every level of this version, nothing won yet.
    for (const std::string& name : LevelNames) {
      fs::copy_file(built / name, shipped_ / name, fs::copy_options::overwrite_existing);
      fs::copy_file(built / name, mine_ / name, fs::copy_options::overwrite_existing);
    }
  }
  void TearDown() override {
    if (GetParam() == Layout::Installed) {
      oldHome_ ? (void)setenv("HOME", oldHome_->c_str(), 1) : (void)unsetenv("HOME");
      oldXdg_ ? (void)setenv("XDG_DATA_HOME", oldXdg_->c_str(), 1) : (void)unsetenv("XDG_DATA_HOME");
    }
    os::SetGameFilesFolder("");
    GameFolderFixture::TearDown();
  }

  // Start-up as the program runs it; returns the messages the player was shown.
  std::vector<std::string> StartUp() const {
    forms::Application().Messages.clear();
    HeadlessGame game = MakeForms();
    game->GameFolder = exe_.string();
    game->FormCreate({});
    return forms::Application().Messages;
  }

  fs::path exe_, shipped_, mine_;
  GameFolders folders_;

 private:
  std::optional<std::string> oldHome_, oldXdg_;
};

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_P(LevelUpgrade, OldDesignsTakeTheShippedOneDamagedCopiesAreReplacedAndEveryResultIsKept) {
  // Level 7 won under its old design; level 5 won, then its barrel count damaged; level 9 cut short before
  // its result; level 2 won under the present design.
  const LevelRecord shipped7 = Record(shipped_ / "level07.lvl");
  level::WriteLevelFile((mine_ / "level07.lvl").string(), OldDesignWon(shipped7, 125.5L));

  LevelRecord damaged5 = OldDesignWon(Record(shipped_ / "level05.lvl"), 40);
  damaged5.BarrelCount = -5;
  level::WriteLevelFile((mine_ / "level05.lvl").string(), damaged5);
  const std::string damaged5Bytes = Bytes(mine_ / "level05.lvl");

  const std::string short9 = Bytes(shipped_ / "level09.lvl").substr(0, 3000);
  WriteFile(fs::relative(mine_ / "level09.lvl", Folder()).string(), short9);

  // Level 11 won, its time then damaged.
  LevelRecord noTime11 = OldDesignWon(Record(shipped_ / "level11.lvl"), 0);
  noTime11.Time = Extended::FromBytes(std::array<uint8_t, 10>{0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F}.data());
  level::WriteLevelFile((mine_ / "level11.lvl").string(), noTime11);

  LevelRecord won2 = Record(shipped_ / "level02.lvl");
  won2.SetLocked(false);
  won2.SetDone(true);
  won2.Time = 61;
  level::WriteLevelFile((mine_ / "level02.lvl").string(), won2);
  const std::string won2Bytes = Bytes(mine_ / "level02.lvl");
  struct stat before2 {};
  stat((mine_ / "level02.lvl").c_str(), &before2);

  const std::vector<std::string> told = StartUp();

  // The old design: the shipped one now, the result as it was.
  const LevelRecord now7 = Record(mine_ / "level07.lvl");
  EXPECT_TRUE(level::SameDesign(now7, shipped7));
  EXPECT_TRUE(now7.IsDone());
  EXPECT_FALSE(now7.IsLocked());
  EXPECT_EQ(now7.Time, 125.5L);

  // The damaged copy: the shipped design, its result kept, its bytes kept beside it.
  const LevelRecord now5 = Record(mine_ / "level05.lvl");
  EXPECT_TRUE(level::SameDesign(now5, Record(shipped_ / "level05.lvl")));
  EXPECT_TRUE(now5.IsDone());
  EXPECT_EQ(now5.Time, 40);
  EXPECT_EQ(Bytes(mine_ / "level05.lvl.damaged"), damaged5Bytes);

  // Cut before its result: the level as shipped, locked as shipped.
  EXPECT_EQ(Bytes(mine_ / "level09.lvl"), Bytes(shipped_ / "level09.lvl"));
  EXPECT_EQ(Bytes(mine_ / "level09.lvl.damaged"), short9);

  // A time that is not a number: whether it was won is kept, the time starts again.
  const LevelRecord now11 = Record(mine_ / "level11.lvl");
  EXPECT_TRUE(level::SameDesign(now11, Record(shipped_ / "level11.lvl")));
  EXPECT_TRUE(now11.IsDone());
  EXPECT_FALSE(now11.IsLocked());
  EXPECT_EQ(now11.Time, 0);

  // Up to date: not even rewritten.
  EXPECT_EQ(Bytes(mine_ / "level02.lvl"), won2Bytes);
  struct stat after2 {};
  stat((mine_ / "level02.lvl").c_str(), &after2);
  EXPECT_EQ(after2.st_mtim.tv_sec, before2.st_mtim.tv_sec);
  EXPECT_EQ(after2.st_mtim.tv_nsec, before2.st_mtim.tv_nsec);
  EXPECT_FALSE(fs::exists(mine_ / "level02.lvl.tmp"));

  // One message names the two damaged copies and what was kept; the quiet design update is not in it.
  ASSERT_EQ(told.size(), 1u);
  const std::string& note = told[0];
  EXPECT_NE(note.find("level05.lvl\" was damaged (barrel count is -5, outside 0 to 20)"), std::string::npos)
      << note;
  EXPECT_NE(note.find("with your result kept"), std::string::npos) << note;
  EXPECT_NE(note.find("level09.lvl\" was damaged (too short: 3000 of 6392 bytes)"), std::string::npos)
      << note;
  EXPECT_NE(note.find("no result could be read"), std::string::npos) << note;
  EXPECT_NE(note.find("level11.lvl\" was damaged (time is not a number)"), std::string::npos) << note;
  EXPECT_NE(note.find("but for its time, which could not be read"), std::string::npos) << note;
  EXPECT_EQ(note.find("level07"), std::string::npos) << note;

  // Told once: the next start finds every copy sound and changes nothing.
  const std::string after5 = Bytes(mine_ / "level05.lvl");
  EXPECT_TRUE(StartUp().empty());
  EXPECT_EQ(Bytes(mine_ / "level05.lvl"), after5);
}

TEST_P(LevelUpgrade, AFolderThatCannotBeWrittenKeepsEveryFileAndSaysSo) {
  level::WriteLevelFile((mine_ / "level07.lvl").string(), OldDesignWon(Record(shipped_ / "level07.lvl"), 9));
  const std::string old7 = Bytes(mine_ / "level07.lvl");
  // Folder permissions do not bind the superuser: the upgrade runs as an ordinary user in a child process,
  // which reads everything but may write nothing.
  for (fs::path p = mine_; p != Folder().parent_path(); p = p.parent_path()) chmod(p.c_str(), 0755);
  chmod(mine_.c_str(), 0555);
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const std::string note =
        level::UpgradeLevelFiles(shell::ShippedLevelsFolder(folders_), folders_.Working + "/levels",
                                 std::vector<std::string>(LevelNames.begin(), LevelNames.end()));
    _exit(write(ends[1], note.data(), note.size()) == static_cast<ssize_t>(note.size()) ? 0 : 3);
  }
  close(ends[1]);
  std::string note;
  char buffer[512];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
    note.append(buffer, static_cast<size_t>(n));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  chmod(mine_.c_str(), 0755);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "no ordinary user to switch to";
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

  EXPECT_NE(note.find("level07.lvl\" could not be brought up to the game's design"), std::string::npos)
      << note;
  EXPECT_NE(note.find("It is played as it is."), std::string::npos) << note;
  EXPECT_EQ(Bytes(mine_ / "level07.lvl"), old7);
  for (const auto& entry : fs::directory_iterator(mine_))
    EXPECT_EQ(entry.path().extension(), ".lvl") << "left behind: " << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Layouts, LevelUpgrade, ::testing::Values(Layout::BuildFolder, Layout::Installed),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return info.param == Layout::BuildFolder ? "BuildFolder" : "Installed";
                         });

// A game folder without shipped levels (an old build folder used on its own) plays its copies as they are.
class LevelUpgradeWithoutShipped : public GameFolderFixture {};

TEST_F(LevelUpgradeWithoutShipped, ADamagedCopyStaysAndNothingIsSaid) {
  LevelRecord damaged = Record(Folder() / "levels/level05.lvl");
  damaged.BarrelCount = -5;
  level::WriteLevelFile((Folder() / "levels/level05.lvl").string(), damaged);
  const std::string before = ReadFile("levels/level05.lvl");
  HeadlessGame game = MakeForms();
  game->FormCreate({});
  EXPECT_TRUE(forms::Application().Messages.empty());
  EXPECT_EQ(ReadFile("levels/level05.lvl"), before);
  EXPECT_FALSE(fs::exists(Folder() / "levels/level05.lvl.damaged"));
}

}  // namespace
