// Loading a shipped level into the scene, over the level loaded before it, as the menu's start item does:
// the record read from its file, the old level thrown away, walls, background, anchors, barrels, goal and
// boards made with their static and dynamic bodies. Pictures are only named here; the renderer reads them
// when it first draws the level. Goal: under 50 ms for every level. The level files are only read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "level/level_names.h"
#include "shell/form1.h"

namespace {

void BM_LoadLevel(benchmark::State& state) {
  if (chdir(DT_GAME_DIR) != 0) {
    state.SkipWithError("cannot enter the game folder " DT_GAME_DIR);
    return;
  }
  auto form = std::make_unique<TForm1>();
  const std::string path = level::LevelPath(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    form->LoadLevel(path);
    benchmark::DoNotOptimize(form->Core.Level.world->Count());
  }
  if (form->Core.Level.LevelFileName != path) state.SkipWithError(("no level file " + path).c_str());
  state.counters["objects"] = form->Core.Level.world->Count();
}
BENCHMARK(BM_LoadLevel)->DenseRange(0, LevelCount - 1)->Unit(benchmark::kMillisecond);

}  // namespace
