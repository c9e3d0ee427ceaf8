/*
 * Turns a verdict into the words that finish a sentence about the refused beam, with the
 * material's name or length limit filled in where needed.
 */
#include "editor/beam_verdict.h"

#include <cstdio>

#include "editor/material_spec.h"

namespace editor {

std::string RefusalText(BeamVerdict verdict, int material) {
  static constexpr const char* MaterialNames[3] = {"wood", "iron", "steel"};
  // A tag outside 0 to 2 reads as "that", so the name table is not indexed past its ends.
  const char* name = IsBeamTag(material) ? MaterialNames[material] : "that";
  char text[120];
  switch (verdict) {
    case BeamVerdict::Placeable:
      return "";
    case BeamVerdict::NoLength:
      return "has no length";
    case BeamVerdict::NotABeam:
      return "is of no beam material";
    case BeamVerdict::TooLong:
      // Wood gives "is longer than wood beams may be (1.3)"; the cast is needed because %.1f takes
      // a double.
      std::snprintf(text, sizeof text, "is longer than %s beams may be (%.1f)", name,
                    static_cast<double>(MaterialSpec[material].MaxLength));
      return text;
    case BeamVerdict::TooShort:
      return "is too short";
    case BeamVerdict::OutOfStock:
      std::snprintf(text, sizeof text, "needs more %s than is left in stock", name);
      return text;
    case BeamVerdict::OverBudget:
      return "costs more than the cash left";
    case BeamVerdict::AlongAnother:
      return "lies along another beam";
  }
  return "";
}

}  // namespace editor
