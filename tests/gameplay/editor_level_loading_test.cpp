// Loading a level file into the scene, and the progress line on the form.
#include <ode/ode.h>

#include <cmath>
#include <numbers>

#include "gameplay/editor_fixture.h"
#include "level/progress.h"
#include "platform/os/errors.h"

namespace {

// The tests load levels through the form and then read the result back from the scene tree, the
// construction core and the run state. Many checks address a child of world by its index, so they
// hold only while a load adds its objects in a fixed order.
class LevelLoading : public EditorFixture {
 protected:
  std::vector<TGLCube*> WorldCubes() {
    std::vector<TGLCube*> cubes;
    for (int i = 0; i < F().Core.Level.world->Count(); ++i)
      if (auto* cube = dynamic_cast<TGLCube*>(F().Core.Level.world->Children(i))) cubes.push_back(cube);
    return cubes;
  }
  // Returns null when the object has no static behaviour, when that behaviour holds more or fewer
  // than one element, or when the element is not a box. A single non-null assertion in the caller
  // therefore covers all three. The behaviour still owns the element, so the pointer must not be
  // kept past the object.
  static const TODEElementBox* StaticBox(const TGLBaseSceneObject* object) {
    const auto* solid = object->GetBehaviour<TGLODEStatic>();
    if (solid == nullptr || solid->Elements().size() != 1) return nullptr;
    return dynamic_cast<const TODEElementBox*>(solid->Elements()[0].get());
  }
};

// The record is read from the file separately from the load and serves as the expected value for
// everything the scene shows.
TEST_F(LevelLoading, ShippedLevelBecomesTheScene) {
  const std::string path = level::LevelPath(0);
  const LevelRecord record = level::ReadLevelFile(path);
  // Without these two checks the loops over anchors and barrels could pass without testing
  // anything, and Barrels[0] further down would not exist.
  ASSERT_GT(record.AnchorsUsed(), 0);
  ASSERT_GT(record.BarrelsUsed(), 0);
  F().LoadLevel(path);

  EXPECT_EQ(F().Core.Level.LevelFileName, path);
  // Comparing the encoded forms covers the whole record at once, with no field by field list to
  // keep up to date.
  EXPECT_EQ(level::EncodeLevelRecord(F().Core.Level.CurrentLevel), level::EncodeLevelRecord(record));
  EXPECT_FALSE(F().Core.Run.Simulating);
  // The expected value is narrowed to dReal before the comparison, since an exact match is only
  // possible after the same rounding.
  EXPECT_EQ(F().Core.Level.GLODEManager1.Gravity()[1],
            static_cast<dReal>(static_cast<long double>(record.GravityY)));
  EXPECT_EQ(F().Core.Level.GLODEManager1.Gravity()[0], 0);
  EXPECT_EQ(F().Core.Level.GLODEManager1.Gravity()[2], 0);

  // Children of world: four walls, the background, the anchors, the barrels, the boards.
  const int anchors = record.AnchorsUsed(), barrels = record.BarrelsUsed(), boards = record.BoardsUsed();
  // An assertion rather than an expectation, because the child indexes used below rely on this
  // count. A level with 3 anchors, 1 barrel and 2 boards gives 5 + 3 + 1 + 2 = 11.
  ASSERT_EQ(F().Core.Level.world->Count(), 5 + anchors + barrels + boards);
  const float w = static_cast<float>(record.Width), h = static_cast<float>(record.Height);
  const float t = static_cast<float>(record.WallThickness);
  // Each row holds centre x, centre y, width and height. The walls are centred on the level's
  // edge, and the extra t in their length closes the corners. For a 10 x 8 level with thickness
  // 0.4 the bottom wall is centred at y = -4, measures 10.4 x 0.4 and covers y from -4.2 to -3.8.
  const float walls[4][4] = {
      {0, -h / 2, w + t, t}, {0, h / 2, w + t, t}, {-w / 2, 0, t, h + t}, {w / 2, 0, t, h + t}};
  for (int i = 0; i < 4; ++i) {
    auto* wall = dynamic_cast<TGLCube*>(F().Core.Level.world->Children(i));
    ASSERT_NE(wall, nullptr);
    EXPECT_FLOAT_EQ(wall->Position.X, walls[i][0]);
    EXPECT_FLOAT_EQ(wall->Position.Y, walls[i][1]);
    EXPECT_FLOAT_EQ(wall->CubeWidth, walls[i][2]);
    EXPECT_FLOAT_EQ(wall->CubeHeight, walls[i][3]);
    EXPECT_FLOAT_EQ(wall->CubeDepth, 2);
    EXPECT_EQ(wall->Material.LibMaterialName, "walls");
    // The collision box must have the size of the visible cube, or barrels would stop short of the
    // wall or sink into it.
    const TODEElementBox* box = StaticBox(wall);
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->BoxWidth, wall->CubeWidth);
    EXPECT_FLOAT_EQ(box->BoxHeight, wall->CubeHeight);
  }
  auto* background = dynamic_cast<TGLPlane*>(F().Core.Level.world->Children(4));
  ASSERT_NE(background, nullptr);
  EXPECT_FLOAT_EQ(background->Position.Z, -0.99f);
  // The extra t / 2 lets the picture end inside the side walls, so no gap shows. With width 10 and
  // thickness 0.4 it is 10.2 wide and reaches x = 5.1, while the wall covers 4.8 to 5.2.
  EXPECT_FLOAT_EQ(background->Width, w + t / 2);
  EXPECT_EQ(background->Material.LibMaterialName, "spacebg");
  ASSERT_NE(background->GetBehaviour<TGLODEStatic>(), nullptr);

