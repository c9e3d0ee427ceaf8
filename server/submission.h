#pragma once
// The checks a score address must pass before anything is stored.
#include <map>
#include <optional>
#include <string>

#include "score_check/score_check.h"
#include "score_store.h"

struct SubmissionCheck {
  int Status = 200;  // 200, 400 (malformed or out of range) or 403 (check value does not match)
  // Why it was refused, in Czech and English, for the refusal page; never holds the check value or the
  // secret.
  std::string ReasonCs, ReasonEn;
  ScoreEntry Entry;  // valid when Status is 200 (Submitted is left for the caller)
};

// `values`: the decoded query of savescore.php. The check value must be exactly the one the game computes
// over the values as they arrived; it is compared in constant time.
SubmissionCheck CheckSubmission(const std::map<std::string, std::string>& values, const std::string& secret);

// The answer to a total or design under a name that another player key took first.
inline constexpr const char* NameTakenReason = "this name belongs to another player";
inline constexpr const char* NameTakenReasonCs = "toto jméno patří jinému hráči";
// A design without a player key: no one can tell whose it is, so it never counts.
inline constexpr const char* NoKeyReason =
    "the design came without a player key, so it cannot count for anyone; send it again from a current game";

// What the store keeps of a player key: its SHA-256, so the store's contents cannot be sent as anyone.
std::string PlayerKeyHash(const std::string& key);

// A whole decimal number without sign or leading zeros, at most `max`; nothing otherwise.
std::optional<int64_t> CanonicalDecimal(const std::string& text, int64_t max);
