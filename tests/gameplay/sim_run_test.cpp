// Starting a run and resetting it: welding, switching bodies on, putting everything back exactly, and playing
// the same construction the same way every time.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>

#include "level/progress.h"
#include "platform/os/errors.h"
#include "sim_fixture.h"

namespace {

// One button handler serves both ways: a click while building starts the run, the next click
// resets it. Tests that click more than once depend on that alternation, so an added or dropped
// click turns later starts into resets.
class SimRun : public SimFixture {
 protected:
  // A barrel on a ledge pushed towards a three-beam wood deck between two anchors; an iron side pair hangs
  // off the far anchor, and a two-beam wood cantilever sticks out from a third anchor low in the box.
  static LevelRecord Bridge() {
    return Level("aim 5 -5.4\nanchor -3.2 0\nanchor 0.4 0\nanchor 2 -2\n" + Board(-7.6, 0, -3.6, 0) +
                 BarrelOnBoard(-7.6, 0, -3.6, 0, 1.2, 60));
  }
  static void BuildBridge(HeadlessGame& game) {
    // A drag has to begin at an anchor or where an earlier beam ended, so the order within a chain
    // matters. The deck is three spans of 1.2, from -3.2 to 0.4, which lands it exactly on the
    // second anchor.
    DragBeam(game, -3.2f, 0, -2.0f, 0);
    DragBeam(game, -2.0f, 0, -0.8f, 0);
    DragBeam(game, -0.8f, 0, 0.4f, 0);
    // Material 1 is iron, and false asks for a side pair instead of a deck beam, so this single
    // drag makes two pieces with four ends.
    DragBeam(game, 0.4f, 0, 1.6f, -0.8f, 1, false);
    DragBeam(game, 2.0f, -2.0f, 3.2f, -2.0f);
    DragBeam(game, 3.2f, -2.0f, 4.4f, -2.0f);
  }

  // Equality here is exact, with no tolerance on the loads: two runs match only if they agree in
  // each value and in the length and order of the lists.
  struct Outcome {
    std::vector<BodyBits> Bodies;
    int Defects;
    std::vector<bool> Active;
    std::vector<float> PeakLoads;
    bool operator==(const Outcome&) const = default;
  };
  // Values are taken in list order, which follows the building order. Two outcomes are therefore
  // comparable only if the beams were dragged in the same sequence;
  // BuildingOrderLeavesNoTraceInARun needs keyed maps for this reason.
  static Outcome OutcomeOf(const TForm1& form) {
    Outcome o{WorldBits(form), form.Core.Run.DefectCount, {}, {}};
    for (int i = 0; i < form.Core.Construction.BeamEndCount; ++i)
      o.Active.push_back(form.Core.Construction.BeamEnds[i].Active);
    for (const editor::PieceHandle piece : form.Core.Construction.Pieces.InOrder())
      o.PeakLoads.push_back(form.Core.Construction.Pieces.Find(piece)->PeakLoad);
    return o;
  }
};

TEST_F(SimRun, StartWeldsEveryEndAndSwitchesEveryBodyOn) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Bridge());
  BuildBridge(game);
  // Each piece has two ends: 3 deck beams give 6, the side pair's two pieces 4, and the
  // cantilever's 2 beams 4, which makes 14.
  ASSERT_EQ(game->Core.Construction.BeamEndCount, 14);  // three deck beams, a side pair, two deck beams
  // Switched off first, so that finding it checked after the start proves the start turned it on.
  game->GLCheckBox7->SetChecked(false);
  // Building time runs on during these steps, so the time in the level file can match the one in
  // memory below only if the start saved the level.
  Step(game, 8);
  game->GLButton1ButtonClick(game->GLButton1);

  EXPECT_TRUE(game->Core.Run.Simulating);
  EXPECT_EQ(game->GLButton1->Caption, game->Text("RESET"));
  EXPECT_FALSE(game->pointhlg->Visible);
  EXPECT_TRUE(game->GLCheckBox7->Checked());  // the load view comes on at every start
  EXPECT_TRUE(level::ReadLevelFile(level::LevelPath(0)).Time.SameBytes(game->Core.Level.CurrentLevel.Time));
  EXPECT_EQ(game->Core.Run.DefectCount, 0);

  // Must stop here on a mismatch, since the loop below takes one joint for each beam end for
  // granted.
  ASSERT_EQ(static_cast<int>(game->Core.Level.GLODEJointList1.Joints.size()),
            game->Core.Construction.BeamEndCount);
  for (int i = 0; i < game->Core.Construction.BeamEndCount; ++i) {
    const TBeamEnd& end = game->Core.Construction.BeamEnds[i];
    EXPECT_TRUE(end.Active) << i;
    ASSERT_NE(end.Joint, nullptr) << i;
    EXPECT_EQ(end.JointHandle, end.Joint->JointID()) << i;
    // Beam end i reports into feedback block i. The stress pass relies on this shared index to
    // find the forces for a record.
    EXPECT_EQ(dJointGetFeedback(end.JointHandle), &game->Core.Run.JointFeedback[i]) << i;
    // Green is the colour of no load; no step has run since the click.
    EXPECT_EQ(Piece(game, i)->Material.FrontProperties.Diffuse, (TColor{0, 1, 0, 1})) << i;
    // Held to the connector's body, or to the world at an anchor.
    const editor::Piece* connector = game->Core.Construction.Pieces.Find(end.Other);
    const TGLODEDynamic* other = connector ? connector->Body : nullptr;
    // ODE returns a null body for the side of a joint that is attached to the world, which is what
    // an end on an anchor must show.
    EXPECT_EQ(dJointGetBody(end.JointHandle, 1), other ? other->Body() : nullptr) << i;
  }
  for (const TGLODEDynamic* body : game->Core.Construction.ConstructionBodies)
    EXPECT_TRUE(dBodyIsEnabled(body->Body()));
  EXPECT_TRUE(dBodyIsEnabled(game->Core.Run.Barrels[0].Body->Body()));
  ASSERT_EQ(game->Core.Run.SavedBodies.size(), game->Core.Construction.ConstructionBodies.size());
  // No step has followed the click, so the saved positions must still equal the live ones. Only
  // three values are compared because the fourth element of an ODE vector is padding.
  for (size_t k = 0; k < game->Core.Run.SavedBodies.size(); ++k)
    EXPECT_EQ(0, std::memcmp(game->Core.Run.SavedBodies[k].Position,
                             dBodyGetPosition(game->Core.Construction.ConstructionBodies[k]->Body()),
                             3 * sizeof(dReal)));
}

