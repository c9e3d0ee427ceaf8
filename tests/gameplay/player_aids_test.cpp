// The player's aids beyond the panel: undo and redo of the editor's edits, pause and slow motion of a run,
// and the notes that explain a failed run. All driven through the viewer's key, mouse and step handlers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/material_spec.h"
#include "sim/step_rules.h"
#include "sim_fixture.h"
#include "text/text_format.h"

namespace {

constexpr uint16_t KeyO = 'O', KeyP = 'P', KeyS = 'S', KeyY = 'Y', KeyZ = 'Z';

// One step of a test script: a beam dragged, a right click that deletes, or a key.
struct Edit {
  enum Kind { Beam, Delete, Undo, Redo } kind;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  int tag = 0;
  bool deck = true;
};
Edit B(float x0, float y0, float x1, float y1, int tag = 0, bool deck = true) {
  return {Edit::Beam, x0, y0, x1, y1, tag, deck};
}
Edit Del(float x, float y, float z) {
  return {Edit::Delete, x, y, z};
}
const Edit Undo{Edit::Undo};
const Edit Redo{Edit::Redo};

std::string Hex(long double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", v);
  return text;
}

class PlayerAids : public SimFixture {
 protected:
  // A gap between two ledges as in the first level: a barrel pushed from the left, anchors at both edges of
  // the gap, one below its middle and two farther out for a longer span.
  static LevelRecord Bridge(const std::string& budget = "100000",
                            const std::string& stock = "1000 1000 1000") {
    return level::ParseLevelText(
        "size 16 12\nwall 0.4\nbudget " + budget + "\ngravity -9.81\naim 6.8 0.25\nstock " + stock +
            "\nbackground \"data\\back01.bmp\"\nwalls \"data\\wall01.bmp\"\n"
            "barrel -5.6 0.25 40 0\nboard -4.55 0.025 6.7 90\nboard 4.55 0.025 6.7 90\n"
            "anchor -1.2 0\nanchor 1.2 0\nanchor 0 -1.2\nanchor -2.4 -2\nanchor 2.4 -2\n",
        "aids");
  }

  HeadlessGame Start(const LevelRecord& level) {
    HeadlessGame game = MakeStartedGame();
    Play(game, 0, level);
    game->LevelDrawn = true;
    return game;
  }

  static void Key(HeadlessGame& game, uint16_t code, bool ctrl = false, bool shift = false) {
    TShiftState state;
    state.Ctrl = ctrl;
    state.Shift = shift;
    uint16_t key = code;
    game->GLFullScreenViewer1KeyDown(key, state);
    key = code;
    game->GLFullScreenViewer1KeyUp(key, state);
  }

  static std::pair<int, int> PixelAt(HeadlessGame& game, float x, float y, float z) {
    const glm::vec2 p = scene::ScreenPoint(*game->GLCamera1, game->GLFullScreenViewer1.Width,
                                           game->GLFullScreenViewer1.Height, {x, y, z});
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
  }
  static void PointAt(HeadlessGame& game, float x, float y, float z) {
    const auto [px, py] = PixelAt(game, x, y, z);
    game->GLFullScreenViewer1MouseMove(TShiftState{}, px, py);
  }

  static void Apply(HeadlessGame& game, const Edit& edit) {
    switch (edit.kind) {
      case Edit::Beam:
        DragBeam(game, edit.x0, edit.y0, edit.x1, edit.y1, edit.tag, edit.deck);
        break;
      case Edit::Delete: {
        const auto [px, py] = PixelAt(game, edit.x0, edit.y0, edit.x1);
        TShiftState right;
        right.Right = true;
        game->GLFullScreenViewer1MouseMove(TShiftState{}, px, py);
        game->GLFullScreenViewer1MouseDown(TMouseButton::mbRight, right, px, py);
        game->GLFullScreenViewer1MouseUp(TMouseButton::mbRight, TShiftState{}, px, py);
        break;
      }
      case Edit::Undo:
        Key(game, KeyZ, true);
        break;
      case Edit::Redo:
        Key(game, KeyY, true);
        break;
    }
  }

  // The hover highlight follows the pointer, wherever it happens to be: it is no part of the construction.
  static bool Hovered(const TForm1& f, const TGLCube* cube) {
    const editor::PieceHandle piece = f.Core.Construction.Pieces.HandleOf(cube);
    return std::find(f.Core.Construction.Highlighted.begin(), f.Core.Construction.Highlighted.end(), piece) !=
           f.Core.Construction.Highlighted.end();
  }