  // Walls and background refer to their material by name, so the level's pictures are set on the
  // two library entries and not on the objects.
  const TGLLibMaterial* space = F().GLMaterialLibrary1.LibMaterialByName("spacebg");
  const TGLLibMaterial* wallsMaterial = F().GLMaterialLibrary1.LibMaterialByName("walls");
  EXPECT_EQ(space->Material.Texture.ImageFileName, record.BackgroundPicture.Str());
  EXPECT_FALSE(space->Material.Texture.Disabled);
  EXPECT_EQ(wallsMaterial->Material.Texture.ImageFileName, record.WallPicture.Str());
  EXPECT_FALSE(wallsMaterial->Material.Texture.Disabled);

  // Anchors are the first construction points, in file order.
  ASSERT_EQ(F().Core.Construction.PointCount, anchors);
  // The array keeps 64 slots whatever the level holds; PointCount tells how many of them are in
  // use.
  EXPECT_EQ(F().Core.Construction.Points.size(), 64u);
  for (int i = 0; i < anchors; ++i) {
    EXPECT_EQ(F().Core.Construction.Points[i].X, static_cast<long double>(record.Anchors[i].X));
    EXPECT_EQ(F().Core.Construction.Points[i].Y, static_cast<long double>(record.Anchors[i].Y));
    auto* marker = dynamic_cast<TGLCube*>(F().Core.Construction.Points[i].Marker);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Parent(), F().Core.Level.world);
    EXPECT_EQ(marker->Material.LibMaterialName, "statics");
    EXPECT_FLOAT_EQ(marker->CubeWidth, 0.15f);
    const TODEElementBox* box = StaticBox(marker);
    ASSERT_NE(box, nullptr);
    // Unlike a wall, an anchor has a collision box narrower than its cube: 0.1 against the 0.15
    // that is drawn.
    EXPECT_NEAR(box->BoxWidth, 0.1, 1e-6);
    EXPECT_NEAR(box->BoxDepth, 8.0 / 15, 1e-6);
  }

  // Barrels: disabled bodies carrying their push, with the start state saved.
  ASSERT_EQ(F().Core.Run.Barrels.size(), static_cast<size_t>(barrels));
  for (int i = 0; i < barrels; ++i) {
    const TBarrelEntry& barrel = F().Core.Run.Barrels[i];
    ASSERT_NE(barrel.Object, nullptr);
    EXPECT_EQ(barrel.Object->Material.LibMaterialName, "barrel");
    EXPECT_FLOAT_EQ(barrel.Object->PitchAngle(), 90);
    EXPECT_FLOAT_EQ(barrel.Object->BottomRadius, 0.2f);
    EXPECT_FLOAT_EQ(barrel.Object->Height, 0.5f);
    // The entry points at the behaviour the object already has, not at a second body.
    EXPECT_EQ(barrel.Body, barrel.Object->GetBehaviour<TGLODEDynamic>());
    EXPECT_EQ(barrel.LastSpeed, -1);
    EXPECT_TRUE(barrel.Intact);
    EXPECT_FALSE(barrel.Arrived);
    const dBodyID body = barrel.Body->Body();
    // ODE does not move a disabled body, so the barrel hangs in place until something enables it.
    EXPECT_FALSE(dBodyIsEnabled(body));
    dMass mass;
    dBodyGetMass(body, &mass);
    // Mass is density times the cylinder's volume: 7 * pi * 0.2 * 0.2 * 0.5, about 0.44.
    EXPECT_NEAR(mass.mass, 7 * std::numbers::pi * 0.2 * 0.2 * 0.5, 1e-9);
    EXPECT_NEAR(barrel.StartForce[0], static_cast<double>(record.Barrels[i].PushX), 1e-9);
    EXPECT_NEAR(barrel.StartForce[1], static_cast<double>(record.Barrels[i].PushY), 1e-9);
    EXPECT_EQ(barrel.StartForce[2], 0);
    EXPECT_NEAR(barrel.StartPosition[0], static_cast<double>(record.Barrels[i].X), 1e-6);
    EXPECT_NEAR(barrel.StartPosition[1], static_cast<double>(record.Barrels[i].Y), 1e-6);
    for (int k = 0; k < 3; ++k) {
      // Exact, because the saved start state has to equal the body's own values, including any
      // rounding on the way from the record. Only the comparison with the record above needs a
      // tolerance.
      EXPECT_EQ(barrel.StartPosition[k], dBodyGetPosition(body)[k]);
      EXPECT_EQ(barrel.StartLinearVelocity[k], 0);
      EXPECT_EQ(barrel.StartAngularVelocity[k], 0);
    }
    // ODE stores a rotation as 3 rows of 4 values, the fourth being padding, hence 12 and not 9.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(barrel.StartRotation[k], dBodyGetRotation(body)[k]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(barrel.StartOrientation[k], dBodyGetQuaternion(body)[k]);
  }
  const TGLCylinder* first = F().Core.Run.Barrels[0].Object;
  // The two cameras look at each other's place: GLCamera2 stands at the aim and follows the first
  // barrel, GLCamera4 stands above the first barrel and looks at the aim.
  EXPECT_EQ(F().GLCamera2->TargetObject, first);
  EXPECT_FLOAT_EQ(F().GLCamera4->Position.X, first->Position.X);
  EXPECT_FLOAT_EQ(F().GLCamera4->Position.Y, first->Position.Y + 0.75f);
  EXPECT_FLOAT_EQ(F().GLCamera4->Position.Z, 1);

  ASSERT_NE(F().Core.Level.AimCube, nullptr);
  EXPECT_EQ(F().Core.Level.AimCube->Parent(), F().Core.Level.aimdummy);
  EXPECT_EQ(F().Core.Level.aimdummy->Count(), 1);
  EXPECT_EQ(F().Core.Level.AimCube->Material.LibMaterialName, "aim");
  // With no behaviour the aim has no body or collision shape, so it cannot push or stop a barrel.
  EXPECT_TRUE(F().Core.Level.AimCube->Behaviours.empty());
  EXPECT_FLOAT_EQ(F().Core.Level.AimCube->Position.X, static_cast<float>(record.AimX));
  EXPECT_FLOAT_EQ(F().GLCamera2->Position.X, static_cast<float>(record.AimX));
  EXPECT_FLOAT_EQ(F().GLCamera2->Position.Z, 2);
  EXPECT_EQ(F().GLCamera4->TargetObject, F().Core.Level.AimCube);

  // Boards come last, rolled by their angle.
  for (int i = 0; i < boards; ++i) {
    auto* board = dynamic_cast<TGLCube*>(F().Core.Level.world->Children(5 + anchors + barrels + i));
    ASSERT_NE(board, nullptr);
    // The length runs along the cube's height, so a board with angle 0 stands upright.
    EXPECT_FLOAT_EQ(board->CubeHeight, static_cast<float>(record.Boards[i].Length));
    EXPECT_FLOAT_EQ(board->RollAngle(), static_cast<float>(record.Boards[i].Angle));
    EXPECT_EQ(board->Material.LibMaterialName, "statics");
    ASSERT_NE(StaticBox(board), nullptr);
  }

  // Rounds to the nearest whole number, with ties going to the even one in the default rounding
  // mode: 2.5 gives "2" and 3.5 gives "4".
  const auto whole = [](long double v) { return std::to_string(static_cast<long long>(std::nearbyint(v))); };
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: " + whole(record.Budget) + "$");
  EXPECT_EQ(F().GLLabel2->Caption, "Wood (" + whole(record.Stock[0]) + ")");
  EXPECT_EQ(F().GLLabel3->Caption, "Iron (" + whole(record.Stock[1]) + ")");
  EXPECT_EQ(F().GLLabel4->Caption, "Steel (" + whole(record.Stock[2]) + ")");
  // The grid ends 0.4 inside the level's edge: for a 10 x 8 level it starts at x = -4.6 and ends
  // at y = 3.6.
  EXPECT_FLOAT_EQ(F().grid->XSamplingScale.Min, -w / 2 + 0.4f);
  EXPECT_FLOAT_EQ(F().grid->YSamplingScale.Max, h / 2 - 0.4f);
}

