// Where the game reads its files and where it works: beside the executable, or installed with the player's
// own folder; the per-user folder's first start; the read-only files found in the installed folder.
#include "shell/working_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/errors.h"
#include "platform/os/game_paths.h"
#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs the decision as an ordinary user when the tests run as the superuser, whom folder permissions do not
// bind. Returns false when there is no ordinary user to switch to.
bool ChooseAsOrdinaryUser(const std::string& exe, const PlayerEnvironment& env, GameFolders& result) {
  // Without superuser rights the folder permissions already apply, so the decision can run
  // directly in this process.
  if (geteuid() != 0) {
    result = shell::ChooseGameFolders(exe, env);
    return true;
  }
  // A superuser process that gives up its user id cannot take it back. A forked child therefore
  // does it and sends its answer through the pipe, while the test process keeps its rights for the
  // remaining cases.
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    // The group has to change first, because after setuid the child would no longer be allowed to
    // change it.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const GameFolders f = shell::ChooseGameFolders(exe, env);
    const std::string text = f.Files + "\n" + f.Working + "\n" + (f.PerUser ? "1" : "0");
    if (write(pipeEnds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
    // _exit skips the exit handlers and output buffers inherited from the test process, which
    // would otherwise run or be flushed a second time.
    _exit(0);
  }
  // The parent must close its own copy of the write end. Otherwise read would never report the end
  // of the data and the loop below would hang.
  close(pipeEnds[1]);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  // The wait comes after the reading, so a child blocked on a full pipe could not stall both
  // sides. Exit codes 2 and 3 from the child, or its death by a signal, become false.
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  // The first and the last line break separate the three fields. For "/a\n/b\n1" they are at 2 and
  // 5, which gives "/a", then two characters from position 3, "/b", and "1" for true.
  const size_t a = text.find('\n'), b = text.rfind('\n');
  result = {text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1) == "1"};
  return true;
}

