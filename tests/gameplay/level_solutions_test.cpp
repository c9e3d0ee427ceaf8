// Every shipped level can be won, and not for free: its reference solution, built with the mouse through the
// editor within the level's budget and stock, brings every barrel home within a minute of simulated time,
// while with nothing built no barrel gets there.
//
// To work on one level, run it alone and read the barrels' path:
//   DRUMTOPPLE_LEVEL_TRACE=1 dt_tests --gtest_filter='*LevelSolutions*level05'
// The designs and solutions are read from the source tree at run time, so edits need no rebuild;
// DRUMTOPPLE_LEVEL_DIR=<folder> reads them from another folder instead.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "editor/material_spec.h"
#include "level/level_names.h"
#include "level/level_record.h"
#include "level/level_text.h"
#include "platform/forms/application.h"
#include "platform/os/errors.h"
#include "platform/os/key_state.h"
#include "score/form2.h"
#include "sim/stress_pass.h"
#include "sim/stress_rules.h"
#include "support/design_run.h"
#include "support/game_folder.h"
#include "support/solution_builder.h"
#include "text/key_value_lines.h"
#include "text/text_format.h"

namespace {

constexpr double Step = 0.025;
constexpr int MinuteOfSteps = 2400;
constexpr uint16_t KeyS = 83, KeyEnter = 13;

std::string Design(int index, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "level%02d.%s", index + 1, extension);
  // Another folder of designs may stand in, to try variants of a level.
  const char* folder = std::getenv("DRUMTOPPLE_LEVEL_DIR");
  return (folder ? std::string(folder) : std::string(DT_SOURCE_DIR) + "/assets/levels") + "/" + name;
}

LevelRecord DesignOf(int index) {
  const std::string file = Design(index, "txt");
  return level::ParseLevelText(text::ReadWholeFile(file, "Level design"), file);
}

long double Cash(const TForm1& f) {
  return f.Core.Level.CurrentLevel.Budget - f.ConstructionCost();
}
long double StockLeft(const TForm1& f, int i) {
  return f.Core.Level.CurrentLevel.Stock[i] - f.Core.Construction.MaterialUsed[i];
}

double SpeedOf(const TBarrelEntry& barrel) {
  const dReal* v = dBodyGetLinearVel(barrel.Body->Body());
  return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// What a run did, step by step in short: where the barrels went, how fast, what broke.
class RunTrace {
 public:
  void Note(const std::string& line) { out_ << line << "\n"; }

  // After each step: a line every quarter second and at every change of a barrel's state.
  void Record(const TForm1& f, int step) {
    if (last_.size() != f.Core.Run.Barrels.size()) last_.assign(f.Core.Run.Barrels.size(), State{});
    for (size_t i = 0; i < f.Core.Run.Barrels.size(); ++i) {
      const TBarrelEntry& barrel = f.Core.Run.Barrels[i];
      State now{barrel.Intact, barrel.Arrived, SpeedOf(barrel)};
      const double knock = step > 1 ? std::fabs(now.Speed - last_[i].Speed) / Step : 0;
      const bool changed = now.Intact != last_[i].Intact || now.Arrived != last_[i].Arrived;
      // Resting barrels are left out after their first line.
      if ((step % 10 == 0 && (now.Speed > 0.02 || step == 10)) || changed) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "t=%6.3f barrel %zu at (%6.2f, %6.2f) v=%5.2f knock=%6.1f%s%s defects=%d", step * Step,
                      i, barrel.Object->Position.X, barrel.Object->Position.Y, now.Speed, knock,
                      now.Intact ? "" : " BROKEN", now.Arrived ? " ARRIVED" : "", f.Core.Run.DefectCount);
        Note(line);
      }
      last_[i] = now;
    }
    // Each piece's load of this step against the strength the step applies.
    const std::vector<editor::PieceHandle>& pieces = f.Core.Construction.Pieces.InOrder();
    peaks_.resize(pieces.size(), 0);
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
      const double ratio = LoadRatio(f, pieces[i]);
      if (ratio > peaks_[i] && ratio > 0.75) {
        char line[120];
        std::snprintf(line, sizeof line, "t=%6.3f piece %d at %.0f%% of its strength", step * Step, i,
                      100 * ratio);
        Note(line);
      }
      peaks_[i] = std::max(peaks_[i], ratio);
    }
    if (f.Core.Run.DefectCount != defects_) {
      defects_ = f.Core.Run.DefectCount;
      Note("t=" + std::to_string(step * Step) +
           " joint broken; pieces loaded beyond their strength:" + Overloaded(f));
    }
  }

  static double Strength(const editor::Piece& piece) {
    return static_cast<double>(MaterialSpec[piece.Material].Strength) *
           (sim::IsDeckPiece(sim::PieceDepth(piece)) ? 2 : 1);
  }

  // The average force on the piece's holding ends in the last step, as the stress pass measures it.
  static double LoadRatio(const TForm1& f, editor::PieceHandle handle) {
    const editor::Piece& piece = *f.Core.Construction.Pieces.Find(handle);
    if (!piece.IsBeam()) return 0;
    double sum = 0;
    for (int j = 0; j < f.Core.Construction.BeamEndCount; ++j) {
      const TBeamEnd& end = f.Core.Construction.BeamEnds[j];
      const dJointFeedback& feedback = f.Core.Run.JointFeedback[j];
      if (end.Beam == handle && end.Active) sum += std::hypot(feedback.f1[0], feedback.f1[1]);
    }
    return sum / 2 / Strength(piece);
  }

  // The pieces whose highest load so far passed their strength.
  static std::string Overloaded(const TForm1& f) {
    std::string list;
    const std::vector<editor::PieceHandle>& pieces = f.Core.Construction.Pieces.InOrder();
    for (int i = 0; i < static_cast<int>(pieces.size()); ++i) {
      const editor::Piece& piece = *f.Core.Construction.Pieces.Find(pieces[i]);
      if (!piece.IsBeam() || piece.PeakLoad <= Strength(piece)) continue;
      static const char* const kMaterials[] = {"wood", "iron", "steel"};
      char text[120];
      std::snprintf(text, sizeof text, " [%d %s at (%.2f, %.2f) %.0f%%]", i, kMaterials[piece.Material],
                    piece.X, piece.Y, 100 * piece.PeakLoad / Strength(piece));
      list += text;
    }
    return list;
  }

  // Every beam piece's highest load in per cent of its strength, in child order.
  std::string Loads(const TForm1& f) const {
    std::string list = "highest loads (%):";
    const std::vector<editor::PieceHandle>& pieces = f.Core.Construction.Pieces.InOrder();
    for (int i = 0; i < static_cast<int>(pieces.size()) && i < static_cast<int>(peaks_.size()); ++i)
      if (f.Core.Construction.Pieces.Find(pieces[i])->IsBeam())
        list += " " + std::to_string(static_cast<int>(100 * peaks_[i]));
    return list;
  }

  std::string Text() const { return out_.str(); }
  void PrintIfAsked() const {
    if (std::getenv("DRUMTOPPLE_LEVEL_TRACE")) std::printf("%s", Text().c_str());
  }

 private:
  struct State {
    bool Intact = true, Arrived = false;
    double Speed = 0;
  };
  std::vector<State> last_;
  std::vector<double> peaks_;
  int defects_ = 0;
  std::ostringstream out_;
};