TEST_F(SimRun, ResetPutsEveryBodyBackExactly) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Bridge());
  BuildBridge(game);
  std::vector<TGLCoordinates> placed;
  for (int i = 0; i < game->Core.Level.userworld->Count(); ++i)
    placed.push_back(game->Core.Level.userworld->Children(i)->Position);
  const TGLCoordinates barrelPlaced = game->Core.Run.Barrels[0].Object->Position;

  game->GLButton1ButtonClick(game->GLButton1);
  // Taken after the click, so the bodies are already switched on in this snapshot; the comparison
  // after the reset has to allow for that.
  const std::vector<BodyBits> atStart = WorldBits(*game);
  Step(game, 120);
  // Without proof that the run changed something, a reset that did nothing would pass the checks
  // below.
  ASSERT_NE(WorldBits(*game), atStart);
  ASSERT_GT(std::abs(game->Core.Run.Barrels[0].Object->Position.X - barrelPlaced.X), 1)
      << "the barrel should have rolled";
  game->GLCheckBox7->SetChecked(false);
  Step(game);

  game->GLButton1ButtonClick(game->GLButton1);
  EXPECT_FALSE(game->Core.Run.Simulating);
  EXPECT_EQ(game->GLButton1->Caption, game->Text("SIMULATE"));
  EXPECT_TRUE(game->pointhlg->Visible);
  EXPECT_EQ(game->GLLabel7->Caption, game->Text("DEFECTS") + ": 0");
  EXPECT_TRUE(game->GLCadencer1.Enabled());
  EXPECT_TRUE(game->Core.Level.GLODEJointList1.Joints.empty());

  // Same engine state as when the run began, bit for bit; now switched off.
  std::vector<BodyBits> expected = atStart;
  // The last byte of a body's bits tells whether it is enabled. It was set in the snapshot and
  // must be clear after a reset, while all the bytes before it stay as they were.
  for (BodyBits& bits : expected) bits.Bytes.back() = 0;
  EXPECT_EQ(WorldBits(*game), expected);
  // The scene objects hold their own positions beside the engine's bodies, so both are checked.
  // Pairing by index also requires the reset to keep the children in order.
  for (int i = 0; i < game->Core.Level.userworld->Count(); ++i) {
    const TGLBaseSceneObject* piece = game->Core.Level.userworld->Children(i);
    EXPECT_EQ(piece->Position, placed[i]) << i;
  }
  const TBarrelEntry& barrel = game->Core.Run.Barrels[0];
  EXPECT_EQ(barrel.Object->Position, barrelPlaced);
  EXPECT_EQ(barrel.Object->Material.LibMaterialName, "barrel");
  // What the run noted about the barrel goes back as well, so that one run's ending cannot carry
  // over into the next.
  EXPECT_TRUE(barrel.Intact);
  EXPECT_FALSE(barrel.Arrived);
  EXPECT_EQ(barrel.LastSpeed, -1);
  EXPECT_TRUE(barrel.Object->Visible);
  for (int i = 0; i < game->Core.Construction.BeamEndCount; ++i) {
    const TBeamEnd& end = game->Core.Construction.BeamEnds[i];
    // The beam ends themselves outlast the reset; just their joints go, and the next start makes
    // new ones.
    EXPECT_FALSE(end.Active) << i;
    EXPECT_EQ(end.Joint, nullptr) << i;
    EXPECT_EQ(Piece(game, i)->Material.MaterialLibrary, &game->GLMaterialLibrary1) << i;
    EXPECT_EQ(Piece(game, i)->Material.FrontProperties.Diffuse, (TColor{0, 1, 0, 1})) << i;
  }

  // Nothing moves while building.
  Step(game, 5);
  // The bodies are switched off, so stepping the game must leave even their last bits alone.
  EXPECT_EQ(WorldBits(*game), expected);
}

