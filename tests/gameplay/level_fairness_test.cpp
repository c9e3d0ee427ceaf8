// The eleven levels play fair. Each one is won by its reference construction with margin to every limit,
// in any building order and after any history of runs, wins and resets, bit for bit the same; and each
// carries the first thing a new player tries (levelNN.naive), which fails, and a second winning design of
// another kind (levelNN.alt).
//
// To try a level design or a construction, in an optimised build:
//   DRUMTOPPLE_DESIGN_RUN=<level text>:<construction>[:<push factor>] dt_tests --gtest_filter='*DesignTryout'
//   (for example assets/levels/level04.txt:assets/levels/level04.naive:0.9)
// prints what the run measured and the barrels' path.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "level/level_names.h"
#include "level/level_record.h"
#include "platform/forms/application.h"
#include "platform/os/key_state.h"
#include "support/design_run.h"
#include "support/game_folder.h"

namespace {

constexpr double MaxLoad = 0.85, MaxKnock = 0.9, MaxArrival = 0.9;

std::string DesignFile(int index, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "level%02d.%s", index + 1, extension);
  return std::string(DT_SOURCE_DIR) + "/assets/levels/" + name;
}

LevelRecord WithPushes(LevelRecord level, long double factor) {
  for (int b = 0; b < level.BarrelsUsed(); ++b) {
    level.Barrels[b].PushX = level.Barrels[b].PushX.Value() * factor;
    level.Barrels[b].PushY = level.Barrels[b].PushY.Value() * factor;
  }
  return level;
}

class LevelFairness : public GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    os::AsyncKeyState().Clear();
    // A win of the last level would end the game; every design is played as the first level, whose win
    // leads to the level-won dialog.
    forms::Application().ScriptedModal = [](TForm&) { return TModalResult::mrCancel; };
  }
  void TearDown() override {
    os::AsyncKeyState().Clear();
    GameFolderFixture::TearDown();
  }

  // The design loaded as the menu would load it, ready to build on.
  HeadlessGame Start(const LevelRecord& record) {
    level::WriteLevelFile(level::LevelPath(0), record);
    HeadlessGame game = MakeStartedGame();
    game->LoadLevel(level::LevelPath(0));
    game->Core.Level.LevelIndex = 0;
    game->InMenu = false;
    game->GLForm2->Visible = false;
    game->GLForm1->Visible = true;
    game->GLCadencer2.SetEnabled(false);
    game->GLCadencer1.SetEnabled(true);
    game->GLFullScreenViewer1.Camera = game->GLCamera1;
    return game;
  }

  // The construction built in the given order and run by the core, as rundesign and the score server do.
  static DesignRun Play(const LevelRecord& level, const std::vector<SolutionBeam>& beams) {
    const DesignRun run = RunDesignInCore(level, beams);
    EXPECT_EQ(run.Refused, "");
    return run;
  }
};

// Plays one design and construction and prints what the run measured (see the top of this file).
TEST_F(LevelFairness, DesignTryout) {
  const char* request = std::getenv("DRUMTOPPLE_DESIGN_RUN");
  if (!request) GTEST_SKIP() << "DRUMTOPPLE_DESIGN_RUN=<level text>:<construction>[:<push factor>]";
  const std::string text = request;
  const size_t first = text.find(':'), second = text.find(':', first + 1);
  ASSERT_NE(first, std::string::npos);
  const LevelRecord level =
      WithPushes(ReadDesign(text.substr(0, first)),
                 second == std::string::npos ? 1.0L : std::strtold(text.c_str() + second + 1, nullptr));
  const std::vector<SolutionBeam> beams = ReadConstruction(text.substr(first + 1, second - first - 1));
  HeadlessGame game = Start(level);
  const std::string problem = BuildConstruction(*game, beams);
  std::printf("cash %.1f of %.0f; wood %.1f of %.0f, iron %.1f of %.0f, steel %.1f of %.0f\n",
              static_cast<double>(game->ConstructionCost()), static_cast<double>(level.Budget.Value()),
              static_cast<double>(game->Core.Construction.MaterialUsed[0]),
              static_cast<double>(level.Stock[0].Value()),
              static_cast<double>(game->Core.Construction.MaterialUsed[1]),
              static_cast<double>(level.Stock[1].Value()),
              static_cast<double>(game->Core.Construction.MaterialUsed[2]),
              static_cast<double>(level.Stock[2].Value()));
  ASSERT_EQ(problem, "");
  const DesignRun run = RunConstruction(*game);
  std::printf("%s%s\n", run.Trace.c_str(), run.Summary().c_str());
}