// Fills the state that a load has to reset, then loads the same file again, so that anything left
// over shows up as a difference.
TEST_F(LevelLoading, LoadingAgainThrowsTheConstructionAway) {
  Play(Level());
  const int worldObjects = F().Core.Level.world->Count();
  Beam(0, 0, 1.2f, 0, 0, false);
  Beam(2.4f, 0, 1.2f, 0);
  // The highlight, the joint and the running flag are planted by hand, since drawing two beams
  // does not set them. A highlight that survived the load would name a piece that no longer
  // exists.
  F().Core.Construction.Highlighted.push_back(HandleOf(Cube(0)));
  F().Core.Level.GLODEJointList1.Add<TODEJointFixed>()->SetManager(&F().Core.Level.GLODEManager1);
  F().Core.Run.Simulating = true;
  F().Core.Level.LevelIndex = 3;

  F().LoadLevel(level::LevelPath(0));
  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
  EXPECT_EQ(F().Core.Level.world->Count(), worldObjects);
  EXPECT_EQ(F().Core.Level.aimdummy->Count(), 1);
  EXPECT_TRUE(F().Core.Level.GLODEJointList1.Joints.empty());
  EXPECT_EQ(F().Core.Construction.BeamEndCount, 0);
  EXPECT_TRUE(F().Core.Construction.BeamEnds.empty());
  EXPECT_TRUE(F().Core.Construction.ConstructionBodies.empty());
  EXPECT_TRUE(F().Core.Construction.Highlighted.empty());
  EXPECT_EQ(F().Core.Construction.DraggedBeam, nullptr);
  // Only the three anchors remain; the connector that the first beam added at (1.2, 0) is gone.
  EXPECT_EQ(F().Core.Construction.PointCount, 3);
  EXPECT_EQ(F().Core.Run.Barrels.size(), 0u);
  EXPECT_EQ(F().Core.Construction.MaterialUsed, (std::array<long double, 3>{0, 0, 0}));
  EXPECT_FALSE(F().Core.Run.Simulating);
  EXPECT_EQ(F().Core.Level.LevelIndex, 3);  // the caller's
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: 100000$");
  EXPECT_EQ(F().GLLabel2->Caption, "Wood (1000)");
}

