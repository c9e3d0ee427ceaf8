// The load on the beam pieces: breaking overloaded joints, counting defects, and the load colours.
#include <gtest/gtest.h>

#include "sim/level_run.h"
#include "sim/stress_pass.h"
#include "sim_fixture.h"

namespace {

// One stress pass of a running step, and what the level scene shows of it (the defects line, the colours).
void StressPass(HeadlessGame& game) {
  const int before = game->Core.Run.DefectCount;
  sim::RunStressPass(game->Core.Construction, game->Core.Run);
  sim::StepEvents events;
  events.Stepped = true;
  events.JointsBroken = game->Core.Run.DefectCount - before;
  game->ShowStep(events, 0);
}

class SimStress : public SimFixture {
 protected:
  // The force the joint of a record applied to its piece in the last step, as ODE would leave it.
  static void Load(HeadlessGame& game, int record, double force) {
    dJointFeedback& feedback = game->Core.Run.JointFeedback[record];
    feedback.f1[0] = force * 0.6;
    feedback.f1[1] = -force * 0.8;
    feedback.f1[2] = 1000;  // depth plays no part
  }
  static TColor Colour(HeadlessGame& game, int record) {
    return Piece(game, record)->Material.FrontProperties.Diffuse;
  }
};

TEST_F(SimStress, OverloadedBeamBreaksOneJointPerStep) {
  HeadlessGame game = MakeStartedGame();
  // A heavy world: a wood deck beam between two anchors carries far more than its strength.
  Play(game, 0, Level("aim 5 -5.4\ngravity -1000\nanchor -2 0\nanchor -0.8 0\n"));
  DragBeam(game, -2, 0, -0.8f, 0);
  ASSERT_EQ(game->Core.Construction.BeamEndCount, 2);

  game->GLButton1ButtonClick(game->GLButton1);
  Step(game);
  EXPECT_EQ(game->Core.Run.DefectCount, 1);
  EXPECT_EQ(game->GLLabel7->Caption, game->Text("DEFECTS") + ": 1");
  EXPECT_NE(game->Core.Construction.BeamEnds[0].Active, game->Core.Construction.BeamEnds[1].Active);
  const int broken = game->Core.Construction.BeamEnds[0].Active ? 1 : 0;
  EXPECT_EQ(dJointGetFeedback(game->Core.Construction.BeamEnds[broken].JointHandle), nullptr);
  EXPECT_EQ(dJointGetBody(game->Core.Construction.BeamEnds[broken].JointHandle, 0),
            nullptr);  // holds nothing any more
  Step(game);
  EXPECT_EQ(game->Core.Run.DefectCount, 2);
  EXPECT_EQ(game->GLLabel7->Caption, game->Text("DEFECTS") + ": 2");
  Step(game, 10);
  EXPECT_EQ(game->Core.Run.DefectCount, 2);
  EXPECT_LT(Piece(game, 0)->Position.Y, -1);  // fell

  // Reset and start again: every joint holds again, and the count starts from zero.
  game->GLButton1ButtonClick(game->GLButton1);
  EXPECT_EQ(game->GLLabel7->Caption, game->Text("DEFECTS") + ": 0");
  game->GLButton1ButtonClick(game->GLButton1);
  EXPECT_EQ(game->Core.Run.DefectCount, 0);
  EXPECT_TRUE(game->Core.Construction.BeamEnds[0].Active);
  EXPECT_TRUE(game->Core.Construction.BeamEnds[1].Active);
  EXPECT_EQ(game->Core.Level.GLODEJointList1.Joints.size(), 2u);
}

TEST_F(SimStress, LoadDecidesBreaksAndColours) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\nanchor -2 0\nanchor -0.8 0\nanchor -2 -2\nanchor -0.8 -2\n"));
  DragBeam(game, -2, 0, -0.8f, 0, 0, true);     // wood deck: records 0, 1; strength doubled to 30
  DragBeam(game, -2, -2, -0.8f, -2, 0, false);  // wood side pair: front 2, 3 and back 4, 5; strength 15
  ASSERT_EQ(game->Core.Construction.BeamEndCount, 6);
  ASSERT_EQ(Record(game, 0).Layout, editor::PieceLayout::Deck);
  ASSERT_EQ(Record(game, 2).Layout, editor::PieceLayout::PairFront);
  game->GLButton1ButtonClick(game->GLButton1);
  // Loaded welds let pieces wobble a little in depth; a deck beam stays a deck beam.
  for (const auto& [record, z] : {std::pair{0, 0.004}, std::pair{2, 0.396}}) {
    const dBodyID body = Record(game, record).Body->Body();
    const dReal* at = dBodyGetPosition(body);
    dBodySetPosition(body, at[0], at[1], z);
  }