  // Everything the editor keeps of the construction, bit for bit: the pieces in scene order with their
  // bodies, the points, the records, the order of the bodies, the material use and the panel's labels.
  static std::string Construction(HeadlessGame& game) {
    const TForm1& f = *game;
    auto index = [&f](const TGLBaseSceneObject* o) -> std::string {
      if (o == nullptr) return "none";
      for (int i = 0; i < f.Core.Level.userworld->Count(); ++i)
        if (f.Core.Level.userworld->Children(i) == o) return "piece" + std::to_string(i);
      for (int i = 0; i < f.Core.Level.world->Count(); ++i)
        if (f.Core.Level.world->Children(i) == o) return "level" + std::to_string(i);
      return "stray";
    };
    auto pieceIndex = [&f, &index](editor::PieceHandle piece) {
      return index(f.Core.Construction.CubeOf(piece));
    };
    std::string s;
    for (int i = 0; i < f.Core.Level.userworld->Count(); ++i) {
      const auto* c = dynamic_cast<const TGLCube*>(f.Core.Level.userworld->Children(i));
      if (c == nullptr) return "not a cube";
      s += "piece " + std::to_string(c->Tag) + " " + Hex(c->Position.X) + " " + Hex(c->Position.Y) + " " +
           Hex(c->Position.Z) + " " + Hex(c->RollAngle()) + " " + Hex(c->CubeWidth) + " " +
           Hex(c->CubeHeight) + " " + Hex(c->CubeDepth) + " " + c->Material.LibMaterialName +
           (c->Material.MaterialLibrary || Hovered(f, c) ? " lib" : " own") +
           (c->Visible ? " shown" : " hidden");
      for (int k = 0; k < 9; ++k) s += " " + Hex(c->Rotation()[k / 3][k % 3]);
      if (const auto* body = c->GetBehaviour<TGLODEDynamic>()) {
        dMass m;
        dBodyGetMass(body->Body(), &m);
        s += " mass " + Hex(m.mass);
        for (int k = 0; k < 3; ++k) s += " " + Hex(dBodyGetPosition(body->Body())[k]);
        for (int k = 0; k < 12; ++k) s += " " + Hex(dBodyGetRotation(body->Body())[k]);
        s += dBodyIsEnabled(body->Body()) ? " on" : " off";
      }
      s += "\n";
    }
    s += "points " + std::to_string(f.Core.Construction.PointCount) + "/" +
         std::to_string(f.Core.Construction.Points.size()) + "\n";
    for (int i = 0; i < f.Core.Construction.PointCount; ++i)
      s += Hex(f.Core.Construction.Points[i].X) + " " + Hex(f.Core.Construction.Points[i].Y) + " " +
           index(f.Core.Construction.Points[i].Marker) + "\n";
    s += "ends " + std::to_string(f.Core.Construction.BeamEndCount) + "/" +
         std::to_string(f.Core.Construction.BeamEnds.size()) + "\n";
    for (int i = 0; i < f.Core.Construction.BeamEndCount; ++i) {
      const TBeamEnd& e = f.Core.Construction.BeamEnds[i];
      s += pieceIndex(e.Beam) + " " + pieceIndex(e.Other) + " " + Hex(e.Point[0]) + " " + Hex(e.Point[1]) +
           " " + Hex(e.Point[2]) + " " + Hex(e.RollAngle) + (e.Active ? " active" : "") + "\n";
    }
    for (const editor::PieceHandle handle : f.Core.Construction.Pieces.InOrder()) {
      const editor::Piece& p = *f.Core.Construction.Pieces.Find(handle);
      s += "record " + index(p.Cube) + " " + std::to_string(p.Material) + " " +
           std::to_string(static_cast<int>(p.Layout)) + " " + pieceIndex(p.Partner) + " " + Hex(p.X) + " " +
           Hex(p.Y) + " " + Hex(p.Z) + " " + Hex(p.Roll) + " " + Hex(p.Height) + " " + Hex(p.PeakLoad) +
           " body " + index(p.Body ? p.Body->OwnerObject : nullptr) + "\n";
    }
    s += "bodies";
    for (const TGLODEDynamic* body : f.Core.Construction.ConstructionBodies)
      s += " " + index(body->OwnerObject);
    s += "\nused " + Hex(f.Core.Construction.MaterialUsed[0]) + " " +
         Hex(f.Core.Construction.MaterialUsed[1]) + " " + Hex(f.Core.Construction.MaterialUsed[2]) + "\n";
    const TColor cash = f.GLLabel9->DefaultColor;
    s += f.GLLabel2->Caption + "|" + f.GLLabel3->Caption + "|" + f.GLLabel4->Caption + "|" +
         f.GLLabel9->Caption + " " + Hex(cash.R) + " " + Hex(cash.G) + " " + Hex(cash.B) + "\n";
    return s;
  }