// Straight decks of wood across level 1's gap, from (-1.2, 0) to (1.2, 0), with beams of the given lengths
// (in steps of the grid), one construction for each order of them.
std::vector<std::vector<SolutionBeam>> StraightDecks(bool fine, const std::vector<int>& lengths, bool deck) {
  const float step = fine ? 0.2f : 0.4f;
  const int span = fine ? 12 : 6;
  std::vector<std::vector<SolutionBeam>> decks;
  std::vector<int> taken;
  auto extend = [&](auto& self, int at) -> void {
    if (at == span) {
      std::vector<SolutionBeam> beams;
      int from = 0;
      for (const int length : taken) {
        beams.push_back({-1.2f + from * step, 0, -1.2f + (from + length) * step, 0, 0, deck, fine,
                         static_cast<int>(beams.size()) + 1});
        from += length;
      }
      decks.push_back(beams);
      return;
    }
    for (const int length : lengths)
      if (at + length <= span) {
        taken.push_back(length);
        self(self, at + length);
        taken.pop_back();
      }
  };
  extend(extend, 0);
  return decks;
}

// The first level forgives: every straight deck across the gap of beams at least 0.6 long wins, on either
// grid, however a new player divides it; side pairs straight across fail.
TEST_F(LevelFairness, FirstLevelWonByAnyStraightDeckNotBySidePairs) {
  const LevelRecord level = ReadDesign(DesignFile(0, "txt"));
  std::vector<std::vector<SolutionBeam>> decks = StraightDecks(false, {2, 3}, true);
  for (const auto& fine : StraightDecks(true, {3, 4, 5, 6}, true)) decks.push_back(fine);
  for (const auto& beams : decks) {
    std::string what = beams.front().Fine ? "fine grid:" : "coarse grid:";
    for (const SolutionBeam& beam : beams) what += " " + std::to_string(beam.X2 - beam.X1).substr(0, 3);
    const DesignRun run = Play(level, beams);
    EXPECT_GT(run.WinStep, 0) << what << ": " << run.Summary() << "\n" << run.Trace;
  }
  for (const auto& pairs : StraightDecks(false, {2, 3}, false)) {
    const DesignRun run = Play(level, pairs);
    EXPECT_LT(run.WinStep, 0) << pairs.size() << " side pairs win: " << run.Summary();
  }
}

// Every shipped level: the reference wins with margin, in five building orders, with reversed drags, after
// deletions and placements again, built by the mouse or by the core, and after a win and after resets, bit
// for bit the same, and still wins with every push a tenth weaker and stronger; levelNN.naive fails and
// levelNN.alt wins, with the pushes a tenth weaker and stronger too.
class ShippedLevelFairness : public LevelFairness, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedLevelFairness, ReferenceWinsWithMarginInAnyOrderAndAfterAnyHistory) {
  const int index = GetParam();
  const LevelRecord level = ReadDesign(DesignFile(index, "txt"));
  const std::vector<SolutionBeam> reference = ReadConstruction(DesignFile(index, "solution"));

  // Built in the file's order: won with margin to every limit, within budget and stock with some to spare.
  HeadlessGame game = Start(level);
  ASSERT_EQ(BuildConstruction(*game, reference), "");
  const long double cost = game->ConstructionCost();
  EXPECT_GE(level.Budget.Value(), 1.1L * cost);
  EXPECT_LE(level.Budget.Value(), 1.4L * cost);
  for (int m = 0; m < 3; ++m) {
    if (game->Core.Construction.MaterialUsed[m] <= 0) continue;
    EXPECT_GE(level.Stock[m].Value(), 1.1L * game->Core.Construction.MaterialUsed[m]) << "material " << m;
    EXPECT_LE(level.Stock[m].Value(), 1.4L * game->Core.Construction.MaterialUsed[m]) << "material " << m;
  }
  const DesignRun first = RunConstruction(*game);
  ASSERT_GT(first.WinStep, 0) << first.Trace << first.Summary();
  EXPECT_LE(first.PeakLoad, MaxLoad) << first.Summary();
  EXPECT_LE(first.WorstKnock, MaxKnock) << first.Summary();
  EXPECT_LE(first.WorstArrival, MaxArrival) << first.Summary();
  EXPECT_EQ(first.Defects, 0) << first.Summary();

