// libFuzzer target: any bytes become a level record (cut or padded with zeros to 6392 bytes) and go through
// the game as the mutation test puts them: loaded as the first level (a refusal is fine), two beams from its
// anchors, 200 steps of a run, a reset. An exception after loading, an abort or a sanitizer report is a find.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "level/level_record.h"
#include "score/form2.h"
#include "shell/form1.h"
#include "support/level_exercise.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<TForm1> game;
std::unique_ptr<TForm2> dialog;

// A private copy of the built game folder to work in, and a game started in it with the English texts.
void StartGame() {
  std::string pattern = (fs::temp_directory_path() / "drumtopple-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  for (const auto& entry : fs::directory_iterator(DT_GAME_DIR))
    if (entry.path().filename() != "drumtopple" && entry.path().filename() != "kroll.ini")
      fs::copy(entry.path(), fs::path(pattern) / entry.path().filename(), fs::copy_options::recursive);
  game = std::make_unique<TForm1>();
  game->GameFolder = pattern;
  dialog = std::make_unique<TForm2>(game->ScoreDialogHost());
  game->Form2 = dialog.get();
  game->FormCreate({});
  game->SpeedButton1.Down = false;
  game->SpeedButton2.Down = true;
  game->Button1Click(&game->Button1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bytes[LevelRecordSize] = {};
  std::memcpy(bytes, data, size < LevelRecordSize ? size : LevelRecordSize);
  ExerciseLevel(*game, level::DecodeLevelRecord(bytes));
  return 0;
}
