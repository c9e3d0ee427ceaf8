#pragma once
// The words of the full-screen help and credits pages, in Czech and English (UTF-8). The panel terms match
// the game's language files (Mostovka / Deck, Mřížka / Grid, Poruchy / Defects, ...).
#include <array>
#include <string>
#include <vector>

// One row of a key list: key caps (an entry starting with '+' is joining text, not a cap) and what they do.
struct KeyHelp {
  std::vector<std::string> Keys;
  std::string Text;
};

struct HelpTexts {
  std::string PageName;
  std::string GoalHeading;
  std::vector<std::string> Goal;  // paragraphs
  std::string BuildingHeading;
  std::vector<std::string> Building;  // bullets
  std::string MaterialsHeading;
  std::array<std::string, 4> MaterialColumns;
  std::array<std::array<std::string, 4>, 3> MaterialRows;  // wood, iron, steel: name, length, strength, price
  std::string MaterialsNote;
  std::string SimulationHeading;
  std::vector<std::string> Simulation;    // bullets
  std::array<std::string, 2> StressEnds;  // labels under the colour scale: no load, breaking
  std::string KeysHeading;
  std::vector<KeyHelp> Keys;
  std::string MenuHeading;  // a sub-heading in the keys panel
  std::vector<KeyHelp> MenuKeys;
  std::string Footer;
};

struct Library {
  std::string Name, Role;
};

struct CreditsTexts {
  std::string PageName;
  std::string Tagline;
  std::string MadeByHeading, MadeBy;
  std::string BuiltWithHeading;
  std::vector<Library> Libraries;
  std::string FontsHeading, Fonts;
  std::string ThanksHeading, Thanks;
  std::string Footer;
};

HelpTexts CzechHelp();
HelpTexts EnglishHelp();
CreditsTexts CzechCredits();
CreditsTexts EnglishCredits();