  // Runs the level from the construction for `steps` physics steps; the bits of every body afterwards.
  std::vector<BodyBits> Run(HeadlessGame& game, int steps) {
    Key(game, KeyS);
    EXPECT_TRUE(game->Core.Run.Simulating);
    for (int i = 0; i < steps && game->Core.Run.Simulating; ++i) Step(game);
    return WorldBits(*game);
  }
};

// --- Undo and redo -----------------------------------------------------------------------------------------

TEST_F(PlayerAids, UndoAndRedoStepThroughEveryEditExactly) {
  struct Case {
    const char* name;
    std::string budget, stock;
    std::vector<Edit> edits;
    std::vector<bool> changes;  // whether each edit changed the construction
  };
  const std::vector<Case> cases = {
      // A connector shared by a deck beam and a side pair stays until the last beam at it is deleted.
      {"shared connector",
       "100000",
       "1000 1000 1000",
       {B(-1.2f, 0, 0, 0), B(0, 0, 1.2f, 0, 1, false), Del(-0.6f, 0, 0), Del(0.6f, 0, 0.4f)},
       {true, true, true, true}},
      // The second beam finds no wood left; after the first is deleted it fits.
      {"stock running out",
       "100000",
       "3 1000 1000",
       {B(-1.2f, 0, 0, 0), B(1.2f, 0, 0, 0), Del(-0.6f, 0, 0), B(1.2f, 0, 0, 0)},
       {true, false, true, true}},
      // The connector takes the cash below zero (shown in silver); the next beam is refused, red while
      // dragged.
      {"cash below zero",
       "30",
       "1000 1000 1000",
       {B(-1.2f, 0, 0, 0), B(1.2f, 0, 0.4f, 0.8f), Del(-0.6f, 0, 0)},
       {true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessGame game = Start(Bridge(c.budget, c.stock));
    std::vector<std::string> states = {Construction(game)};
    for (size_t i = 0; i < c.edits.size(); ++i) {
      Apply(game, c.edits[i]);
      const std::string now = Construction(game);
      if (c.changes[i]) {
        ASSERT_NE(now, states.back()) << "edit " << i;
        states.push_back(now);
      } else {
        EXPECT_EQ(now, states.back()) << "edit " << i;
      }
    }

    for (size_t k = states.size() - 1; k-- > 0;) {
      Key(game, KeyZ, true);
      EXPECT_EQ(Construction(game), states[k]) << "undo to state " << k;
    }
    Key(game, KeyZ, true);  // nothing left to undo
    EXPECT_EQ(Construction(game), states[0]);

    // Both redo keys walk forward again.
    for (size_t k = 1; k < states.size(); ++k) {
      if (k % 2)
        Key(game, KeyY, true);
      else
        Key(game, KeyZ, true, true);
      EXPECT_EQ(Construction(game), states[k]) << "redo to state " << k;
    }
    Key(game, KeyY, true);
    EXPECT_EQ(Construction(game), states.back());

    // The keys without Ctrl are no undo.
    Key(game, KeyZ);
    EXPECT_EQ(Construction(game), states.back());
  }
}

TEST_F(PlayerAids, UndoneConstructionEqualsOneBuiltWithoutTheStep) {
  const Edit b1 = B(-1.2f, 0, 0, 0), b2 = B(0, 0, 1.2f, 0), b3 = B(0, -1.2f, 0, 0, 1, false),
             b4 = B(-1.2f, 0, -0.8f, 0.8f, 2, false);
  struct Case {
    const char* name;
    std::vector<Edit> withUndo, without;
  };
  const std::vector<Case> cases = {
      {"last placement undone", {b1, b2, b3, Undo}, {b1, b2}},
      {"deletion in the middle undone", {b1, b2, b3, Del(-0.6f, 0, 0), Undo}, {b1, b2, b3}},
      {"placement after a deletion undone and redone",
       {b1, b2, b3, Del(-0.6f, 0, 0), b4, Undo, Redo},
       {b1, b2, b3, Del(-0.6f, 0, 0), b4}},
      {"back past a deletion, then a new beam",
       {b1, b3, b2, Del(0, -0.6f, 0.4f), Undo, Undo, b4},
       {b1, b3, b4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessGame undone = Start(Bridge());
    for (const Edit& e : c.withUndo) Apply(undone, e);
    HeadlessGame plain = Start(Bridge());
    for (const Edit& e : c.without) Apply(plain, e);

    ASSERT_EQ(Construction(undone), Construction(plain));
    EXPECT_GT(undone->Core.Construction.BeamEndCount, 0);
    const std::vector<BodyBits> a = Run(undone, 160);
    const std::vector<BodyBits> b = Run(plain, 160);
    EXPECT_TRUE(a == b) << "the runs part";
    EXPECT_EQ(undone->Core.Run.DefectCount, plain->Core.Run.DefectCount);
  }
}

TEST_F(PlayerAids, UndoWaitsForAFinishedConstructionAndForgetsAtLevelLoad) {
  HeadlessGame game = Start(Bridge("30"));
  Apply(game, B(-1.2f, 0, 0, 0));
  const std::string built = Construction(game);

  // During a drag over budget (the cash line red) neither key does anything.
  const auto [ax, ay] = Pixel(game, 1.2f, 0);
  const auto [bx, by] = Pixel(game, 0.4f, 0.8f);
  TShiftState left;
  left.Left = true;
  game->GLFullScreenViewer1MouseMove(TShiftState{}, ax, ay);
  game->GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, left, ax, ay);
  game->GLFullScreenViewer1MouseMove(left, bx, by);
  ASSERT_NE(game->Core.Construction.DraggedBeam, nullptr);
  ASSERT_EQ(game->GLLabel9->DefaultColor, clr::Red);
  TGLCube* dragged = game->Core.Construction.DraggedBeam;
  const int children = game->Core.Level.userworld->Count();
  Key(game, KeyZ, true);
  Key(game, KeyY, true);
  EXPECT_EQ(game->Core.Construction.DraggedBeam, dragged);
  EXPECT_EQ(game->Core.Level.userworld->Count(), children);
  EXPECT_EQ(game->GLLabel9->DefaultColor, clr::Red);
  game->GLFullScreenViewer1MouseUp(TMouseButton::mbLeft, TShiftState{}, bx, by);
  EXPECT_EQ(Construction(game), built);

  // During a run: refused; after the reset it works.
  Key(game, KeyS);
  ASSERT_TRUE(game->Core.Run.Simulating);
  Step(game, 5);
  Key(game, KeyZ, true);
  EXPECT_EQ(game->Core.Construction.BeamEndCount, 2);
  EXPECT_EQ(game->Core.Construction.ConstructionBodies.size(), game->Core.Run.SavedBodies.size());
  Key(game, KeyS);
  ASSERT_FALSE(game->Core.Run.Simulating);
  Key(game, KeyZ, true);
  EXPECT_EQ(game->Core.Construction.BeamEndCount, 0);
  EXPECT_EQ(game->Core.Level.userworld->Count(), 0);
  Key(game, KeyY, true);
  EXPECT_EQ(game->Core.Construction.BeamEndCount, 2);

  // A level load clears the history both ways.
  Key(game, KeyZ, true);
  game->LoadLevel(level::LevelPath(0));
  Apply(game, B(-1.2f, 0, 0, 0));
  Key(game, KeyZ, true);
  const std::string empty = Construction(game);
  Key(game, KeyZ, true);
  EXPECT_EQ(Construction(game), empty);
  game->LoadLevel(level::LevelPath(0));
  Key(game, KeyY, true);
  EXPECT_EQ(game->Core.Construction.BeamEndCount, 0);
}

// --- Pause and slow motion ---------------------------------------------------------------------------------

TEST_F(PlayerAids, PausedAndSlowedRunsEndBitIdenticalToANormalRun) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, uint16_t>> keys;  // (call of the level step, key released before it)
    int calls;                                   // calls that make the run's 120 physics steps
  };
  const std::vector<Case> cases = {
      {"normal", {}, 120},
      {"paused for 30 calls", {{10, KeyP}, {40, KeyP}}, 150},
      {"half speed", {{0, KeyO}}, 240},
      {"quarter speed, then normal again", {{0, KeyO}, {0, KeyO}, {40, KeyO}}, 40 + 110},
      {"paused at half speed", {{0, KeyO}, {20, KeyP}, {30, KeyP}}, 250},
  };
  std::vector<BodyBits> normal;
  int normalDefects = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessGame game = Start(Bridge());
    for (const Edit& e : {B(-1.2f, 0, 0, 0), B(0, 0, 1.2f, 0), B(-2.4f, -2, -1.2f, 0, 1, false)})
      Apply(game, e);
    Step(game, 3);
    Key(game, KeyS);
    ASSERT_TRUE(game->Core.Run.Simulating);
    const std::string clock = game->GLLabel13->Caption;
    const long double time = game->Core.Level.CurrentLevel.Time;

    int call = 0;
    while (game->Core.Run.RunReport.StepsRun < 120 && call < 1000) {
      for (const auto& [at, key] : c.keys)
        if (at == call) Key(game, key);
      Step(game);
      ++call;
    }
    EXPECT_EQ(call, c.calls);
    EXPECT_EQ(game->Core.Level.CurrentLevel.Time, time);  // the building clock stands still throughout
    EXPECT_EQ(game->GLLabel13->Caption, clock);
    const std::vector<BodyBits> bits = WorldBits(*game);
    if (normal.empty()) {
      normal = bits;
      normalDefects = game->Core.Run.DefectCount;
    } else {
      EXPECT_TRUE(bits == normal) << "the run parts from the normal one";
      EXPECT_EQ(game->Core.Run.DefectCount, normalDefects);
    }
  }
}

TEST_F(PlayerAids, PanelShowsTheSpeedInBothLanguages) {
  struct Case {
    std::vector<uint16_t> keys;
    const char* english;
    const char* czech;
  };
  const std::vector<Case> cases = {
      {{}, "", ""},
      {{KeyP}, "Paused", "Pozastaveno"},
      {{KeyO}, "Slow motion 1/2x", "Zpomalen\xED 1/2x"},
      {{KeyO, KeyO}, "Slow motion 1/4x", "Zpomalen\xED 1/4x"},
      {{KeyO, KeyO, KeyO}, "", ""},
      {{KeyO, KeyP}, "Paused, 1/2x", "Pozastaveno, 1/2x"},
      {{KeyP, KeyP}, "", ""},
  };
  for (const char* language : {"english", "czech"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(language) + " after " + std::to_string(c.keys.size()) + " keys");
      HeadlessGame game = Start(Bridge());
      game->LanguageTable.LoadFromFile(std::string("lang\\") + language + ".lng");
      // While building the keys do nothing.
      for (uint16_t key : c.keys) Key(game, key);
      Step(game);
      EXPECT_EQ(game->RunReportView.StatusLabel->Caption, "");
      Key(game, KeyS);
      for (uint16_t key : c.keys) Key(game, key);
      Step(game);
      EXPECT_EQ(game->RunReportView.StatusLabel->Caption,
                std::string(language) == "english" ? c.english : c.czech);
      EXPECT_EQ(game->RunReportView.StatusLabel->Parent(), game->GLForm1);
      // The reset ends the pause; the speed stays for the next run.
      Key(game, KeyS);
      Step(game);
      EXPECT_FALSE(game->Core.Run.RunReport.Paused);
      EXPECT_EQ(game->RunReportView.StatusLabel->Caption, "");
    }
  }
}

