/*
 * Replaces a player's level file with the shipped one when their designs differ or the player's
 * copy is damaged, carrying the player's result across. UpgradeLevelFile handles one level: it
 * checks the shipped file first, classifies the player's copy, builds the record to write, and
 * only then touches the disk. Trouble in reading comes back in FileBytes and trouble in writing as
 * EInOutError; both end up in the outcome. UpgradeLevelFiles repeats this for a list of names and
 * turns the outcomes into text for the player.
 */
#include "level/level_upgrade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "level/level_check.h"
#include "level/level_limits.h"
#include "platform/os/digest.h"
#include "platform/os/errors.h"

namespace fs = std::filesystem;

namespace {

// A damaged copy is kept whole up to this size; nothing the game wrote is larger.
constexpr size_t KeptBytesLimit = 1 << 20;

// Missing and Error are never both set. With neither set, Bytes holds what was read, which is
// empty for an empty file.
struct FileBytes {
  bool Missing = false;
  std::string Error;  // set when the file exists but cannot be read
  std::vector<uint8_t> Bytes;
};

// Reads at most limit bytes; a longer file is cut there without an error.
FileBytes ReadBytes(const std::string& path, size_t limit) {
  FileBytes file;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) {
    // A link that leads nowhere is not a copy the player has.
    file.Missing = !fs::exists(fs::symlink_status(path, ec));
    if (!file.Missing) file.Error = "a link to a file that does not exist";
    return file;
  }
  if (!fs::is_regular_file(status)) {
    file.Error = "not a regular file";
    return file;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    file.Error = "cannot be read";
    return file;
  }
  file.Bytes.resize(limit);
  in.read(reinterpret_cast<char*>(file.Bytes.data()), static_cast<std::streamsize>(limit));
  // Reaching the end before limit sets the fail and end bits, which is normal here, so only the
  // bad bit counts as an error. The byte count then trims the buffer to what really arrived.
  if (in.bad()) {
    file.Error = "cannot be read";
    return file;
  }
  file.Bytes.resize(static_cast<size_t>(in.gcount()));
  return file;
}

// The record in the first bytes of a file; a short file is read as far as it goes, the rest zero.
LevelRecord RecordOf(const std::vector<uint8_t>& bytes) {
  std::array<uint8_t, LevelRecordSize> record{};
  // The minimum matters both ways: a short file must not be read past its end, and a player's copy
  // may be far longer than a record.
  std::copy_n(bytes.begin(), std::min(bytes.size(), LevelRecordSize), record.begin());
  return level::DecodeLevelRecord(record.data());
}

bool IsTime(long double seconds) {
  return std::isfinite(seconds) && seconds >= 0 && seconds <= LevelLimits::MaxTime;
}

// The damaged bytes beside the file, under a temporary name first so a half-written copy never stands there.
void KeepDamagedCopy(const std::vector<uint8_t>& bytes, const std::string& copy) {
  const std::string part = copy + ".tmp";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing makes a full disk show up in the check below; left to the destructor, the failure
    // would go unnoticed.
    out.flush();
    if (!out) {
      std::error_code ignored;
      fs::remove(part, ignored);
      throw EInOutError("cannot write \"" + part + "\"");
    }
  }
  std::error_code ec;
  // The stream was closed by the end of its block, so the rename acts on a finished file. A
  // damaged copy kept earlier under the same name is replaced.
  fs::rename(part, copy, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
    throw EInOutError("cannot write \"" + copy + "\": " + ec.message());
  }
}

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

}  // namespace

