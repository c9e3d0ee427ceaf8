#pragma once
// Shared ground of the simulation tests: small levels written into the temporary game folder, a level started
// the way the menu starts it, beams dragged with the mouse through the editor, and exact body snapshots.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "level/level_names.h"
#include "level/level_record.h"
#include "level/level_text.h"
#include "platform/os/key_state.h"
#include "platform/scene/picking.h"
#include "support/game_folder.h"

// Every value of one body, as raw bytes: two snapshots are equal only when the engine state is bit-identical.
struct BodyBits {
  std::vector<unsigned char> Bytes;
  bool operator==(const BodyBits&) const = default;
};

inline BodyBits BitsOf(dBodyID body) {
  BodyBits bits;
  auto add = [&bits](const dReal* values, int count) {
    const auto* raw = reinterpret_cast<const unsigned char*>(values);
    bits.Bytes.insert(bits.Bytes.end(), raw, raw + count * sizeof(dReal));
  };
  add(dBodyGetPosition(body), 3);
  add(dBodyGetRotation(body), 12);
  add(dBodyGetQuaternion(body), 4);
  add(dBodyGetLinearVel(body), 3);
  add(dBodyGetAngularVel(body), 3);
  add(dBodyGetForce(body), 3);
  add(dBodyGetTorque(body), 3);
  bits.Bytes.push_back(dBodyIsEnabled(body) ? 1 : 0);
  return bits;
}

// Every construction body, then every barrel body, in order.
inline std::vector<BodyBits> WorldBits(const TForm1& form) {
  std::vector<BodyBits> all;
  for (const TGLODEDynamic* body : form.Core.Construction.ConstructionBodies)
    all.push_back(BitsOf(body->Body()));
  for (const TBarrelEntry& barrel : form.Core.Run.Barrels) all.push_back(BitsOf(barrel.Body->Body()));
  return all;
}

class SimFixture : public GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    os::AsyncKeyState().Clear();
  }
  void TearDown() override {
    os::AsyncKeyState().Clear();
    GameFolderFixture::TearDown();
  }

  // A 16 x 12 box with walls 0.4 thick, plenty of money and material, normal gravity unless `extra` gives it;
  // `extra` names the goal ("aim x y") and the level's objects.
  static LevelRecord Level(const std::string& extra) {
    const std::string gravity = extra.find("gravity") == std::string::npos ? "gravity -9.81\n" : "";
    return level::ParseLevelText(
        "size 16 12\nwall 0.4\nbudget 100000\nstock 1000 1000 1000\n" + gravity + extra, "fixture");
  }

  // A fixed board from (x0, y0) to (x1, y1), and a barrel lying on it at distance `along` from the first end.
  static std::string Board(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0, length = std::hypot(dx, dy);
    // A board's length runs along (-sin a, cos a) of its roll angle a.
    const double angle = std::atan2(-dx, dy) * 180 / M_PI;
    return "board " + std::to_string((x0 + x1) / 2) + " " + std::to_string((y0 + y1) / 2) + " " +
           std::to_string(length) + " " + std::to_string(angle) + "\n";
  }
  static std::string BarrelOnBoard(double x0, double y0, double x1, double y1, double along,
                                   double pushX = 0) {
    const double length = std::hypot(x1 - x0, y1 - y0), ux = (x1 - x0) / length, uy = (y1 - y0) / length;
    const double nx = ux > 0 ? -uy : uy, ny = ux > 0 ? ux : -ux;  // the normal that points up
    const double lift = 0.2 + 0.025 + 0.002;                      // radius, half the board, a hair
    return "barrel " + std::to_string(x0 + ux * along + nx * lift) + " " +
           std::to_string(y0 + uy * along + ny * lift) + " " + std::to_string(pushX) + " 0\n";
  }

  // Writes the level as level file `index` and starts it as the menu's start item does.
  void Play(HeadlessGame& game, int index, const LevelRecord& record) {
    level::WriteLevelFile(level::LevelPath(index), record);
    game->LoadLevel(level::LevelPath(index));
    game->Core.Level.LevelIndex = index;
    game->InMenu = false;
    game->GLForm2->Visible = false;
    game->GLForm1->Visible = true;
    game->GLCadencer2.SetEnabled(false);
    game->GLCadencer1.SetEnabled(true);
    game->GLFullScreenViewer1.Camera = game->GLCamera1;
  }

  // Calls of the level scene's step, 0.025 s each, with the cadencer's time running on.
  void Step(HeadlessGame& game, int calls = 1) {
    for (int i = 0; i < calls; ++i) {
      now_ += 0.025;
      game->GLCadencer1Progress(0.025, now_);
    }
  }

  // Drags a beam with the left button from one grid point to another, as the player does. Material tag 0 to
  // 2; deck or side pair.
  static void DragBeam(HeadlessGame& game, float x0, float y0, float x1, float y1, int tag = 0,
                       bool deck = true) {
    TGLCheckBox* materials[] = {game->GLCheckBox1, game->GLCheckBox2, game->GLCheckBox3};
    materials[tag]->SetChecked(true);
    game->GLCheckBox4->SetChecked(deck);
    const auto [ax, ay] = Pixel(game, x0, y0);
    const auto [bx, by] = Pixel(game, x1, y1);
    TShiftState none, left;
    left.Left = true;
    game->GLFullScreenViewer1MouseMove(none, ax, ay);
    game->GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, left, ax, ay);
    game->GLFullScreenViewer1MouseMove(left, bx, by);
    game->GLFullScreenViewer1MouseUp(TMouseButton::mbLeft, none, bx, by);
  }

  // The viewer pixel that shows a point of the building grid.
  static std::pair<int, int> Pixel(HeadlessGame& game, float x, float y) {
    const glm::vec2 p = scene::ScreenPoint(*game->GLCamera1, game->GLFullScreenViewer1.Width,
                                           game->GLFullScreenViewer1.Height, {x, y, 0.4f});
    return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
  }

  // The cube that shows the piece of a beam-end record, and the core's record of that piece.
  static TGLCube* Piece(HeadlessGame& game, int record) {
    return game->Core.Construction.CubeOf(game->Core.Construction.BeamEnds[record].Beam);
  }
  static editor::Piece& Record(HeadlessGame& game, int record) {
    return *game->Core.Construction.Pieces.Find(game->Core.Construction.BeamEnds[record].Beam);
  }

  double now_ = 0;
};
