#include "editor/material_spec.h"

const std::array<MaterialRow, 4> MaterialSpec{{
    {80, 1.3L, 15, 15.5L},  // wood
    {170, 1.5L, 40, 25},    // iron
    {210, 2.1L, 110, 50},   // steel
    {50, 0, 0, 5},          // connector: only density and price apply
}};

namespace editor {

std::string BeamMaterialName(int tag) {
  return "mat" + std::to_string(tag + 1);
}

}  // namespace editor
