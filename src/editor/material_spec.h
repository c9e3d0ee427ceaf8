#pragma once
// The built-in material table, indexed by the Tag of a construction cube: 0 wood, 1 iron, 2 steel beams,
// 3 connectors. The editor reads MaxLength and Price, the physics Density and Strength.
#include <array>
#include <string>

struct MaterialRow {
  long double Density;    // engine density given to the cube's physics box
  long double MaxLength;  // longest allowed distance between a beam's two end points
  long double Strength;   // load above which a running simulation breaks the joint
  long double Price;      // money per unit of cube height; for connectors, per connector
};

inline constexpr int WoodTag = 0, IronTag = 1, SteelTag = 2, ConnectorTag = 3;

// The library material that marks a beam that cannot be built, and a broken barrel.
inline constexpr const char* UnableMaterial = "unable";

extern const std::array<MaterialRow, 4> MaterialSpec;

namespace editor {

// A beam piece of wood, iron or steel (not a connector, not a level object): the pieces that carry a load
// limit.
constexpr bool IsBeamTag(int tag) {
  return tag >= WoodTag && tag <= SteelTag;
}

// Library material name of a placeable beam of material tag 0..2: "mat1".."mat3".
std::string BeamMaterialName(int tag);

}  // namespace editor