TEST_F(LevelLoading, LevelWithoutBarrelsOrAnchors) {
  Play(Level("barrel -3 1 20 0\n"));
  // Usable only until the next load, which frees the barrels of the level before it.
  TGLCylinder* oldBarrel = F().Core.Run.Barrels[0].Object;
  ASSERT_EQ(F().GLCamera2->TargetObject, oldBarrel);
  // A copy of the position. With no barrel to stand above, GLCamera4 must stay where it was, while
  // its target still changes to the new aim.
  const TGLCoordinates barrelCamera = F().GLCamera4->Position;

  level::WriteLevelFile(level::LevelPath(1),
                        level::ParseLevelText("size 8 6\nwall 0.4\nbudget 50\naim 1 2\n", "empty"));
  F().LoadLevel(level::LevelPath(1));
  EXPECT_TRUE(F().Core.Run.Barrels.empty());
  EXPECT_EQ(F().Core.Construction.PointCount, 0);
  EXPECT_EQ(F().Core.Construction.Points.size(), 64u);
  EXPECT_EQ(F().GLCamera4->Position, barrelCamera);
  EXPECT_EQ(F().GLCamera4->TargetObject, F().Core.Level.AimCube);
  EXPECT_EQ(F().GLCamera2->TargetObject, nullptr);  // not the freed barrel of the previous level
  EXPECT_FLOAT_EQ(F().GLCamera2->Position.Y, 2);
  // The four walls and the background are built even though this level names no pictures.
  EXPECT_EQ(F().Core.Level.world->Count(), 5);
  EXPECT_EQ(F().GLLabel9->Caption, "Cash: 50$");
  // With no construction point no beam can start.
  Beam(0, 0, 0.8f, 0);
  EXPECT_EQ(F().Core.Level.userworld->Count(), 0);
}