TEST_F(SimRun, SameConstructionPlaysOutTheSameEveryRun) {
  constexpr int Steps = 160;
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Bridge());
  BuildBridge(game);

  game->GLButton1ButtonClick(game->GLButton1);
  Step(game, Steps);
  // Has to be read before the reset, which puts the bodies back where they started.
  const Outcome first = OutcomeOf(*game);
  game->GLButton1ButtonClick(game->GLButton1);

  // The first run is the reference, so counting starts at 2. The third run follows two resets and
  // would show a difference that builds up from one reset to the next.
  for (int run = 2; run <= 3; ++run) {
    game->GLButton1ButtonClick(game->GLButton1);
    Step(game, Steps);
    EXPECT_TRUE(OutcomeOf(*game) == first) << "run " << run;
    game->GLButton1ButtonClick(game->GLButton1);
  }

  // The same building steps in a fresh game give the same run.
  HeadlessGame other = MakeStartedGame();
  Play(other, 0, Bridge());
  BuildBridge(other);
  other->GLButton1ButtonClick(other->GLButton1);
  Step(other, Steps);
  EXPECT_TRUE(OutcomeOf(*other) == first) << "fresh game";
}

// The order of the drags, and beams placed and deleted on the way, leave no trace: the same construction
// plays out bit for bit the same.
TEST_F(SimRun, BuildingOrderLeavesNoTraceInARun) {
  constexpr int Steps = 160;
  // Each body's bits and each piece's highest load, keyed by where the piece stood at the start and what it
  // is, since the lists themselves follow the building order.
  using Key = std::tuple<float, float, float, int, float>;
  // The maps sort by key, so the order in which the pieces were built drops out of the comparison.
  struct Result {
    std::map<Key, BodyBits> Bodies;
    std::map<Key, float> Loads;
    std::vector<BodyBits> Barrels;
    int Defects;
    bool operator==(const Result&) const = default;
  };
  auto resultOf = [](const TForm1& form) {
    Result r;
    const editor::PieceTable& pieces = form.Core.Construction.Pieces;
    for (size_t k = 0; k < form.Core.Construction.ConstructionBodies.size(); ++k) {
      const TGLODEDynamic* body = form.Core.Construction.ConstructionBodies[k];
      const editor::Piece* piece = nullptr;
      // Bodies carry no link back to their piece here, so the piece is found by comparing body
      // pointers. Each construction body must belong to a piece, as the result is used directly
      // below.
      for (const editor::PieceHandle handle : pieces.InOrder())
        if (pieces.Find(handle)->Body == body) piece = pieces.Find(handle);
      // The saved start position is used because the live one has moved by now. Keys match
      // exactly, so the same piece must start at the same coordinates whatever the building order;
      // two pieces with equal keys would overwrite each other.
      const dReal* at = form.Core.Run.SavedBodies[k].Position;
      const Key key{static_cast<float>(at[0]), static_cast<float>(at[1]), static_cast<float>(at[2]),
                    piece->Material, piece->Roll};
      r.Bodies[key] = BitsOf(body->Body());
      r.Loads[key] = piece->PeakLoad;
    }
    // Barrels come from the level and not from the drags, so their order is fixed and a plain list
    // is enough.
    for (const TBarrelEntry& barrel : form.Core.Run.Barrels) r.Barrels.push_back(BitsOf(barrel.Body->Body()));
    r.Defects = form.Core.Run.DefectCount;
    return r;
  };
  // Each call plays a fresh game, so nothing but the given building steps can differ between
  // results.
  auto play = [&](const std::function<void(HeadlessGame&)>& build) {
    HeadlessGame game = MakeStartedGame();
    Play(game, 0, Bridge());
    build(game);
    EXPECT_EQ(game->Core.Construction.BeamEndCount, 14);
    game->GLButton1ButtonClick(game->GLButton1);
    Step(game, Steps);
    return resultOf(*game);
  };

  const Result first = play(BuildBridge);
  // Two empty results would compare equal, so the reference must hold something.
  EXPECT_GT(first.Defects + first.Bodies.size(), 0u);
  // The three groups are built in reverse, but within a chain each drag still starts where the one
  // before it ended.
  const Result cantileverFirst = play([](HeadlessGame& game) {
    DragBeam(game, 2.0f, -2.0f, 3.2f, -2.0f);
    DragBeam(game, 3.2f, -2.0f, 4.4f, -2.0f);
    DragBeam(game, 0.4f, 0, 1.6f, -0.8f, 1, false);
    DragBeam(game, -3.2f, 0, -2.0f, 0);
    DragBeam(game, -2.0f, 0, -0.8f, 0);
    DragBeam(game, -0.8f, 0, 0.4f, 0);
  });
  EXPECT_TRUE(cantileverFirst == first);
  const Result withDetours = play([](HeadlessGame& game) {
    DragBeam(game, -3.2f, 0, -2.0f, 0);
    DragBeam(game, 2.0f, -2.0f, 0.8f, -2.0f, 2);  // placed, and deleted again below
    DragBeam(game, 0.4f, 0, 1.6f, -0.8f, 1, false);
    DragBeam(game, 2.0f, -2.0f, 3.2f, -2.0f);
    DragBeam(game, -2.0f, 0, -0.8f, 0);
    DragBeam(game, 3.2f, -2.0f, 4.4f, -2.0f);
    DragBeam(game, -0.8f, 0, 0.4f, 0);
    // The usual 14 ends plus 2 for the extra beam. A failure here leaves only this lambda, and the
    // count of 14 in play then fails too.
    ASSERT_EQ(game->Core.Construction.BeamEndCount, 16);
    // The middle of the extra beam, which runs from x 2.0 to 0.8: (2.0 + 0.8) / 2 = 1.4.
    const glm::vec2 p = scene::ScreenPoint(*game->GLCamera1, game->GLFullScreenViewer1.Width,
                                           game->GLFullScreenViewer1.Height, {1.4f, -2.0f, 0.0f});
    const int px = static_cast<int>(std::lround(p.x)), py = static_cast<int>(std::lround(p.y));
    TShiftState right;
    right.Right = true;
    game->LevelDrawn = true;  // a right press deletes what the player sees highlighted
    game->GLFullScreenViewer1MouseDown(TMouseButton::mbRight, right, px, py);
    game->GLFullScreenViewer1MouseUp(TMouseButton::mbRight, TShiftState{}, px, py);
  });
  EXPECT_TRUE(withDetours == first);
}

