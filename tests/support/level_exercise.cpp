/*
 * Drives a started game through one level record by calling the form's own event handlers. The
 * record is written to level slot 0 and loaded from there, so the loader's checks run as well.
 * Grid positions are projected to pixels by Pixel, and Drag turns two of them into a mouse
 * gesture.
 */
#include "support/level_exercise.h"

#include <cmath>

#include "level/level_names.h"
#include "platform/os/errors.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"

namespace {

std::pair<int, int> Pixel(TForm1& game, float x, float y) {
  const glm::vec2 p = scene::ScreenPoint(*game.GLCamera1, game.GLFullScreenViewer1.Width,
                                         game.GLFullScreenViewer1.Height, {x, y, 0.4f});
  // Points far off the screen stay far off it, without overflowing the conversion.
  const auto clamp = [](float v) {
    // Casting a float outside int's range is undefined, so 3e9 is first cut to 1000000; NaN and
    // infinity become -1.
    return std::isfinite(v) ? static_cast<int>(std::fmax(-1e6f, std::fmin(1e6f, v))) : -1;
  };
  return {clamp(p.x), clamp(p.y)};
}

void Drag(TForm1& game, float x0, float y0, float x1, float y1) {
  const auto [ax, ay] = Pixel(game, x0, y0);
  const auto [bx, by] = Pixel(game, x1, y1);
  TShiftState none, left;
  left.Left = true;
  game.GLFullScreenViewer1MouseMove(none, ax, ay);
  game.GLFullScreenViewer1MouseDown(TMouseButton::mbLeft, left, ax, ay);
  game.GLFullScreenViewer1MouseMove(left, bx, by);
  game.GLFullScreenViewer1MouseUp(TMouseButton::mbLeft, none, bx, by);
}

}  // namespace

bool ExerciseLevel(TForm1& game, const LevelRecord& record, int steps) {
  level::WriteLevelFile(level::LevelPath(0), record);
  try {
    game.LoadLevel(level::LevelPath(0));
  } catch (const EInOutError&) {
    return false;
  }
  // As the menu's start item leaves it, with a frame drawn.
  game.Core.Level.LevelIndex = 0;
  game.InMenu = false;
  game.LevelDrawn = true;
  game.GLForm2->Visible = false;
  game.GLForm1->Visible = true;
  game.GLCadencer2.SetEnabled(false);
  game.GLCadencer1.SetEnabled(true);
  game.GLFullScreenViewer1.Camera = game.GLCamera1;

  const int anchors = game.Core.Level.CurrentLevel.AnchorsUsed();
  if (anchors > 0) {
    const float x0 = static_cast<float>(game.Core.Level.CurrentLevel.Anchors[0].X);
    const float y0 = static_cast<float>(game.Core.Level.CurrentLevel.Anchors[0].Y);
    // With a single anchor both beams start from it, one along x and the other along y.
    const int second = anchors > 1 ? 1 : 0;
    const float x1 = static_cast<float>(game.Core.Level.CurrentLevel.Anchors[second].X);
    const float y1 = static_cast<float>(game.Core.Level.CurrentLevel.Anchors[second].Y);
    Drag(game, x0, y0, x0 + 1.2f, y0);
    Drag(game, x1, y1, x1, y1 - 1.2f);
  }
  game.GLButton1ButtonClick(game.GLButton1);
  double now = 0;
  for (int i = 0; i < steps; ++i) {
    // The default 200 steps of 0.025 add up to 5 seconds of game time.
    now += 0.025;
    game.GLCadencer1Progress(0.025, now);
  }
  // The same button starts and resets a run, so it is pressed again only while one is still going.
  if (game.Core.Run.Simulating) game.GLButton1ButtonClick(game.GLButton1);
  return true;
}
