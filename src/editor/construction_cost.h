#pragma once
// What the construction costs, and the money and material checks a beam being dragged must pass.
#include "editor/piece_table.h"

namespace level {
struct Session;
}

namespace editor {

struct Construction;

// Material one beam uses: three units per unit of cube height, whether deck or side pair.
long double MaterialOfBeam(long double cubeHeight);

// True when a beam of this cube height still fits the remaining stock of its material.
bool WithinStock(long double cubeHeight, long double used, long double stock);

// Price of one piece as committed or, for the beam being dragged, as it would be committed under the current
// deck option.
long double PiecePrice(const Piece& piece, bool isDragged, bool deckOption);

// The price of every piece of the construction, the dragged beam priced as a deck beam or a side pair.
long double ConstructionCost(const level::Session& level, const Construction& c, bool deckOption);

// The cash left: the level's budget less the construction's price.
long double CashLeft(const level::Session& level, const Construction& c, bool deckOption);

}  // namespace editor
