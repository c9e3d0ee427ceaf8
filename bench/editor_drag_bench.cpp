// One mouse move of a beam being dragged over a large construction: FitBeam with its stock and budget checks
// (the cost walks the whole construction) and the overlap scan, and the whole move handler around it (grid
// pick, pan test, panel test). The drag runs parallel to a third of the pieces and overlaps none, so the scan
// compares every one of them. Goal: well under 1 ms per move.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>

#include "editor/beam_placement.h"
#include "platform/scene/picking.h"
#include "shell/form1.h"

namespace {

constexpr int kPieces = 500;

// A form with a 500-piece construction: deck beams, side pairs and connectors in rows, columns and diagonals
// of a 0.4 grid, shaped as the editor shapes a beam and each shown by a cube under userworld.
std::unique_ptr<TForm1> MakeConstruction() {
  auto form = std::make_unique<TForm1>();
  TForm1& f = *form;
  f.Core.Level.CurrentLevel.Width = 10;
  f.Core.Level.CurrentLevel.Height = 8;
  f.Core.Level.CurrentLevel.Budget = 1e9L;
  for (auto& stock : f.Core.Level.CurrentLevel.Stock) stock = 1e9L;
  f.grid->XSamplingScale = {-4.6f, 4.6f, 0.4f};
  f.grid->YSamplingScale = {-3.6f, 3.6f, 0.4f};
  f.GLFullScreenViewer1.Width = 1024;
  f.GLFullScreenViewer1.Height = 768;
  f.GLFullScreenViewer1.Camera = f.GLCamera1;
  f.LevelDrawn = true;

  auto piece = [&f](float x0, float y0, float x1, float y1, int tag, float z) {
    editor::Piece p;
    p.Material = tag;
    editor::ShapeBeam(p, {x0, y0, 0.4f, 0}, {x1, y1, 0.4f, 0});
    p.Layout = z == 0  ? editor::PieceLayout::Deck
               : z > 0 ? editor::PieceLayout::PairFront
                       : editor::PieceLayout::PairBack;
    p.Z = z;
    if (z != 0) p.Depth = 0.05f;
    p.Cube = f.Core.Level.userworld->AddNewChild<TGLCube>();
    p.Cube->Tag = tag;
    p.Cube->Material.MaterialLibrary = &f.GLMaterialLibrary1;
    editor::ShowPiece(p, *p.Cube);
    f.Core.Construction.Pieces.Add(p);
  };
  int made = 0;
  for (int step = 0; made < kPieces; ++step) {
    const float x = -4.4f + 0.8f * static_cast<float>(step % 11);
    const float y = -3.2f + 0.4f * static_cast<float>(step / 11 % 16);
    switch (step % 4) {
      case 0:  // a level deck beam
        piece(x, y, x + 0.8f, y, step % 3, 0);
        made += 1;
        break;
      case 1:  // an upright side pair
        piece(x, y, x, y + 0.8f, step % 3, 0.4f);
        piece(x, y, x, y + 0.8f, step % 3, -0.4f);
        made += 2;
        break;
      case 2:  // a diagonal deck beam
        piece(x, y, x + 0.8f, y + 0.8f, step % 3, 0);
        made += 1;
        break;
      default: {  // a connector
        editor::Piece p;
        p.Material = 3;
        p.Layout = editor::PieceLayout::Connector;
        p.X = x;
        p.Y = y;
        p.Width = p.Height = 0.1f;
        p.Depth = 0.8f;
        p.Cube = f.Core.Level.userworld->AddNewChild<TGLCube>();
        p.Cube->Tag = 3;
        editor::ShowPiece(p, *p.Cube);
        f.Core.Construction.Pieces.Add(p);
        made += 1;
      }
    }
  }
  // The beam being dragged, along the top row where no piece lies.
  auto* dragged = f.Core.Level.userworld->AddNewChild<TGLCube>();
  dragged->Visible = false;
  dragged->Material.MaterialLibrary = &f.GLMaterialLibrary1;
  dragged->Material.LibMaterialName = "unable";
  f.Core.Construction.DraggedBeam = dragged;
  f.Core.Construction.Drag.Cube = dragged;
  f.Core.Construction.Drag.Start = {-1.2f, 3.2f, 0.4f, 0};
  return form;
}

void BM_FitBeamWhileDragging(benchmark::State& state) {
  auto form = MakeConstruction();
  TForm1& f = *form;
  const std::array<std::array<float, 4>, 2> ends{{{0, 3.2f, 0.4f, 0}, {-0.4f, 3.2f, 0.4f, 0}}};
  size_t i = 0;
  for (auto _ : state) {
    f.FitBeam(f.Core.Construction.Drag.Start, ends[i++ & 1]);
    benchmark::DoNotOptimize(f.Core.Construction.DraggedBeam->Material.LibMaterialName.data());
  }
  state.counters["pieces"] = f.Core.Level.userworld->Count() - 1;
  if (f.Core.Construction.DraggedBeam->Material.LibMaterialName != "mat1")
    state.SkipWithError("the dragged beam was refused");
}
BENCHMARK(BM_FitBeamWhileDragging)->Unit(benchmark::kMicrosecond);

void BM_MouseMoveWhileDragging(benchmark::State& state) {
  auto form = MakeConstruction();
  TForm1& f = *form;
  auto pixel = [&f](float x, float y) {
    const glm::vec2 p = scene::ScreenPoint(*f.GLCamera1, 1024, 768, {x, y, 0.4f});
    return std::array<int, 2>{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
  };
  const std::array<std::array<int, 2>, 2> at{pixel(0, 3.2f), pixel(-0.4f, 3.2f)};
  TShiftState left;
  left.Left = true;
  size_t i = 0;
  for (auto _ : state) {
    const auto& p = at[i++ & 1];
    f.GLFullScreenViewer1MouseMove(left, p[0], p[1]);
  }
  if (f.Core.Construction.DraggedBeam->Material.LibMaterialName != "mat1")
    state.SkipWithError("the dragged beam was refused");
}
BENCHMARK(BM_MouseMoveWhileDragging)->Unit(benchmark::kMicrosecond);

}  // namespace
