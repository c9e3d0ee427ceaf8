/*
 * Gives each test a private copy of the game folder and builds the game's forms on top of it.
 * SetUp copies, switches the working folder and resets the shared application object; TearDown
 * resets that object again, leaves the folder and removes it. The Make methods form a chain, each
 * taking the result of the one before a step further. The working folder and the application
 * object belong to the whole process, so two such tests cannot run side by side in one process.
 */
#include "support/game_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/forms/application.h"

namespace fs = std::filesystem;

void GameFolderFixture::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "drumtopple-game-XXXXXX").string();
  // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  for (const auto& entry : fs::directory_iterator(DT_GAME_DIR)) {
    // Everything but the executable and remembered launcher choices: the game's data and the level files.
    if (entry.path().filename() == "drumtopple" || entry.path().filename() == "kroll.ini") continue;
    // Without the shipped levels the game plays the copies as they are: tests change designs freely.
    if (entry.path().filename() == "shipped") continue;
    fs::copy(entry.path(), folder_ / entry.path().filename(), fs::copy_options::recursive);
  }
  previous_ = fs::current_path();
  fs::current_path(folder_);
  forms::Application().Messages.clear();
  forms::Application().ScriptedModal = nullptr;
}

void GameFolderFixture::TearDown() {
  forms::Application().Messages.clear();
  forms::Application().ScriptedModal = nullptr;
  // Errors land in ec and are not thrown, so one failed step does not keep the later ones from
  // running.
  std::error_code ec;
  fs::current_path(previous_, ec);
  // Tests make files and folders read-only; give the rights back before removing.
  for (auto it = fs::recursive_directory_iterator(folder_, ec); it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(folder_, ec);
}

void GameFolderFixture::WriteFile(const std::string& name, const std::string& bytes) const {
  fs::create_directories((folder_ / name).parent_path());
  std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
  // A stream that failed to open also ends up here, since writing to it leaves it in the failed
  // state.
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string GameFolderFixture::ReadFile(const std::string& name) const {
  std::ifstream in(folder_ / name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

HeadlessGame GameFolderFixture::MakeForms() const {
  HeadlessGame game;
  game.Form = std::make_unique<TForm1>();
  game.Form->GameFolder = folder_.string();
  // The dialog takes its host from the form, so the form has to exist first.
  game.Dialog = std::make_unique<TForm2>(game.Form->ScoreDialogHost());
  game.Form->Form2 = game.Dialog.get();
  return game;
}

HeadlessGame GameFolderFixture::MakeLauncher(const std::vector<std::string>& args) const {
  HeadlessGame game = MakeForms();
  game->FormCreate(args);
  return game;
}

HeadlessGame GameFolderFixture::MakeStartedGame() const {
  HeadlessGame game = MakeLauncher();
  game->ComboBox1.SetItemIndex(2);
  game->ComboBox2.SetItemIndex(0);
  game->SpeedButton1.Down = false;
  game->SpeedButton2.Down = true;
  game->Button1Click(&game->Button1);
  return game;
}
