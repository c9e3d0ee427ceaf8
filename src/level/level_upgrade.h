#pragma once
// Bringing the player's level files up to the designs the game ships. A level file holds the design and the
// player's result together, so a re-designed level would otherwise never reach anyone who played before: at
// start-up each player's copy is compared with the shipped copy by its design part only (every byte but
// Locked, Done and Time); where they differ the shipped design is written with the player's result kept. A
// damaged copy gets the same cure, its result kept where it can be read, the damaged bytes kept beside it,
// and the player is told. Without shipped copies to compare with (an old build folder on its own) nothing
// changes.
#include <string>
#include <vector>

#include "level/level_record.h"

// What one level file needed.
enum class LevelUpgradeKind {
  UpToDate,    // the player's design is the shipped one (or there is nothing to compare with)
  Added,       // the player had no copy: the shipped one was written
  NewDesign,   // the shipped design replaced an older one, the result kept
  Repaired,    // a damaged copy was replaced by the shipped one
  NotWritten,  // the player's copy needed a change that could not be written; it stays as it was
};

struct LevelUpgradeOutcome {
  LevelUpgradeKind Kind = LevelUpgradeKind::UpToDate;
  std::string Damage;       // Repaired: what was wrong with the player's copy
  bool ResultKept = false;  // Repaired: the player's Locked and Done were read and kept
  bool TimeKept = false;    // Repaired: ... and the player's Time as well
  std::string DamagedCopy;  // Repaired: where the damaged bytes were kept
  std::string Error;        // NotWritten: why
};

namespace level {

// First byte of the result (Locked, Done, Time) and the byte after it; everything else is the design.
constexpr size_t ResultOffset = 6374;
constexpr size_t ResultEnd = 6386;

// True when the two records hold the same design, whatever their results.
bool SameDesign(const LevelRecord& a, const LevelRecord& b);

// The first 16 hex digits of the SHA-256 of the design part: equal exactly when SameDesign holds (as far as a
// hash can tell). A kept design names the level version it was built on with it.
std::string DesignHash(const LevelRecord& record);

// The shipped record with the player's result: Locked and Done as the player has them, and the player's Time
// unless it is not a time at all (not finite, negative or beyond LevelLimits::MaxTime), which gives the
// shipped one.
LevelRecord WithPlayerResult(const LevelRecord& shipped, const LevelRecord& player);

// One level: the player's file at playerPath against the shipped file at shippedPath. A shipped file that is
// missing or refused by the level check leaves the player's copy alone. Never throws for what it finds on
// disk.
LevelUpgradeOutcome UpgradeLevelFile(const std::string& shippedPath, const std::string& playerPath);

// Every level of names in the player's levels folder brought up to the shipped designs in `shipped` (none
// when empty: the game folder plays in its only copies). Returns what the player must be
// told (damaged copies replaced, changes that could not be written), empty when there is nothing to say;
// quiet design updates go to the terminal only.
std::string UpgradeLevelFiles(const std::string& shipped, const std::string& playerLevels,
                              const std::vector<std::string>& names);

}  // namespace level