TEST_F(SimRun, BeamEndOnAnAnchorHoldsInSpace) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\nanchor -2 0\n"));
  DragBeam(game, -2, 0, -0.8f, 0, 2);  // one steel deck beam, its far end on a new connector
  ASSERT_EQ(game->Core.Construction.BeamEndCount, 2);
  // An end without a valid connector handle is held by the anchor itself.
  ASSERT_FALSE(game->Core.Construction.BeamEnds[0].Other.Valid());
  const TGLBaseSceneObject* beam = Piece(game, 0);
  // Reads the beam's current position and rotation at each call, so it can be asked again after
  // each step.
  auto anchorEnd = [beam] {
    // The end of the piece's length axis nearest the anchor.
    const glm::vec3 axis =
        beam->Rotation()[1] * (static_cast<const TGLCube*>(beam)->CubeHeight / 2 + 0.1414f);
    const glm::vec3 centre{beam->Position.X, beam->Position.Y, beam->Position.Z};
    const glm::vec3 a = centre + axis, b = centre - axis;
    // Which way the length axis points is not assumed: both ends are worked out and the one nearer
    // the anchor at (-2, 0) is taken.
    return glm::length(a - glm::vec3{-2, 0, 0}) < glm::length(b - glm::vec3{-2, 0, 0}) ? a : b;
  };

  game->GLButton1ButtonClick(game->GLButton1);
  for (int i = 0; i < 120; ++i) {
    Step(game);
    // Checked after each step, not just at the end, so a brief slip shows too. The 0.03 leaves
    // room for the small give of a solved joint.
    ASSERT_LT(glm::length(anchorEnd() - glm::vec3{-2, 0, 0}), 0.03f) << "step " << i;
  }
  EXPECT_TRUE(game->Core.Construction.BeamEnds[0].Active);
  EXPECT_TRUE(game->Core.Construction.BeamEnds[1].Active);
  EXPECT_EQ(game->Core.Run.DefectCount, 0);
}