// --- Failures explained ------------------------------------------------------------------------------------

// A barrel dropped from high up onto a wood deck of two beams between two anchors breaks its joints.
class FailureNotes : public PlayerAids {
 protected:
  HeadlessGame Dropped() {
    HeadlessGame game = Start(Level("aim 6 -5\nanchor -1.2 -2\nanchor 1.2 -2\nbarrel 0 2 0 0\n"));
    for (const Edit& e : {B(-1.2f, -2, 0, -2), B(0, -2, 1.2f, -2)}) Apply(game, e);
    return game;
  }
  // A change away from the deck: a post up from the right anchor.
  static Edit Post() { return B(1.2f, -2, 1.2f, -1.2f); }
};

TEST_F(FailureNotes, FirstBrokenPieceIsMarkedWithItsTimeUntilTheNextChange) {
  HeadlessGame game = Dropped();
  ASSERT_EQ(game->Core.Construction.BeamEndCount, 4);
  Key(game, KeyS);
  int steps = 0;
  while (game->Core.Run.DefectCount == 0 && steps < 200) {
    Step(game);
    ++steps;
  }
  ASSERT_GT(game->Core.Run.DefectCount, 0) << "nothing broke";
  // A piece with a record that let go, at the step it did.
  const editor::PieceHandle brokenPiece = game->Core.Run.RunReport.FirstBroken;
  const TGLCube* broken = game->Core.Construction.CubeOf(brokenPiece);
  ASSERT_NE(broken, nullptr);
  EXPECT_TRUE(game->Core.Construction.Pieces.Find(brokenPiece)->Broken);
  bool lostAnEnd = false;
  for (int i = 0; i < game->Core.Construction.BeamEndCount; ++i)
    lostAnEnd = lostAnEnd || (!game->Core.Construction.BeamEnds[i].Active &&
                              game->Core.Construction.BeamEnds[i].Beam == brokenPiece);
  EXPECT_TRUE(lostAnEnd);
  EXPECT_EQ(game->Core.Run.RunReport.FirstBreakStep, steps);
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%.3f", steps * 0.025);
  std::string expected = seconds;
  if (expected.back() == '0') expected.pop_back();
  EXPECT_EQ(game->RunReportView.StatusLabel->Caption, "first break at " + expected + " s");

  Step(game, 40);  // later breaks do not move the mark
  EXPECT_EQ(game->Core.Run.RunReport.FirstBroken, brokenPiece);
  TGLCube* mark = game->RunReportView.BreakMark;
  EXPECT_TRUE(mark->Visible);
  EXPECT_NEAR(mark->Position.X, broken->AbsolutePosition().x, 1e-5);
  EXPECT_NEAR(mark->Position.Y, broken->AbsolutePosition().y, 1e-5);
  EXPECT_GT(mark->CubeHeight, broken->CubeHeight);

  // After the reset the piece stands where it was built, still marked.
  Key(game, KeyS);
  Step(game);
  EXPECT_TRUE(mark->Visible);
  EXPECT_NEAR(mark->Position.X, broken->AbsolutePosition().x, 1e-5);
  EXPECT_EQ(game->RunReportView.StatusLabel->Caption, "first break at " + expected + " s");

  // Any change ends it: a beam placed (away from the deck, which still breaks), or an undo.
  for (const Edit& change : {Post(), Undo}) {
    Apply(game, change);
    Step(game);
    EXPECT_FALSE(mark->Visible);
    EXPECT_EQ(game->RunReportView.StatusLabel->Caption, "");
    Key(game, KeyS);
    Step(game, 100);
    Key(game, KeyS);
    Step(game);
    EXPECT_TRUE(mark->Visible);
  }
}