TEST(WorkingFolder, ChoosesBesideTheExecutableOrThePlayersOwnFolder) {
  ScratchFolder root;
  // Others need the execute bit on the scratch folder, or the ordinary user could not pass through
  // it to reach locked/game.
  fs::permissions(root.Path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const std::string r = root.Path().string();
  // A game folder as the build makes it, an installed tree, a folder with both, an empty folder, and a game
  // folder the player may not write.
  for (const char* folder :
       {"build/game/data", "usr/games", "usr/share/games/drumtopple/data", "both/games/data",
        "both/share/games/drumtopple/data", "bare/games", "locked/game/data"})
    fs::create_directories(root / folder);
  // The write bit is missing for the owner too, so the folder is also closed to an ordinary user
  // who runs the tests and owns it.
  fs::permissions(root / "locked/game", fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::others_read | fs::perms::others_exec);

  const std::string installed = r + "/usr/share/games/drumtopple";
  // The first value of env is XDG_DATA_HOME and the second the home folder. In these cases
  // XDG_DATA_HOME wins if it is an absolute path, and otherwise .local/share below the home folder
  // is used.
  const struct {
    const char* name;
    std::string exe;
    PlayerEnvironment env;
    std::string files, working;
    bool perUser, asOrdinaryUser;
  } cases[] = {
      {"build tree", r + "/build/game", {"", "/home/p"}, r + "/build/game", r + "/build/game", false, false},
      // Installed: the player's folder even for a user who could write the installed one.
      {"installed",
       r + "/usr/games",
       {"", "/home/p"},
       installed,
       "/home/p/.local/share/drumtopple",
       true,
       false},
      {"installed, XDG_DATA_HOME",
       r + "/usr/games",
       {"/data/p", "/home/p"},
       installed,
       "/data/p/drumtopple",
       true,
       false},
      {"installed, relative XDG_DATA_HOME ignored",
       r + "/usr/games",
       {"data", "/home/p"},
       installed,
       "/home/p/.local/share/drumtopple",
       true,
       false},
      {"files beside win over an installed tree",
       r + "/both/games",
       {"", "/home/p"},
       r + "/both/games",
       r + "/both/games",
       false,
       false},
      {"no files anywhere: beside, where the missing file is reported",
       r + "/bare/games",
       {"", "/home/p"},
       r + "/bare/games",
       r + "/bare/games",
       false,
       false},
      {"game folder not writable",
       r + "/locked/game",
       {"", "/home/p"},
       r + "/locked/game",
       "/home/p/.local/share/drumtopple",
       true,
       true},
  };
  for (const auto& c : cases) {
    GameFolders f;
    // The superuser could write to the locked folder and would get the answer for a writable one,
    // so that case needs the switch of user.
    if (c.asOrdinaryUser) {
      if (!ChooseAsOrdinaryUser(c.exe, c.env, f)) {
        ADD_FAILURE() << c.name << ": could not run as an ordinary user";
        // Without an answer f is still empty, and comparing it would only add misleading failures.
        continue;
      }
    } else {
      f = shell::ChooseGameFolders(c.exe, c.env);
    }
    EXPECT_EQ(f.Files, c.files) << c.name;
    EXPECT_EQ(f.Working, c.working) << c.name;
    EXPECT_EQ(f.PerUser, c.perUser) << c.name;
  }

  // An installed game with nowhere to keep results says so.
  for (const PlayerEnvironment& env : {PlayerEnvironment{"", ""}, PlayerEnvironment{"rel", "home"}}) {
    // The first environment is empty and the second has only relative paths, so neither offers a
    // usable place. The error has to mention HOME, the setting the player can correct.
    try {
      shell::ChooseGameFolders(r + "/usr/games", env);
      ADD_FAILURE() << "no error without a home folder";
    } catch (const EInOutError& e) {
      EXPECT_NE(std::string(e.what()).find("HOME"), std::string::npos) << e.what();
    }
  }
}

// Gives each test a fresh installed tree under share and the paths of a player's folder under
// home. The home folder is deliberately not created, so PrepareWorkingFolder has to make the whole
// chain itself. Each level's content names its own file, which exposes a mixed-up copy.
class PlayersFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& name : levels_) root_.Write("share/levels/" + name, "shipped " + name);
    root_.Write("share/lang/english.lng", "KEY=Text\r\n");
    folders_ = {(root_ / "share").string(), (root_ / "home/.local/share/drumtopple").string(), true};
  }
  // Every file below share with its content: the installed files must never change.
  std::vector<std::string> Installed() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "share")) {
      const std::string name = fs::relative(entry.path(), root_.Path()).string();
      // Folders are listed as well, with a slash at the end, so that even an added empty folder
      // changes the result.
      files.push_back(entry.is_regular_file() ? name + "=" + root_.Read(name) : name + "/");
    }
    // The directory iterator promises no order, and without sorting two equal trees could compare
    // as different.
    std::sort(files.begin(), files.end());
    return files;
  }
  std::string Mine(const std::string& name) const {
    return root_.Read("home/.local/share/drumtopple/" + name);
  }

  ScratchFolder root_;
  const std::vector<std::string> levels_{"level01.lvl", "level02.lvl", "level03.lvl"};
  GameFolders folders_;
};

TEST_F(PlayersFolder, FirstStartCopiesTheLevelsAndLaterStartsKeepTheResults) {
  const auto before = Installed();
  shell::PrepareWorkingFolder(folders_, levels_);
  for (const std::string& name : levels_) EXPECT_EQ(Mine("levels/" + name), "shipped " + name);
  EXPECT_TRUE(fs::is_directory(root_ / "home/.local/share/drumtopple/scshots"));
  EXPECT_FALSE(fs::exists(root_ / "home/.local/share/drumtopple/lang"));  // read where it is installed

  // Results in one file, another lost, screenshots taken: the next start restores only the lost level.
  root_.Write("home/.local/share/drumtopple/levels/level01.lvl", "won");
  fs::remove(root_ / "home/.local/share/drumtopple/levels/level02.lvl");
  root_.Write("home/.local/share/drumtopple/scshots/0001.bmp", "BM");
  // The second call sees one changed, one missing and one untouched level, and must tell them
  // apart by whether the file exists and not by its content.
  shell::PrepareWorkingFolder(folders_, levels_);
  EXPECT_EQ(Mine("levels/level01.lvl"), "won");
  EXPECT_EQ(Mine("levels/level02.lvl"), "shipped level02.lvl");
  EXPECT_EQ(Mine("scshots/0001.bmp"), "BM");
  EXPECT_EQ(Installed(), before);
  // A copy made under a temporary name, such as the .part name checked in the next test, must be
  // gone once the call returns.
  for (const auto& entry : fs::directory_iterator(root_ / "home/.local/share/drumtopple/levels"))
    EXPECT_EQ(entry.path().extension(), ".lvl") << "left behind: " << entry.path();
}

