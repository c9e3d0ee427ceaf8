/*
 * Makes the player's random key and reads it back. ReadPlayerKey treats a missing, unreadable or
 * malformed file alike as no key, so EnsurePlayerKey asks first whether the file exists: only then
 * can it tell a first start from a damaged key, which it moves aside before writing a new one.
 */
#include "score/player_key.h"

#include <openssl/rand.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/os/errors.h"
#include "platform/os/file_write.h"
#include "score_check/score_check.h"
#include "text/key_value_lines.h"

namespace score {

namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string NewKey() {
  // Each byte becomes two digits, so half the key's length in bytes fills it exactly.
  unsigned char bytes[PlayerKeyLength / 2];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw EInOutError("Cannot make a player key: no random numbers");
  std::string key;
  for (const unsigned char byte : bytes) {
    char pair[3];
    // The padding keeps the length fixed: byte 10 gives "0a", not "a". A shorter key would fail
    // IsPlayerKey at the next reading.
    std::snprintf(pair, sizeof pair, "%02x", byte);
    key += pair;
  }
  return key;
}

void WriteKey(const std::string& file) {
  const std::string line = NewKey() + "\n";
  if (const auto failure = os::ReplaceFile(file, line.data(), line.size(), 0600))
    throw EInOutError("Cannot write the player key \"" + file + "\": " + failure->What);
}

}  // namespace

std::string ReadPlayerKey(const std::string& file) {
  try {
    const std::string key = Trimmed(text::ReadWholeFile(file, "Player key"));
    return IsPlayerKey(key) ? key : "";
  } catch (const EInOutError&) {
    return "";
  }
}

std::string EnsurePlayerKey(const std::string& file) {
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    WriteKey(file);
    return "";
  }
  if (!ReadPlayerKey(file).empty()) return "";
  // Kept, not lost: copying the right key back over the new one gives the player their name again.
  const std::string kept = file + ".damaged";
  // The move must succeed before WriteKey runs, because that would overwrite the old key. If it
  // fails, the exception leaves the file where it was.
  std::filesystem::rename(file, kept, error);
  if (error)
    throw EInOutError("The player key \"" + file +
                      "\" is damaged and cannot be moved aside: " + error.message());
  WriteKey(file);
  return "The player key \"" + file + "\" was damaged: it is kept as \"" + kept +
         "\" and a new key was made. Names you took on the score server with the old key belong to it; copy "
         "the "
         "right key back over \"" +
         file + "\" to have them again.";
}

}  // namespace score