class LevelSolutions : public GameFolderFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    os::AsyncKeyState().Clear();
    // The build writes level files only where none exist, so the copied ones may predate the designs.
    for (int i = 0; i < LevelCount; ++i) level::WriteLevelFile(level::LevelPath(i), DesignOf(i));
  }
  void TearDown() override {
    os::AsyncKeyState().Clear();
    GameFolderFixture::TearDown();
  }

  int Index() const { return GetParam(); }

  // Starts the level under test the way the menu does: the levels before it are done, Enter on the start
  // item opens the first one that is not.
  HeadlessGame StartFromMenu() {
    for (int i = 0; i < Index(); ++i) {
      LevelRecord record = level::ReadLevelFile(level::LevelPath(i));
      record.SetDone(true);
      record.SetLocked(false);
      level::WriteLevelFile(level::LevelPath(i), record);
    }
    HeadlessGame game = MakeStartedGame();
    EXPECT_TRUE(game->InMenu);
    uint16_t enter = KeyEnter;
    game->GLFullScreenViewer1KeyDown(enter, {});
    EXPECT_FALSE(game->InMenu);
    EXPECT_EQ(game->Core.Level.LevelIndex, Index());
    EXPECT_EQ(game->Core.Level.LevelFileName, level::LevelPath(Index()));
    return game;
  }

  // Presses S and steps until the level is won or a minute has passed; the steps taken, or -1.
  int Run(HeadlessGame& game, RunTrace& trace) {
    uint16_t s = KeyS;
    game->GLFullScreenViewer1KeyUp(s, {});
    EXPECT_TRUE(game->Core.Run.Simulating);
    double now = 0;
    for (int step = 1; step <= MinuteOfSteps; ++step) {
      now += Step;
      game->GLCadencer1Progress(Step, now);
      if (game->Core.Level.CurrentLevel.IsDone()) {
        trace.Note("won after " + std::to_string(step * Step) + " s; " + trace.Loads(*game));
        return step;
      }
      trace.Record(*game, step);
    }
    trace.Note(trace.Loads(*game));
    return -1;
  }
};