TEST_F(SimRun, WithNothingBuiltOnlyTheBarrelsMove) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\nanchor -2 0\nbarrel -4 2 20 0\n"));
  game->GLButton1ButtonClick(game->GLButton1);
  EXPECT_TRUE(game->Core.Level.GLODEJointList1.Joints.empty());
  // Saved bodies cover the construction only; the level's barrel is not among them.
  EXPECT_TRUE(game->Core.Run.SavedBodies.empty());
  Step(game, 4);
  const TGLCoordinates at = game->Core.Run.Barrels[0].Object->Position;
  EXPECT_LT(at.Y, 2);   // falling
  EXPECT_GT(at.X, -4);  // and pushed to the right
}

TEST_F(SimRun, ButtonDoesNothingWhileABeamIsDragged) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\nanchor -2 0\n"));
  const std::string before = ReadFile("levels/level01.lvl");
  const auto [x, y] = Pixel(game, -2, 0);
  TShiftState left;
  left.Left = true;
  game->GLFullScreenViewer1MouseMove(TShiftState{}, x, y);
  game->GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, left, x, y);
  // Shows that the press really began a drag; otherwise the click below would test an ordinary
  // start. The button is not released, so the drag is still open then.
  ASSERT_NE(game->Core.Construction.DraggedBeam, nullptr);
  // Lets building time pass, so that a save by the click would change the file compared at the
  // end.
  Step(game, 4);

  game->GLButton1ButtonClick(game->GLButton1);
  EXPECT_FALSE(game->Core.Run.Simulating);
  EXPECT_EQ(game->GLButton1->Caption, game->Text("SIMULATE"));
  EXPECT_EQ(ReadFile("levels/level01.lvl"), before);
}

TEST_F(SimRun, StartThatCannotSaveTheLevelStartsNothing) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\nanchor -2 0\nbarrel -4 2 20 0\n"));
  DragBeam(game, -2, 0, -0.8f, 0);
  std::filesystem::permissions(Folder() / "levels/level01.lvl", std::filesystem::perms::all,
                               std::filesystem::perm_options::remove);
  // The save has to come before any welding or switching on. Its error leaves the handler, and the
  // checks below find the game still in its building state.
  EXPECT_THROW(game->GLButton1ButtonClick(game->GLButton1), EInOutError);
  EXPECT_FALSE(game->Core.Run.Simulating);
  EXPECT_EQ(game->GLButton1->Caption, game->Text("SIMULATE"));
  EXPECT_TRUE(game->Core.Level.GLODEJointList1.Joints.empty());
  EXPECT_FALSE(dBodyIsEnabled(game->Core.Run.Barrels[0].Body->Body()));
  EXPECT_FALSE(game->Core.Construction.BeamEnds[0].Active);
}

TEST_F(SimRun, JointLoadsArriveWhereverTheBeamEndsMove) {
  HeadlessGame game = MakeStartedGame();
  Play(game, 0, Level("aim 5 -5.4\nanchor -2 0\n"));
  DragBeam(game, -2, 0, -0.8f, 0);
  game->GLButton1ButtonClick(game->GLButton1);
  Step(game);
  // The records may move (the array grows); the joints write into the run's own blocks, never into them, so
  // nothing writes into freed memory (which the sanitizer build would report) and the loads still arrive.
  game->Core.Construction.BeamEnds.reserve(game->Core.Construction.BeamEnds.capacity() + 64);
  // These steps run after the records' storage was made to grow, so the loads read below were
  // written with the records in their new place.
  Step(game, 3);
  for (int i = 0; i < game->Core.Construction.BeamEndCount; ++i) {
    const TBeamEnd& end = game->Core.Construction.BeamEnds[i];
    EXPECT_EQ(dJointGetFeedback(end.JointHandle), &game->Core.Run.JointFeedback[i]) << i;
    // Both joints carry weight in this hanging beam, so a vertical force of exactly zero would
    // mean the engine wrote its result elsewhere.
    EXPECT_NE(game->Core.Run.JointFeedback[i].f1[1], 0) << i;
    // The peak load is worked out from the feedback blocks, so this checks the whole way from the
    // engine to the piece.
    EXPECT_GT(Record(game, i).PeakLoad, 0) << i;
  }
}

}  // namespace