TEST_F(FailureNotes, PieceUnderThePointerShowsItsPeakLoad) {
  HeadlessGame game = Dropped();
  TGLCube* piece = dynamic_cast<TGLCube*>(game->Core.Level.userworld->Children(0));
  ASSERT_NE(piece, nullptr);
  TGLHUDText* text = nullptr;
  Step(game);
  text = game->RunReportView.PeakLoadText;
  PointAt(game, piece->Position.X, piece->Position.Y, 0);
  Step(game);
  EXPECT_FALSE(text->Visible) << "no run yet";

  Key(game, KeyS);
  Step(game, 20);
  Key(game, KeyS);
  const float peak =
      game->Core.Construction.Pieces.Find(game->Core.Construction.Pieces.HandleOf(piece))->PeakLoad;
  ASSERT_GT(peak, 0);
  const long double strength = MaterialSpec[piece->Tag].Strength * 2;  // a deck piece
  const std::string reading = text::Format("peak load %.0f %%", {peak / strength * 100});

  struct Case {
    const char* name;
    bool stress;
    float x, y;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"on the piece", true, piece->Position.X, piece->Position.Y, true},
      {"stress colours off", false, piece->Position.X, piece->Position.Y, false},
      {"on empty space", true, 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game->GLCheckBox7->SetChecked(c.stress);
    PointAt(game, c.x, c.y, 0);
    Step(game);
    EXPECT_EQ(text->Visible, c.shown);
    if (c.shown) {
      EXPECT_EQ(text->Text, reading);
      const auto [px, py] = PixelAt(game, c.x, c.y, 0);
      EXPECT_GT(text->Position.X, px);
      EXPECT_LT(text->Position.Y, py);
    }
  }
  // The loads belong to the construction that ran.
  game->GLCheckBox7->SetChecked(true);
  Apply(game, Post());
  PointAt(game, piece->Position.X, piece->Position.Y, 0);
  Step(game);
  EXPECT_FALSE(text->Visible);
}

