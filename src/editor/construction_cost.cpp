#include "editor/construction_cost.h"

#include "editor/material_spec.h"
#include "shell/form1.h"
#include "shell/text_format.h"

namespace editor {

long double MaterialOfBeam(long double cubeHeight) {
  return 3 * cubeHeight;
}

bool WithinStock(long double cubeHeight, long double used, long double stock) {
  return !(MaterialOfBeam(cubeHeight) + used > stock);
}

long double CubePrice(const TGLCube& cube, bool isDragged, bool deckOption) {
  if (cube.Tag >= ConnectorTag) return MaterialSpec[ConnectorTag].Price;
  if (cube.Tag < 0) return 0;  // not a construction cube
  const long double beam = cube.CubeHeight * MaterialSpec[cube.Tag].Price;
  if (isDragged) return deckOption ? beam * 2 : beam;
  // A deck beam is one cube at Z = 0; a side pair is two cubes that share the price.
  return cube.Position.Z == 0 ? beam * 2 : beam / 2;
}

}  // namespace editor

long double TForm1::ConstructionCost() const {
  long double cost = 0;
  const bool deck = DeckChosen();
  for (int i = 0; i < userworld->Count(); ++i)
    if (auto* cube = dynamic_cast<const TGLCube*>(userworld->Children(i)))
      cost += editor::CubePrice(*cube, DraggedBeam != nullptr && cube == DraggedBeam, deck);
  return cost;
}

void TForm1::WriteCashLabel() {
  GLLabel9->Caption = shell::Format("%s: %.0f$", {Text("CASH"), CurrentLevel.Budget - ConstructionCost()});
}

void TForm1::WriteMaterialLabels() {
  TGLLabel* labels[3] = {GLLabel2, GLLabel3, GLLabel4};
  const char* keys[3] = {"WOOD", "IRON", "STEEL"};
  for (int i = 0; i < 3; ++i)
    labels[i]->Caption = shell::Format("%s (%.0f)", {Text(keys[i]), CurrentLevel.Stock[i] - MaterialUsed[i]});
}

namespace editor {

bool BudgetCheck(TForm1& form) {
  const long double remaining = form.CurrentLevel.Budget - form.ConstructionCost();
  const bool within = !(remaining < 0);
  form.GLLabel9->DefaultColor = within ? clr::Silver : clr::Red;
  form.GLLabel9->Caption = shell::Format("%s: %.0f$", {form.Text("CASH"), remaining});
  return within;
}

}  // namespace editor