namespace level {

// Compares the encoded bytes, so reserved bytes count as design too. A difference at byte 6373 or
// 6386 matters, one from 6374 to 6385 does not.
bool SameDesign(const LevelRecord& a, const LevelRecord& b) {
  const auto x = EncodeLevelRecord(a);
  const auto y = EncodeLevelRecord(b);
  return std::equal(x.begin(), x.begin() + ResultOffset, y.begin()) &&
         std::equal(x.begin() + ResultEnd, x.end(), y.begin() + ResultEnd);
}

std::string DesignHash(const LevelRecord& record) {
  auto bytes = EncodeLevelRecord(record);
  // Zeroing the result instead of cutting it out keeps the length and positions, and records that
  // differ only in their result hash alike.
  std::fill(bytes.begin() + ResultOffset, bytes.begin() + ResultEnd, uint8_t{0});
  return os::Sha256Hex(bytes.data(), bytes.size()).substr(0, 16);
}

LevelRecord WithPlayerResult(const LevelRecord& shipped, const LevelRecord& player) {
  LevelRecord merged = shipped;
  merged.Locked = player.Locked;
  merged.Done = player.Done;
  if (IsTime(player.Time)) merged.Time = player.Time;
  return merged;
}

LevelUpgradeOutcome UpgradeLevelFile(const std::string& shippedPath, const std::string& playerPath) {
  LevelUpgradeOutcome outcome;
  const FileBytes shippedFile = ReadBytes(shippedPath, LevelRecordSize);
  // A missing shipped file sets no Error but has no bytes, so the size test catches it. The
  // untouched outcome returned here means UpToDate.
  if (!shippedFile.Error.empty() || shippedFile.Bytes.size() < LevelRecordSize) return outcome;
  const LevelRecord shipped = RecordOf(shippedFile.Bytes);
  if (FindLevelFault(shipped)) return outcome;

  const FileBytes mine = ReadBytes(playerPath, KeptBytesLimit);
  // An unreadable copy is not treated as damaged: there are no bytes to keep, so replacing it
  // would lose them.
  if (!mine.Error.empty()) {
    outcome.Kind = LevelUpgradeKind::NotWritten;
    outcome.Error = mine.Error;
    return outcome;
  }

  LevelRecord record = shipped;
  if (mine.Missing) {
    outcome.Kind = LevelUpgradeKind::Added;
  } else {
    const LevelRecord player = RecordOf(mine.Bytes);
    std::optional<LevelFault> fault;
    // Length is tested before content, because the zeros that fill up a short copy could hide the
    // damage from FindLevelFault.
    if (mine.Bytes.size() < LevelRecordSize) {
      outcome.Damage = "too short: " + std::to_string(mine.Bytes.size()) + " of " +
                       std::to_string(LevelRecordSize) + " bytes";
    } else if ((fault = FindLevelFault(player))) {
      outcome.Damage = fault->What;
    } else if (SameDesign(player, shipped)) {
      return outcome;
    }
    // The result lies near the end of the record: a copy cut before it has none to keep.
    const bool resultReadable = mine.Bytes.size() >= ResultEnd;
    // A copy of 6386 bytes still yields its result, one of 6385 lacks the last byte and gets the
    // shipped result. An undamaged copy has full length, so NewDesign always carries the result
    // over.
    if (resultReadable) record = WithPlayerResult(shipped, player);
    if (outcome.Damage.empty()) {
      outcome.Kind = LevelUpgradeKind::NewDesign;
    } else {
      outcome.Kind = LevelUpgradeKind::Repaired;
      outcome.ResultKept = resultReadable;
      // Uses the same test as WithPlayerResult, so the message agrees with what was merged.
      outcome.TimeKept = resultReadable && IsTime(player.Time);
      outcome.DamagedCopy = playerPath + ".damaged";
    }
  }

  try {
    // The damaged bytes must be saved before the level file is overwritten; if saving them fails,
    // the player's file has not been touched.
    if (outcome.Kind == LevelUpgradeKind::Repaired) KeepDamagedCopy(mine.Bytes, outcome.DamagedCopy);
    WriteLevelFile(playerPath, record);
  } catch (const EInOutError& e) {
    // Starts afresh so that no Repaired details remain beside the error.
    outcome = LevelUpgradeOutcome{};
    outcome.Kind = LevelUpgradeKind::NotWritten;
    outcome.Error = e.what();
  }
  return outcome;
}

std::string UpgradeLevelFiles(const std::string& shipped, const std::string& playerLevels,
                              const std::vector<std::string>& names) {
  if (shipped.empty()) return "";
  std::string note;
  // Puts a blank line between messages but none before the first.
  auto tell = [&note](const std::string& line) { note += (note.empty() ? "" : "\n\n") + line; };
  for (const std::string& name : names) {
    const std::string mine = (fs::path(playerLevels) / name).string();
    const LevelUpgradeOutcome outcome = UpgradeLevelFile((fs::path(shipped) / name).string(), mine);
    switch (outcome.Kind) {
      case LevelUpgradeKind::UpToDate:
      case LevelUpgradeKind::Added:
        break;
      case LevelUpgradeKind::NewDesign:
        std::fprintf(stderr, "Drumtopple: %s has the new design of the level; the result is kept\n",
                     Quoted(mine).c_str());
        break;
      case LevelUpgradeKind::Repaired:
        // The ending depends on how much survived: no result, the whole result, or Locked and Done
        // without the time.
        tell("The level file " + Quoted(mine) + " was damaged (" + outcome.Damage +
             "). The level as the game ships it takes its place" +
             (!outcome.ResultKept ? "; no result could be read from it"
              : outcome.TimeKept  ? ", with your result kept"
                                  : ", with your result kept but for its time, which could not be read") +
             ". The damaged file is kept beside it as " +
             Quoted(fs::path(outcome.DamagedCopy).filename().string()) + ".");
        break;
      case LevelUpgradeKind::NotWritten:
        tell("The level file " + Quoted(mine) +
             " could not be brought up to the game's design of the level (" + outcome.Error +
             "). It is played as it is.");
        break;
    }
  }
  return note;
}

}  // namespace level