TEST_F(FailureNotes, BrokenBarrelSaysWhy) {
  struct Case {
    const char* name;
    LevelRecord level;
    TBarrelFailure failure;
    const char* english;
  };
  const std::vector<Case> cases = {
      // Dropped onto a board from high up: the landing stops it at once.
      {"knocked", Level("aim 6 -5\n" + Board(-3, -2, 3, -2) + "barrel 0 3 0 0\n"),
       TBarrelFailure::KnockedTooHard, "knocked too hard"},
      // Falling straight into the goal square from high up.
      {"too fast", Level("aim 0 -4\nbarrel 0 3 0 0\n"), TBarrelFailure::TooFastIntoGoal,
       "too fast into the goal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessGame game = MakeStartedGame();
    Play(game, 0, c.level);
    game->LevelDrawn = true;
    Key(game, KeyS);
    for (int i = 0; i < 200 && game->Core.Run.Barrels[0].Intact; ++i) Step(game);
    ASSERT_FALSE(game->Core.Run.Barrels[0].Intact);
    Step(game);
    ASSERT_EQ(game->Core.Run.RunReport.BarrelFailures.size(), 1u);
    EXPECT_EQ(game->Core.Run.RunReport.BarrelFailures[0], c.failure);
    ASSERT_EQ(game->RunReportView.BarrelNotes.size(), 1u);
    const TGLHUDText* note = game->RunReportView.BarrelNotes[0];
    EXPECT_TRUE(note->Visible);
    EXPECT_EQ(note->Text, c.english);
    const glm::vec3 at = game->Core.Run.Barrels[0].Object->AbsolutePosition();
    const auto [bx, by] = PixelAt(game, at.x, at.y, at.z);
    EXPECT_LT(note->Position.Y, by);  // above the barrel
    EXPECT_NEAR(note->Position.X, bx, 2);

    Key(game, KeyS);  // the reset makes it whole again
    Step(game);
    EXPECT_FALSE(note->Visible);
  }
}

TEST_F(FailureNotes, ANoteByTheScreensEdgeStaysWhole) {
  // Into a goal by the right wall, falling from high up: the note over the barrel would run off the right.
  HeadlessGame game = Start(Level("aim 7.4 -4\nbarrel 7.4 3 0 0\n"));
  Key(game, KeyS);
  for (int i = 0; i < 200 && game->Core.Run.Barrels[0].Intact; ++i) Step(game);
  ASSERT_FALSE(game->Core.Run.Barrels[0].Intact);
  Step(game);
  ASSERT_EQ(game->RunReportView.BarrelNotes.size(), 1u);
  const TGLHUDText* note = game->RunReportView.BarrelNotes[0];
  ASSERT_TRUE(note->Visible);
  ASSERT_EQ(note->Text, "too fast into the goal");
  const float width = static_cast<float>(note->BitmapFont->TextWidth(note->Text));
  const float height = static_cast<float>(note->BitmapFont->LineHeight());
  const glm::vec3 at = game->Core.Run.Barrels[0].Object->AbsolutePosition();
  ASSERT_GT(PixelAt(game, at.x, at.y, at.z).first + width / 2, game->GLFullScreenViewer1.Width)
      << "the barrel is not near enough to the edge to show anything";
  EXPECT_GE(note->Position.X - width / 2, 0);
  EXPECT_LE(note->Position.X + width / 2, game->GLFullScreenViewer1.Width);
  EXPECT_GE(note->Position.Y - height, 0);
  EXPECT_LE(note->Position.Y, game->GLFullScreenViewer1.Height);
}

}  // namespace