TEST_F(PlayersFolder, FailuresNameThePathAndWriteNothingInstalled) {
  const auto before = Installed();
  const std::string home = (root_ / "home").string();
  // In the first case the blocker sits at drumtopple itself, yet the message has to name the
  // levels folder below it, which is the one that could not be made.
  const struct {
    const char* name;
    const char* blocker;  // a file where a folder must go
    const char* missingLevel;
    std::string path;  // named in the message
  } cases[] = {
      {"a file where the folder goes", ".local/share/drumtopple", nullptr,
       home + "/.local/share/drumtopple/levels"},
      {"a file where the screenshots go", ".local/share/drumtopple/scshots", nullptr,
       home + "/.local/share/drumtopple/scshots"},
      {"an installed level missing", nullptr, "level02.lvl", (root_ / "share/levels/level02.lvl").string()},
  };
  for (const auto& c : cases) {
    // Each case starts without a player's folder, so that levels copied or blockers written by the
    // case before cannot decide its outcome.
    fs::remove_all(root_ / "home");
    if (c.blocker) root_.Write(std::string("home/") + c.blocker, "x");
    // The level is moved aside and not deleted, so that it can be put back unchanged for the
    // comparison with the first listing.
    if (c.missingLevel) fs::rename(root_ / "share/levels" / c.missingLevel, root_ / "share/aside");
    try {
      shell::PrepareWorkingFolder(folders_, levels_);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EInOutError& e) {
      // The quotation marks are part of the search, so a longer path that merely begins or ends
      // the same way does not match.
      EXPECT_NE(std::string(e.what()).find("\"" + c.path + "\""), std::string::npos)
          << c.name << ": " << e.what();
    }
    if (c.missingLevel) {
      // This has to come before Installed() is compared, because share/aside would show up there
      // as a change.
      fs::rename(root_ / "share/aside", root_ / "share/levels" / c.missingLevel);
      // The levels before it were copied; nothing half-written is left for the missing one.
      EXPECT_EQ(Mine("levels/level01.lvl"), "shipped level01.lvl");
      EXPECT_FALSE(fs::exists(root_ / "home/.local/share/drumtopple/levels/level02.lvl"));
      EXPECT_FALSE(fs::exists(root_ / "home/.local/share/drumtopple/levels/level02.lvl.part"));
    }
    EXPECT_EQ(Installed(), before) << c.name;
  }
}

TEST_F(PlayersFolder, BesideTheExecutableNothingIsPrepared) {
  // With PerUser off the call must return without creating anything, not even an empty home
  // folder, although the other paths are still filled in.
  folders_.PerUser = false;
  shell::PrepareWorkingFolder(folders_, levels_);
  EXPECT_FALSE(fs::exists(root_ / "home"));
}

// Backslashes become slashes in both settings. Only data, lang and score.ini move to the installed
// folder; levels, screenshots and kroll.ini stay relative to the working folder. The database
// entry shows that the whole folder name has to match, not just its first four letters.
TEST(GamePath, ReadOnlyFilesComeFromTheInstalledFolder) {
  const struct {
    const char* path;
    std::string beside, installed;
  } cases[] = {
      {"data\\logo.bmp", "data/logo.bmp", "/usr/share/games/drumtopple/data/logo.bmp"},
      {"lang\\english.lng", "lang/english.lng", "/usr/share/games/drumtopple/lang/english.lng"},
      {"score.ini", "score.ini", "/usr/share/games/drumtopple/score.ini"},
      {"levels\\level01.lvl", "levels/level01.lvl", "levels/level01.lvl"},
      {"kroll.ini", "kroll.ini", "kroll.ini"},
      {"scshots\\0001.bmp", "scshots/0001.bmp", "scshots/0001.bmp"},
      {"database\\x", "database/x", "database/x"},
  };
  for (const auto& c : cases) {
    // The folder is a setting shared by the whole process, so each case sets it anew before
    // asking.
    os::SetGameFilesFolder("");
    EXPECT_EQ(os::GamePath(c.path), c.beside) << c.path;
    os::SetGameFilesFolder("/usr/share/games/drumtopple");
    EXPECT_EQ(os::GamePath(c.path), c.installed) << c.path;
  }
  // The empty setting is restored so that later tests in the same process get relative paths
  // again.
  os::SetGameFilesFolder("");
}

}  // namespace
