// Turning the player's construction back into design lines.
#include "core/construction_design.h"

#include <algorithm>
#include <array>

#include "editor/beam_geometry.h"
#include "editor/beam_placement.h"
#include "editor/material_spec.h"

namespace {

struct PlacedBeam {
  std::array<float, 2> A{}, B{};  // the ends as the editor recorded them, first the drag's start
  int Material = 0;
  bool Deck = true;
};

// As the editor finds a construction point: within a hundredth in both directions.
bool SamePoint(const std::array<float, 2>& p, long double x, long double y) {
  return editor::SameValue(p[0], x) && editor::SameValue(p[1], y);
}

// A value the coarse grid reproduces bit for bit; anything else needs the fine grid, which holds every
// coarse point too (0.4f is exactly twice 0.2f).
bool OnCoarseGrid(float value) {
  return editor::SnapToGrid(value, editor::CoarseGridStep) == value;
}

}  // namespace

namespace core {

ConstructionDesign DesignOfConstruction(const TLevelCore& core) {
  const editor::Construction& c = core.Construction;

  // Every beam in the order its pieces were made (as far as deletions left it), with the two ends its records
  // name. A side pair is two cubes between the same ends, one line; no two beams share both ends (they would
  // lie along each other). Read from the records, which a run does not move, so a construction in the middle
  // of a run reads the same.
  std::vector<PlacedBeam> placed;
  for (const editor::PieceHandle handle : c.Pieces.InOrder()) {
    const editor::Piece& piece = *c.Pieces.Find(handle);
    if (!piece.IsBeam()) continue;
    PlacedBeam beam;
    beam.Material = piece.Material;
    beam.Deck = piece.IsDeck();
    int ends = 0;
    for (int e = 0; e < c.BeamEndCount && ends < 2; ++e) {
      if (c.BeamEnds[e].Beam != handle) continue;
      (ends == 0 ? beam.A : beam.B) = {c.BeamEnds[e].Point[0], c.BeamEnds[e].Point[1]};
      ++ends;
    }
    const bool seen = std::any_of(placed.begin(), placed.end(), [&beam](const PlacedBeam& other) {
      return (other.A == beam.A && other.B == beam.B) || (other.A == beam.B && other.B == beam.A);
    });
    if (ends == 2 && !seen) placed.push_back(beam);
  }

  // The level's anchors start it all; the connectors are remade by the lines that end at them.
  std::vector<std::array<long double, 2>> known;
  for (int p = 0; p < c.PointCount; ++p)
    if (!c.Points[p].Connector.Valid()) known.push_back({c.Points[p].X, c.Points[p].Y});
  auto isKnown = [&known](const std::array<float, 2>& p) {
    return std::any_of(known.begin(), known.end(), [&p](const auto& k) { return SamePoint(p, k[0], k[1]); });
  };

  ConstructionDesign design;
  std::vector<bool> done(placed.size(), false);
  for (size_t written = 0; written < placed.size(); ++written) {
    // The first beam in building order that can start now, from the end the player started it at if that
    // one stands already.
    size_t next = placed.size();
    bool reversed = false;
    for (size_t i = 0; i < placed.size() && next == placed.size(); ++i) {
      if (done[i]) continue;
      if (isKnown(placed[i].A)) {
        next = i;
      } else if (isKnown(placed[i].B)) {
        next = i;
        reversed = true;
      }
    }
    if (next == placed.size()) {
      design.Problem = "part of the construction hangs from no anchor, so no design line can start it";
      return design;
    }
    done[next] = true;
    const PlacedBeam& beam = placed[next];
    const std::array<float, 2>& from = reversed ? beam.B : beam.A;
    const std::array<float, 2>& to = reversed ? beam.A : beam.B;
    SolutionBeam line;
    line.X1 = from[0];
    line.Y1 = from[1];
    line.X2 = to[0];
    line.Y2 = to[1];
    line.Material = beam.Material;
    line.Deck = beam.Deck;
    line.Fine =
        !(OnCoarseGrid(line.X1) && OnCoarseGrid(line.Y1) && OnCoarseGrid(line.X2) && OnCoarseGrid(line.Y2));
    line.Line = static_cast<int>(written) + 1;
    design.Beams.push_back(line);
    known.push_back({to[0], to[1]});
  }
  return design;
}

}  // namespace core
