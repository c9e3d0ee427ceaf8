#pragma once
// The pieces of the player's construction as the core keeps them: what each is (material, deck beam, one cube
// of a side pair, connector), where it lies, the body it runs as, and what the run found out about it (its
// peak load, whether a joint of it gave way). The scene objects only show the pieces; the rules read these.
//
// Pieces are reached by a handle {index, revision} into a pool: the slot of a deleted piece is used again
// with a new revision, so an old handle finds nothing instead of another piece, and the pool may grow at any
// time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class TGLBaseSceneObject;
class TGLCube;
class TGLODEDynamic;

namespace editor {

struct PieceHandle {
  int32_t Index = -1;
  uint32_t Revision = 0;
  bool Valid() const { return Index >= 0; }
  friend bool operator==(const PieceHandle&, const PieceHandle&) = default;
};

// How a piece stands in depth: a deck beam (one cube 0.8 deep in the middle plane), the front or back cube of
// a side pair (0.05 deep at z = +-0.4), or a connector.
enum class PieceLayout : uint8_t { Deck, PairFront, PairBack, Connector };

struct Piece {
  int Material = 0;  // WoodTag..SteelTag, or ConnectorTag
  PieceLayout Layout = PieceLayout::Deck;
  std::array<float, 4> Start{}, End{};  // a beam's two end points as dragged; a connector's place in both
  // The box as placed: centre, roll (degrees) and sizes (height along a beam), single precision as the scene.
  float X = 0, Y = 0, Z = 0, Roll = 0;
  float Width = 0, Height = 0, Depth = 0;
  PieceHandle Partner;  // the other cube of a side pair
  // The last run's notes: the highest load a piece met, and whether a joint of it gave way.
  float PeakLoad = 0;
  bool Broken = false;
  TGLCube* Cube = nullptr;        // the scene object that shows it (and carries its body)
  TGLODEDynamic* Body = nullptr;  // its body, made with the piece

  bool IsBeam() const { return Layout != PieceLayout::Connector; }
  bool IsDeck() const { return Layout == PieceLayout::Deck; }
  bool InPair() const { return Layout == PieceLayout::PairFront || Layout == PieceLayout::PairBack; }
};

class PieceTable {
 public:
  PieceHandle Add(const Piece& piece);
  // The piece goes; its handle (and every copy of it) finds nothing from now on.
  void Remove(PieceHandle handle);
  Piece* Find(PieceHandle handle);
  const Piece* Find(PieceHandle handle) const;
  // The pieces in the order they were made (deletions leave the others' order as it was).
  const std::vector<PieceHandle>& InOrder() const { return order_; }
  size_t Count() const { return order_.size(); }
  // The piece a scene object shows, or none: for the pointer, which picks scene objects.
  PieceHandle HandleOf(const TGLBaseSceneObject* object) const;
  // Every piece goes; handles given out before find nothing.
  void Clear();

 private:
  struct Slot {
    Piece Value;
    uint32_t Revision = 0;
    bool Live = false;
  };
  std::vector<Slot> slots_;
  std::vector<int32_t> free_;
  std::vector<PieceHandle> order_;
};

}  // namespace editor