TEST_P(LevelSolutions, ReferenceSolutionWinsWithinBudgetAndStock) {
  const std::string solutionFile = Design(Index(), "solution");
  const std::vector<SolutionBeam> beams =
      level::ParseSolution(text::ReadWholeFile(solutionFile, "Solution"), solutionFile);
  ASSERT_FALSE(beams.empty());

  bool dialogShown = false;
  forms::Application().ScriptedModal = [&](TForm&) {
    dialogShown = true;
    return TModalResult::mrCancel;  // the close box: nothing sent
  };
  HeadlessGame game = StartFromMenu();
  ASSERT_FALSE(HasFailure());
  TForm1& f = *game;

  RunTrace trace;
  for (const SolutionBeam& beam : beams) {
    const std::string where = solutionFile + ":" + std::to_string(beam.Line);
    for (const auto& [x, y] : {std::pair{beam.X1, beam.Y1}, std::pair{beam.X2, beam.Y2}}) {
      const std::string problem = GridPointReachProblem(f, x, y);
      ASSERT_EQ(problem, "") << where;
    }
    const int before = f.Core.Level.userworld->Count();
    BuildBeam(f, beam);
    ASSERT_GT(f.Core.Level.userworld->Count(), before)
        << where
        << ": the beam was not placed (too long or short, overlapping, or over budget or stock: cash left "
        << static_cast<double>(Cash(f)) << ", stock left " << static_cast<double>(StockLeft(f, 0)) << " "
        << static_cast<double>(StockLeft(f, 1)) << " " << static_cast<double>(StockLeft(f, 2)) << ")";
    // The drag went between the grid points the line names: they lie on the grid it chose.
    const editor::Piece& placed = LastBeamPlaced(f);
    ASSERT_NEAR(placed.Start[0], beam.X1, 0.01) << where;
    ASSERT_NEAR(placed.Start[1], beam.Y1, 0.01) << where;
    ASSERT_NEAR(placed.End[0], beam.X2, 0.01) << where;
    ASSERT_NEAR(placed.End[1], beam.Y2, 0.01) << where;
    ASSERT_GE(Cash(f), 0) << where;
    for (int i = 0; i < 3; ++i) ASSERT_GE(StockLeft(f, i), 0) << where << ": material " << i;
  }
  char usage[200];
  std::snprintf(
      usage, sizeof usage, "cash %.1f of %.0f; wood %.1f of %.0f, iron %.1f of %.0f, steel %.1f of %.0f",
      static_cast<double>(f.ConstructionCost()), static_cast<double>(f.Core.Level.CurrentLevel.Budget),
      static_cast<double>(f.Core.Construction.MaterialUsed[0]),
      static_cast<double>(f.Core.Level.CurrentLevel.Stock[0]),
      static_cast<double>(f.Core.Construction.MaterialUsed[1]),
      static_cast<double>(f.Core.Level.CurrentLevel.Stock[1]),
      static_cast<double>(f.Core.Construction.MaterialUsed[2]),
      static_cast<double>(f.Core.Level.CurrentLevel.Stock[2]));
  trace.Note(LevelNames[Index()] + ": " + std::to_string(beams.size()) + " beams, " + usage);

  const int steps = Run(game, trace);
  trace.PrintIfAsked();
  ASSERT_GT(steps, 0) << "not won within a minute\n" << trace.Text();

  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(Index())).IsDone());
  if (Index() < LevelCount - 1) {
    EXPECT_FALSE(f.Core.Run.Simulating);
    EXPECT_TRUE(f.GLForm2->Visible);
    EXPECT_EQ(f.GLLabel11->Caption, text::Format(f.Text("LEVELDONE1"), {f.LevelTimeText}));
    EXPECT_EQ(f.GLLabel12->Caption, f.Text("LEVELDONE2"));
    EXPECT_FALSE(level::ReadLevelFile(level::LevelPath(Index() + 1)).IsLocked());
    EXPECT_FALSE(dialogShown);
  } else {
    // The last level ends the game with the high-score dialog.
    EXPECT_TRUE(dialogShown);
    EXPECT_TRUE(f.CloseRequested());
  }
}

TEST_P(LevelSolutions, NothingBuiltIsNotWon) {
  forms::Application().ScriptedModal = [](TForm&) {
    ADD_FAILURE() << "the game was completed with nothing built";
    return TModalResult::mrCancel;
  };
  HeadlessGame game = StartFromMenu();
  ASSERT_FALSE(HasFailure());
  RunTrace trace;
  const int steps = Run(game, trace);
  trace.PrintIfAsked();
  EXPECT_EQ(steps, -1) << trace.Text();
  EXPECT_FALSE(level::ReadLevelFile(level::LevelPath(Index())).IsDone());
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelSolutions, ::testing::Range(0, LevelCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return LevelNames[info.param].substr(0, LevelNames[info.param].find('.'));
                         });