// A file that does not exist is passed over without an exception, unlike one that exists but
// cannot be read as a record.
TEST_F(LevelLoading, MissingFileChangesNothing) {
  Play(Level());
  Beam(0, 0, 1.2f, 0);
  F().LoadLevel("levels\\nosuchlevel.lvl");
  EXPECT_EQ(F().Core.Level.LevelFileName, level::LevelPath(0));
  // One beam drawn with the deck option makes two objects, the beam and its deck, and two end
  // records.
  EXPECT_EQ(F().Core.Level.userworld->Count(), 2);
  EXPECT_EQ(F().Core.Construction.BeamEndCount, 2);
}

TEST_F(LevelLoading, ShortFileRaisesAnInputOutputError) {
  Play(Level());
  WriteFile("levels/level02.lvl", std::string(100, '\0'));
  EXPECT_THROW(F().LoadLevel(level::LevelPath(1)), EInOutError);
  EXPECT_EQ(F().Core.Level.world->Count(), 5 + 3);  // the previous level's objects stay
}

TEST_F(LevelLoading, GravityReplacesOnlyTheVerticalComponent) {
  Play(Level("", "100000", "1000 1000 1000", "-3.5"));
  EXPECT_EQ(F().Core.Level.GLODEManager1.Gravity()[0], 0);
  // -3.5 has an exact binary form and differs from the fixture's default of -9.81, so the exact
  // comparison shows that the value came from the file.
  EXPECT_EQ(F().Core.Level.GLODEManager1.Gravity()[1], -3.5);
  EXPECT_EQ(F().Core.Level.GLODEManager1.Gravity()[2], 0);
}

TEST_F(LevelLoading, ProgressLineAndReset) {
  LevelRecord first = level::ReadLevelFile(level::LevelPath(0));
  first.SetDone(true);
  first.Time = 3725.9L;
  level::WriteLevelFile(level::LevelPath(0), first);
  LevelRecord second = level::ReadLevelFile(level::LevelPath(1));
  // This level is not marked done: its time still counts towards the total, while the number of
  // finished levels stays at 1.
  second.Time = 100;
  level::WriteLevelFile(level::LevelPath(1), second);

  F().ShowProgress();
  EXPECT_EQ(F().Progress.LevelsDone, 1);
  EXPECT_NEAR(F().Progress.TotalTime, 3825.9L, 1e-9);
  // 3725.9 + 100 = 3825.9 seconds, which is 1 hour, 3 minutes and 45.9 seconds; the fraction is
  // cut off, not rounded.
  EXPECT_EQ(F().Progress.TotalTimeText, "01:03:45");
  EXPECT_EQ(F().GLHUDText2->Text, level::ProgressLine(F().LanguageTable, level::ReadProgress()));
  EXPECT_NE(F().GLHUDText2->Text.find("1/11"), std::string::npos);

  F().ResetProgress();
  EXPECT_EQ(F().Progress.LevelsDone, 0);
  EXPECT_EQ(F().Progress.TotalTime, 0);
  EXPECT_EQ(F().Progress.TotalTimeText, "00:00:00");
  // The reset has to reach the level files themselves, or the next reading would bring the old
  // progress back.
  EXPECT_FALSE(level::ReadLevelFile(level::LevelPath(0)).IsDone());
  EXPECT_NE(F().GLHUDText2->Text.find("0/11"), std::string::npos);

  // A missing level file ends the update and leaves the line and the figures as they were.
  const std::string line = F().GLHUDText2->Text;
  // Level 1 is done again on disk while the form still shows 0, so figures stored before the
  // failure would be noticed.
  first.SetDone(true);
  level::WriteLevelFile(level::LevelPath(0), first);
  // The last of the eleven files is removed, so a reading in order fails only after level 1 has
  // been counted.
  std::filesystem::remove(Folder() / "levels" / "level11.lvl");
  EXPECT_THROW(F().ShowProgress(), EInOutError);
  EXPECT_EQ(F().GLHUDText2->Text, line);
  EXPECT_EQ(F().Progress.LevelsDone, 0);
}

}  // namespace