  // The core builds and runs the same construction without a form: the same run, bit for bit.
  EXPECT_EQ(Play(level, reference).Fingerprint, first.Fingerprint) << "the core's run";

  // Played again after the win and "no": the same run, bit for bit.
  ASSERT_TRUE(game->GLForm2->Visible);
  game->GLButton4ButtonClick(game->GLButton4);
  EXPECT_EQ(RunConstruction(*game).Fingerprint, first.Fingerprint) << "after a win";

  // After five runs broken off at different moments and reset: the same again.
  for (int reset = 1; reset <= 5; ++reset) {
    RunConstruction(*game, 15 * reset);
    if (game->Core.Run.Simulating) game->GLButton1ButtonClick(game->GLButton1);
    ASSERT_FALSE(game->Core.Run.Simulating);
  }
  EXPECT_EQ(RunConstruction(*game).Fingerprint, first.Fingerprint) << "after five resets";

  // Built in four other orders: the same run.
  std::mt19937 random(1234 + index);
  for (int order = 1; order <= 4; ++order)
    EXPECT_EQ(Play(level, ShuffledBuildingOrder(reference, level, random)).Fingerprint, first.Fingerprint)
        << "building order " << order;

  // Every beam that can be dragged from its other end dragged so: the same run.
  EXPECT_EQ(Play(level, ReversedDrags(reference, level)).Fingerprint, first.Fingerprint) << "reversed drags";

  // The first and the last beam deleted and placed again (reversed where they can be), so the construction's
  // records, bodies and pieces stand in another order: the same run. This counts for the levels whose beams
  // can be built in one order only.
  {
    HeadlessGame again = Start(level);
    ASSERT_EQ(BuildConstruction(*again, reference), "");
    for (const SolutionBeam& beam : {reference.front(), reference.back()}) {
      ASSERT_EQ(DeleteBeam(*again, beam), "");
      const bool farEndStands = again->FindPoint(beam.X2, beam.Y2) >= 0;
      SolutionBeam placed = beam;
      if (farEndStands) {
        std::swap(placed.X1, placed.X2);
        std::swap(placed.Y1, placed.Y2);
      }
      ASSERT_EQ(BuildConstruction(*again, {placed}), "");
    }
    EXPECT_EQ(RunConstruction(*again).Fingerprint, first.Fingerprint) << "after deleting and placing again";
  }

  // Barrels pushed a tenth harder or softer still make it.
  for (const long double factor : {0.9L, 1.1L}) {
    const DesignRun pushed = Play(WithPushes(level, factor), reference);
    EXPECT_GT(pushed.WinStep, 0) << "pushes times " << static_cast<double>(factor) << ": "
                                 << pushed.Summary();
  }

  // The first thing a new player tries fails; a design of another kind wins.
  const DesignRun naive = Play(level, ReadConstruction(DesignFile(index, "naive")));
  EXPECT_LT(naive.WinStep, 0) << "the naive design wins: " << naive.Summary();
  const std::vector<SolutionBeam> alternative = ReadConstruction(DesignFile(index, "alt"));
  const DesignRun alt = Play(level, alternative);
  EXPECT_GT(alt.WinStep, 0) << "the alternative design fails: " << alt.Summary() << "\n" << alt.Trace;
  EXPECT_EQ(Play(level, ReversedDrags(alternative, level)).Fingerprint, alt.Fingerprint)
      << "the alternative with reversed drags";
  for (const long double factor : {0.9L, 1.1L}) {
    const DesignRun pushed = Play(WithPushes(level, factor), alternative);
    EXPECT_GT(pushed.WinStep, 0) << "the alternative with pushes times " << static_cast<double>(factor)
                                 << ": " << pushed.Summary() << "\n"
                                 << pushed.Trace;
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, ShippedLevelFairness, ::testing::Range(0, LevelCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return LevelNames[info.param].substr(0, LevelNames[info.param].find('.'));
                         });

}  // namespace