// The set as it ships: the first level open, the rest locked, no results, each with its own pictures, and
// every barrel and goal inside its box.
TEST(ShippedLevelSet, OpensWithTheFirstLevelAndNoResults) {
  for (int i = 0; i < LevelCount; ++i) {
    SCOPED_TRACE(LevelNames[i]);
    const LevelRecord level = DesignOf(i);
    EXPECT_EQ(level.IsLocked(), i > 0);
    EXPECT_FALSE(level.IsDone());
    EXPECT_EQ(static_cast<double>(level.Time), 0);

    char picture[32];
    std::snprintf(picture, sizeof picture, "data\\back%02d.bmp", i + 1);
    EXPECT_EQ(level.BackgroundPicture.Str(), picture);
    std::snprintf(picture, sizeof picture, "data\\wall%02d.bmp", i + 1);
    EXPECT_EQ(level.WallPicture.Str(), picture);

    const double halfWidth = static_cast<double>(level.Width) / 2,
                 halfHeight = static_cast<double>(level.Height) / 2;
    const double inner = static_cast<double>(level.WallThickness) / 2;
    ASSERT_GT(level.BarrelsUsed(), 0);
    for (int b = 0; b < level.BarrelsUsed(); ++b) {
      const double x = static_cast<double>(level.Barrels[b].X), y = static_cast<double>(level.Barrels[b].Y);
      EXPECT_LT(std::fabs(x), halfWidth - inner - 0.2);
      EXPECT_LT(std::fabs(y), halfHeight - inner - 0.2);
      // Every barrel starts lying on a level board: one that falls even a little at the start is broken.
      bool resting = false;
      for (int i = 0; i < level.BoardsUsed(); ++i) {
        const BoardSpec& board = level.Boards[i];
        const double top = static_cast<double>(board.Y) + 0.025,
                     halfLength = static_cast<double>(board.Length) / 2;
        resting |= static_cast<double>(board.Angle) == 90 && std::fabs(y - 0.2 - top) < 0.005 &&
                   std::fabs(x - static_cast<double>(board.X)) < halfLength;
      }
      EXPECT_TRUE(resting) << "barrel " << b << " does not lie on a level board";
    }
    EXPECT_LT(std::fabs(static_cast<double>(level.AimX)), halfWidth - inner);
    EXPECT_LT(std::fabs(static_cast<double>(level.AimY)), halfHeight - inner);
    // Anchors stand on the coarse grid, where the player can start a beam without the fine grid.
    for (int a = 0; a < level.AnchorsUsed(); ++a) {
      for (const long double c :
           {static_cast<long double>(level.Anchors[a].X), static_cast<long double>(level.Anchors[a].Y)}) {
        EXPECT_NEAR(static_cast<double>(c / 0.4L), std::round(static_cast<double>(c / 0.4L)), 1e-6)
            << "anchor " << a;
      }
    }
  }
}

TEST(SolutionText, ReadsBeamsAndRejectsDamagedLines) {
  const auto beams = level::ParseSolution(
      "# two beams\n\nbeam -1.2 0 0 0.4 wood deck\n  beam 0 0.4 0.2 0.6 steel pair fine  # a fine one\n");
  ASSERT_EQ(beams.size(), 2u);
  EXPECT_FLOAT_EQ(beams[0].X1, -1.2f);
  EXPECT_FLOAT_EQ(beams[0].Y2, 0.4f);
  EXPECT_EQ(beams[0].Material, 0);
  EXPECT_TRUE(beams[0].Deck);
  EXPECT_FALSE(beams[0].Fine);
  EXPECT_EQ(beams[0].Line, 3);
  EXPECT_EQ(beams[1].Material, 2);
  EXPECT_FALSE(beams[1].Deck);
  EXPECT_TRUE(beams[1].Fine);
  EXPECT_FLOAT_EQ(beams[1].X2, 0.2f);

  const struct {
    const char* text;
    const char* message;
  } bad[] = {
      {"beam 0 0 1 1 wood", "s:1: \"beam\" takes"},
      {"\nbeam 0 0 x 1 wood deck", "s:2: \"x\" is not a number"},
      {"beam 0 0 1 1 gold deck", "s:1: \"gold\" is not a material"},
      {"beam 0 0 1 1 iron side", "s:1: \"side\" is neither deck nor pair"},
      {"beam 0 0 1 1 iron deck coarse", "s:1: \"coarse\" is not \"fine\""},
      {"girder 0 0 1 1 iron deck", "s:1: unknown keyword \"girder\""},
  };
  for (const auto& row : bad) {
    try {
      level::ParseSolution(row.text, "s");
      ADD_FAILURE() << row.text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(row.message, 0), 0u) << e.what();
    }
  }
}

}  // namespace