  // A side piece with both joints at 30: the average 30 is over 15, and on a tie the second joint goes.
  Load(game, 2, 30);
  Load(game, 3, 30);
  // The deck beam at exactly twice the wood strength holds.
  Load(game, 0, 30);
  Load(game, 1, 30);
  StressPass(game);
  EXPECT_TRUE(game->Core.Construction.BeamEnds[2].Active);
  EXPECT_FALSE(game->Core.Construction.BeamEnds[3].Active);
  EXPECT_TRUE(game->Core.Construction.BeamEnds[0].Active);
  EXPECT_TRUE(game->Core.Construction.BeamEnds[1].Active);
  EXPECT_EQ(game->Core.Run.DefectCount, 1);
  EXPECT_EQ(game->GLLabel7->Caption, game->Text("DEFECTS") + ": 1");
  EXPECT_EQ(Colour(game, 0), (TColor{1, 0, 0, 1}));  // at its limit: red
  EXPECT_FLOAT_EQ(Record(game, 2).PeakLoad, 30);

  // Now one record is left on that piece: its average is half its force.
  Load(game, 2, 29);
  StressPass(game);
  EXPECT_TRUE(game->Core.Construction.BeamEnds[2].Active);
  Load(game, 2, 31);
  StressPass(game);
  EXPECT_FALSE(game->Core.Construction.BeamEnds[2].Active);
  EXPECT_EQ(game->Core.Run.DefectCount, 2);

  // Just over the deck limit, the larger force's joint goes.
  Load(game, 0, 30.5);
  Load(game, 1, 29.6);
  StressPass(game);
  EXPECT_FALSE(game->Core.Construction.BeamEnds[0].Active);
  EXPECT_TRUE(game->Core.Construction.BeamEnds[1].Active);
  EXPECT_EQ(game->Core.Run.DefectCount, 3);
  EXPECT_EQ(game->GLLabel7->Caption, game->Text("DEFECTS") + ": 3");
}

TEST_F(SimStress, ColourFollowsTheHighestLoad) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\nanchor -2 -2\nanchor -0.8 -2\n"));
  DragBeam(game, -2, -2, -0.8f, -2, 1, false);  // iron side pair: strength 40
  game->GLButton1ButtonClick(game->GLButton1);

  const struct {
    double load;
    TColor colour;
  } rising[] = {{0, {0, 1, 0, 1}},
                {10, {0.5f, 1, 0, 1}},
                {20, {1, 1, 0, 1}},
                {30, {1, 0.25f, 0, 1}},
                {40, {1, 0, 0, 1}}};
  for (const auto& row : rising) {
    Load(game, 0, row.load);
    Load(game, 1, row.load);
    StressPass(game);
    EXPECT_EQ(Colour(game, 0), row.colour) << row.load;
    EXPECT_EQ(game->Core.Run.DefectCount, 0) << row.load;
  }
  // Back down to 75 %: the colour stays with the highest load seen.
  Load(game, 0, 30);
  Load(game, 1, 30);
  StressPass(game);
  EXPECT_EQ(Colour(game, 0), (TColor{1, 0, 0, 1}));
  EXPECT_FLOAT_EQ(Record(game, 0).PeakLoad, 40);

  // The load view shows the own colour; without it the pieces show their library material.
  EXPECT_EQ(Piece(game, 0)->Material.MaterialLibrary, nullptr);
  game->GLCheckBox7->SetChecked(false);
  StressPass(game);
  EXPECT_EQ(Piece(game, 0)->Material.MaterialLibrary, &game->GLMaterialLibrary1);
  EXPECT_EQ(Piece(game, 0)->Material.LibMaterialName, "mat2");
  game->GLCheckBox7->SetChecked(true);
  StressPass(game);
  EXPECT_EQ(Piece(game, 0)->Material.MaterialLibrary, nullptr);

  // A new run starts from no load.
  game->GLButton1ButtonClick(game->GLButton1);
  game->GLButton1ButtonClick(game->GLButton1);
  EXPECT_EQ(Record(game, 0).PeakLoad, 0);
  EXPECT_EQ(Colour(game, 0), (TColor{0, 1, 0, 1}));
}

}  // namespace
