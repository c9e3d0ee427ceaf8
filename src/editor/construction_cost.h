#pragma once
// The money and material checks a beam being dragged must pass (the cost itself is TForm1::ConstructionCost,
// which reads the scene).
class TForm1;
class TGLCube;

namespace editor {

// Material one beam uses: three units per unit of cube height, whether deck or side pair.
long double MaterialOfBeam(long double cubeHeight);

// True when a beam of this cube height still fits the remaining stock of its material.
bool WithinStock(long double cubeHeight, long double used, long double stock);

// Price of one construction cube as committed or, for the beam being dragged, as it would be committed
// under the current deck option.
long double CubePrice(const TGLCube& cube, bool isDragged, bool deckOption);

// The budget check on the beam being dragged: writes the cash label (red when over budget, else silver) and
// returns false when the construction, dragged beam included, costs more than the budget.
bool BudgetCheck(TForm1& form);

}  // namespace editor
